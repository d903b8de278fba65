#include "desktop/contacts/contact_list_model.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// A keystroke of contact search re-filters the whole friend list in the provider and brings the list
// model to it. The rows that stay must keep their delegates: the model may only remove the rows that
// no longer match, never reset or re-insert the rest.
class BenchContactList : public QObject {
    Q_OBJECT

    static constexpr int kFriends = 5000;

    // The current (demo) user with kFriends friends named "好友 <n>", IM numbers 20000000 + n.
    static void fill(ImProvider &im)
    {
        SessionState &s = sessionOf(im);
        const QString me = im.currentUser().id;
        QSet<QString> ids;
        for (int i = 0; i < kFriends; ++i) {
            User u;
            u.id = QString::number(100000 + i);
            u.nickname = u"好友 %1"_s.arg(i);
            u.username = u"friend%1"_s.arg(i);
            u.imNumber = QString::number(20000000 + i);
            u.isOnline = i % 7 == 0;
            s.users.knownUsers.insert(u.id, u);
            ids.insert(u.id);
        }
        s.users.friendIds.insert(me, ids);
    }

private slots:
    void oneKeystroke_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // "好友 1" keeps 1,111 of 5,000 rows; "好友 12" keeps 111 of them.
        QTest::addRow("first letter") << u""_s << u"1"_s;
        QTest::addRow("narrowing") << u"好友 1"_s << u"好友 12"_s;
        QTest::addRow("widening") << u"好友 12"_s << u"好友 1"_s;
    }
    void oneKeystroke()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        ImProvider im;
        fill(im);
        ContactListModel model;
        im.setContactSearchQuery(before);
        model.setProvider(&im);
        const int shown = model.rowCount();

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QElapsedTimer timer;
        timer.start();
        im.setContactSearchQuery(after);
        model.sync();
        const qint64 ns = timer.nsecsElapsed();

        int removedRows = 0;
        for (const QList<QVariant> &args : removed)
            removedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        int insertedRows = 0;
        for (const QList<QVariant> &args : inserted)
            insertedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        const int kept = shown - removedRows;
        qInfo().noquote() << u"%1 -> %2 rows: %3 ms; kept %4, removed %5 in %6 signals, inserted %7 in %8 "
                             u"signals, %9 dataChanged, %10 resets"_s.arg(shown)
                                 .arg(model.rowCount())
                                 .arg(double(ns) / 1e6, 0, 'f', 2)
                                 .arg(kept)
                                 .arg(removedRows)
                                 .arg(removed.size())
                                 .arg(insertedRows)
                                 .arg(inserted.size())
                                 .arg(changed.size())
                                 .arg(resets.size());
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changed.size(), 0);
        // Every row that matches both queries stays; only the difference comes and goes.
        QCOMPARE(kept + insertedRows, model.rowCount());
        QVERIFY(removedRows == 0 || insertedRows == 0);

        QBENCHMARK {
            im.setContactSearchQuery(before);
            model.sync();
            im.setContactSearchQuery(after);
            model.sync();
        }
    }
};

QTEST_GUILESS_MAIN(BenchContactList)
#include "bench_contact_list.moc"
