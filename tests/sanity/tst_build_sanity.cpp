#include <QtTest>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

// Guards the toolchain itself: C++20 coroutines through QCoro must resume on the Qt event loop.
class TstBuildSanity : public QObject {
    Q_OBJECT
private slots:
    void coroutineResumesOnEventLoop()
    {
        bool done = false;
        auto task = [&]() -> QCoro::Task<int> {
            QTimer t;
            t.setSingleShot(true);
            t.start(1);
            co_await t;
            done = true;
            co_return 42;
        }();
        QTRY_VERIFY(done);
    }
};

QTEST_GUILESS_MAIN(TstBuildSanity)
#include "tst_build_sanity.moc"
