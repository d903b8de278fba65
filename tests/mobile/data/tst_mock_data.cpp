/*
 * Checks the built-in demo data: eight fixed people, 26 generated members, the joined list and the
 * look-up by id. The people are built once per process and take their last-seen times from the
 * clock at that moment. Qt Test runs the slots in the order they are declared, so the first slot
 * triggers the build under a pinned clock, and the later slots compare no times.
 */
#include "mobile/data/mock_data.h"
#include "mobile/models/clock.h"

#include <QtTest>

// The demo people that stand in before sign-in and back up user look-ups.
class TstMockData : public QObject {
    Q_OBJECT
private slots:
    // Runs first: the lists must not have been built before the clock is pinned.
    void lastSeenIsFixedAtFirstUse()
    {
        const QDateTime built(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
        {
            // The inner block ends this object's life before the second ScopedClock is made;
            // users() is first called inside it.
            ScopedClock clock(built);
            const User &u2 = MockData::users().at(2);
            QCOMPARE(u2.id, QStringLiteral("u2"));
            // Twelve minutes before the pinned noon is 11:48 UTC. Milliseconds since the epoch are
            // compared, so the time zone the value is held in does not matter.
            QCOMPARE(u2.lastSeen->toMSecsSinceEpoch(), built.addSecs(-12 * 60).toMSecsSinceEpoch());
        }
        // Three days on, the times must still count from `built`: a list rebuilt on this call
        // would put u2 at 11:48 on 4 May, not 1 May.
        ScopedClock later(built.addDays(3));
        const auto lastSeen
            = [](const QString &id) { return MockData::userById(id)->lastSeen->toMSecsSinceEpoch(); };
        QCOMPARE(lastSeen("u2"), built.addSecs(-12 * 60).toMSecsSinceEpoch());
        QCOMPARE(lastSeen("u4"), built.addSecs(-2 * 3600).toMSecsSinceEpoch());
        QCOMPARE(lastSeen("u5"), built.addSecs(-24 * 3600).toMSecsSinceEpoch());
        QCOMPARE(lastSeen("u7"), built.addSecs(-45 * 60).toMSecsSinceEpoch());
        // These four are online and must carry no last-seen time; the other four were checked
        // above.
        for (const char *online : {"me", "u1", "u3", "u6"}) {
            QVERIFY(MockData::userById(online)->isOnline);
            QVERIFY(!MockData::userById(online)->lastSeen);
        }
    }

    void demoUser()
    {
        const User &me = MockData::currentUser();
        QCOMPARE(me.id, QStringLiteral("me"));
        QCOMPARE(me.imNumber, QStringLiteral("10000001"));
        QCOMPARE(me.avatarColor, 0xFF3390ECu);
        QCOMPARE(me.bio, QStringLiteral("TAVRO 用户 · 在线"));
        QVERIFY(me.phone.startsWith(QStringLiteral("+86")));
        QVERIFY(me.isOnline && !me.lastSeen && !me.avatar);
        QVERIFY(!me.nickname.isEmpty() && !me.username.isEmpty());
        QCOMPARE(MockData::userById(QStringLiteral("me")), std::optional<User>(me));
        QCOMPARE(MockData::users().first(), me);
    }

    void lists()
    {
        const QList<User> &users = MockData::users();
        QCOMPARE(users.size(), 8);
        const QStringList ids{"me", "u1", "u2", "u3", "u4", "u5", "u6", "u7"};
        const QList<quint32> colours{
            0xFF3390EC, 0xFFE91E63, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0, 0xFF009688, 0xFF795548, 0xFF607D8B};
        for (int i = 0; i < users.size(); ++i) {
            QCOMPARE(users[i].id, ids[i]);
            // The numbers follow the list order: row 0 has 10000001 and row 7 has 10000008.
            QCOMPARE(users[i].imNumber, QString::number(10000001 + i));
            QCOMPARE(users[i].avatarColor, colours[i]);
            QVERIFY(users[i].phone.startsWith(QStringLiteral("+86")));
            QVERIFY(!users[i].avatar);
        }
        QCOMPARE(users[1].bio, QStringLiteral("设计师 · 喜欢摄影"));
        QCOMPARE(users[7].bio, QStringLiteral("DevOps"));

        const QList<User> &members = MockData::generatedUsers();
        QCOMPARE(members.size(), 26);
        for (int i = 0; i < members.size(); ++i) {
            QCOMPARE(members[i].id, QStringLiteral("gen_") + QString::number(i));
            // The eight colours repeat, so member 25 (25 % 8 = 1) shares the colour of member 1.
            QCOMPARE(members[i].avatarColor, colours[i % 8]);
            QCOMPARE(members[i].isOnline, i % 5 == 0);
            QVERIFY(members[i].phone.isEmpty() && !members[i].lastSeen);
        }
        const QList<User> all = MockData::allUsers();
        QCOMPARE(all.size(), 34);
        QCOMPARE(all.mid(0, 8), users);
        QCOMPARE(all.mid(8), members);
    }

    void lookUps()
    {
        const auto last = MockData::userById(QStringLiteral("gen_25"));
        QVERIFY(last);
        // Names count from 1 while ids count from 0, so gen_25 is member 26.
        QCOMPARE(last->nickname, QStringLiteral("社区成员26"));
        QCOMPARE(last->username, QStringLiteral("member26"));
        // Member numbers go on after the eighth person's 10000008, which gives index 25 the number
        // 10000034.
        QCOMPARE(last->imNumber, QString::number(10000009 + 25));
        QCOMPARE(last->bio, QStringLiteral("TAVRO 技术社区"));
        QVERIFY(last->isOnline);
        QCOMPARE(MockData::userById(QStringLiteral("u3"))->bio, QStringLiteral("产品经理"));
        QVERIFY(!MockData::userById(QStringLiteral("10086")));
        QVERIFY(!MockData::userById(QString()));
        // The last valid index is 25, so this is the first id past the end; it gives an empty
        // optional, as the empty id does.
        QVERIFY(!MockData::userById(QStringLiteral("gen_26")));
    }
};

QTEST_GUILESS_MAIN(TstMockData)
#include "tst_mock_data.moc"
