#include <QtTest>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

// Guards the toolchain itself: C++20 coroutines through QCoro must resume on the Qt event loop.
class TstBuildSanity : public QObject {
    Q_OBJECT
private slots:
    void coroutineResumesOnEventLoop()
    {
        // The lambda object is gone once the task has started, so the coroutine gets what it uses as
        // a parameter: a capture would be read from the destroyed closure after the wait.
        bool done = false;
        auto task = [](bool *finished) -> QCoro::Task<int> {
            QTimer t;
            t.setSingleShot(true);
            t.start(1);
            co_await t;
            *finished = true;
            co_return 42;
        }(&done);
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QVERIFY(task.isReady());
    }
};

QTEST_GUILESS_MAIN(TstBuildSanity)
#include "tst_build_sanity.moc"
