/*
 * Checks two helpers of the profile screens without a window: the presence text and the refusal of
 * a private call. Each test takes its rows from the function of the same name with _data added, so
 * a new case is a new row there. The presence rows count back from a fixed time, so the result
 * does not depend on when the test runs.
 */
#include "mobile/providers/im_provider.h"
#include "mobile/screens/profile/people_format.h"
#include "support/provider_probe.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

class TstPeopleFormat : public QObject {
    Q_OBJECT

private slots:
    void presence_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<qint64>("secondsAgo"); // -1: no last-seen time
        QTest::addColumn<QString>("expected");
        QTest::addRow("online, seen long ago") << true << qint64(9 * 86400) << u"在线"_s;
        QTest::addRow("never seen") << false << qint64(-1) << u"离线"_s;
        QTest::addRow("30 s") << false << qint64(30) << u"0 分钟前在线"_s;
        QTest::addRow("59 min 59 s") << false << qint64(59 * 60 + 59) << u"59 分钟前在线"_s;
        QTest::addRow("60 min") << false << qint64(3600) << u"1 小时前在线"_s;
        QTest::addRow("23 h 59 min") << false << qint64(23 * 3600 + 59 * 60) << u"23 小时前在线"_s;
        QTest::addRow("24 h") << false << qint64(24 * 3600) << u"1 天前在线"_s;
        QTest::addRow("47 h 59 min") << false << qint64(47 * 3600 + 59 * 60) << u"1 天前在线"_s;
        // Last seen 10 minutes in the future: the text must read 0 minutes, not a negative count.
        QTest::addRow("ahead of our clock") << false << qint64(-600) << u"0 分钟前在线"_s;
    }
    void presence()
    {
        QFETCH(bool, online);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0));
        std::optional<QDateTime> seen;
        // Compared with -1 exactly, because -600 is a real row and must become a time.
        if (secondsAgo != -1)
            seen = now.addSecs(-secondsAgo);
        QCOMPARE(people::statusText(online, seen, now), expected);
    }

    void callRefusal_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("callRunning");
        QTest::addColumn<QString>("expected");
        // A call is running here too, so this row fixes the order: the switch is checked before
        // the running call.
        QTest::addRow("voice off") << false << false << true << u"私聊语音通话未开启"_s;
        QTest::addRow("video off") << true << false << false << u"私聊视频通话未开启"_s;
        // The running call in turn comes before the refusal of the desktop.
        QTest::addRow("another call") << false << true << true << u"当前已有通话"_s;
        QTest::addRow("desktop") << true << true << false << u"桌面端暂不支持通话"_s;
    }
    void callRefusal()
    {
        QFETCH(bool, video);
        QFETCH(bool, switchOn);
        QFETCH(bool, callRunning);
        QFETCH(QString, expected);
        ImProvider im;
        (video ? keptOf(im).settings.privateVideoCallsOn : keptOf(im).settings.privateVoiceCallsOn) = switchOn;
        if (callRunning)
            sessionOf(im).calls.activeCall = ActiveCall{};
        // Refused before anything is sent: this provider has no server to send to.
        const people::PrivateCallStart start = QCoro::waitFor(people::placePrivateCall(&im, u"42"_s, QString(), video));
        QCOMPARE(start.error, std::optional(expected));
        QCOMPARE(start.sessionId, QString());
    }
};

QTEST_GUILESS_MAIN(TstPeopleFormat)
#include "tst_people_format.moc"
