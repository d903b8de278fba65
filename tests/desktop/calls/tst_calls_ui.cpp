#include "desktop/calls/call_history_format.h"
#include "desktop/calls/calls_workspace_model.h"
#include "desktop/nav/desktop_nav.h"
#include "desktop/shell/shell_fixture.h"
#include "mobile/models/clock.h"
#include "mobile/screens/call/call_format.h"
#include "mobile/screens/call/voice_call_screen_model.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_call_media.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::StringLiterals;
using testing::awaitTask;

Q_DECLARE_METATYPE(ActiveCall)
Q_DECLARE_METATYPE(CallRecord)

namespace {

QCoro::Task<std::optional<QString>> allowCalls(bool)
{
    co_return std::nullopt;
}

ActiveCall callOf(const QString &session, bool outgoing, int kind, CallPhase phase, int media = 1)
{
    ActiveCall c;
    c.sessionId = session;
    c.peerId = u"200"_s;
    c.isOutgoing = outgoing;
    c.media = media;
    c.kind = kind;
    c.phase = phase;
    c.joinedIds = {u"200"_s};
    return c;
}

CallRecord record(const QString &id, CallType type, CallMedia media, int seconds, const QString &peer = u"200"_s)
{
    CallRecord r;
    r.id = id;
    r.peerId = peer;
    r.type = type;
    r.media = media;
    r.durationSeconds = seconds;
    r.startedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 5));
    return r;
}

// What awaitTask holds for an operation that succeeded.
std::optional<std::optional<QString>> completedWithoutError()
{
    return std::optional<std::optional<QString>>(std::in_place);
}

} // namespace

// The call screen in the window's layer, the call history section, and an invitation from a second
// client going through both on the stateful fake server.
class TstCallsUi : public QObject {
    Q_OBJECT

    // Alice's media: stand-ins that can be joined once a test opens the permission gate.
    std::shared_ptr<FakeMediaRoomClient> rooms;
    std::unique_ptr<ShellFixture> f;
    std::unique_ptr<FakeBackend> backend;
    QString aliceId, bobId, chatId;

    // Writes a picture of the window when TAVRO_SHOT_DIR names a folder (run under Xvfb for real ones).
    void shot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("TAVRO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(400);
        const bool dark = f->im().settings().themeMode == ThemeMode::dark;
        f->window()->grabWindow().save(QDir(dir).filePath(name + (dark ? u"_dark.png"_s : u"_light.png"_s)));
    }

    bool signInAlice()
    {
        const auto out = awaitTask(f->im().login(u"alice"_s, u"123456"_s));
        return out.succeeded() && *out.value == std::nullopt
            && QTest::qWaitFor([this] { return f->item(u"homeShell"_s) != nullptr; }, 5000)
            && QTest::qWaitFor([this] { return f->im().socketUp(); }, 5000);
    }
    QQuickItem *layerNav() const { return f->item(u"windowLayerNavigator"_s); }
    QQuickItem *callScreen() const
    {
        QQuickItem *layer = layerNav();
        return layer ? ShellFixture::inside(layer, u"voiceCallScreen"_s) : nullptr;
    }
    QString textOf(const QString &name) const
    {
        QQuickItem *screen = callScreen();
        QQuickItem *item = screen ? ShellFixture::inside(screen, name) : nullptr;
        return item ? item->property("text").toString() : QString();
    }
    bool shows(const QString &name) const
    {
        QQuickItem *screen = callScreen();
        return screen && ShellFixture::inside(screen, name) != nullptr;
    }
    // Puts a call into the provider and opens its screen, as the hook or a call button does.
    QQuickItem *openScreenFor(const ActiveCall &call, const QString &sessionId)
    {
        sessionOf(f->im()).calls.activeCall = call;
        f->im()._notify();
        QVariant page;
        QMetaObject::invokeMethod(f->window(), "openCallScreen", Q_RETURN_ARG(QVariant, page),
            Q_ARG(QVariant, sessionId));
        return page.value<QQuickItem *>();
    }
    DesktopNav *nav() const { return f->window()->property("nav").value<DesktopNav *>(); }

private slots:
    void init()
    {
        VoiceCallScreenModel::tickInterval = std::chrono::milliseconds(100);
        ImProvider::callDropDelay = std::chrono::milliseconds(150);
        rooms = std::make_shared<FakeMediaRoomClient>();
        f = std::make_unique<ShellFixture>(CallMediaSession::Backends{
            rooms, std::make_shared<FakeTrtcEngine>(), std::make_shared<FakeMeetingChannel>()});
        backend = std::make_unique<FakeBackend>(&f->server);
        aliceId = backend->addUser({.nickname = u"Alice"_s, .username = u"alice"_s});
        bobId = backend->addUser({.nickname = u"Bob"_s, .username = u"bob"_s, .avatarColor = u"#E53935"_s});
        backend->makeFriends(aliceId, bobId);
        chatId = backend->createPrivateChat(aliceId, bobId);
        QVERIFY(f->start());
        QVERIFY(signInAlice());
        if (qEnvironmentVariableIsSet("TAVRO_SHOT_DARK")) {
            keptOf(f->im()).settings.themeMode = ThemeMode::dark;
            f->im()._notify();
        }
    }
    void cleanup()
    {
        CallMediaSession::setPermissionGate({});
        f.reset();
        backend.reset();
        rooms.reset();
    }

    // ---- texts --------------------------------------------------------------------------------------

    void clock_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << u"00:00"_s;
        QTest::newRow("clock skew") << qint64(-5) << u"00:00"_s;
        QTest::newRow("under a minute") << qint64(7) << u"00:07"_s;
        QTest::newRow("last second of the hour") << qint64(59 * 60 + 59) << u"59:59"_s;
        QTest::newRow("one hour") << qint64(3600) << u"1:00:00"_s;
        QTest::newRow("hours unpadded") << qint64(3723) << u"1:02:03"_s;
        QTest::newRow("many hours") << qint64(11 * 3600 + 5) << u"11:00:05"_s;
    }
    void clock()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(call_format::clock(seconds), text);
    }

    void status_data()
    {
        QTest::addColumn<ActiveCall>("call");
        QTest::addColumn<QString>("text");
        const auto c = [](bool out, int kind, int media, CallPhase phase) {
            return callOf(u"s"_s, out, kind, phase, media);
        };
        QTest::newRow("calling") << c(true, 1, 1, CallPhase::ringing) << u"正在呼叫…"_s;
        QTest::newRow("video calling") << c(true, 1, 2, CallPhase::ringing) << u"正在视频呼叫…"_s;
        QTest::newRow("group calling") << c(true, 2, 1, CallPhase::ringing) << u"正在发起群语音…"_s;
        QTest::newRow("group video calling") << c(true, 2, 2, CallPhase::ringing) << u"正在发起群视频…"_s;
        QTest::newRow("invited") << c(false, 1, 1, CallPhase::ringing) << u"邀请你语音通话"_s;
        QTest::newRow("invited to video") << c(false, 1, 2, CallPhase::ringing) << u"邀请你视频通话"_s;
        QTest::newRow("invited to a group") << c(false, 2, 1, CallPhase::ringing) << u"邀请你加入群语音"_s;
        QTest::newRow("invited to group video") << c(false, 2, 2, CallPhase::ringing) << u"邀请你加入群视频"_s;
        QTest::newRow("connecting") << c(false, 2, 2, CallPhase::connecting) << u"正在连接…"_s;
        QTest::newRow("in a call") << c(true, 1, 1, CallPhase::active) << u"01:05"_s;
        ActiveCall group = c(false, 2, 1, CallPhase::active);
        group.joinedIds = {u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("in a group call") << group << u"01:05 · 3 人"_s;
        QTest::newRow("ended") << c(false, 1, 1, CallPhase::ended) << u"通话已结束"_s;
        ActiveCall failed = c(false, 1, 1, CallPhase::ended);
        failed.error = u"媒体连接失败"_s;
        QTest::newRow("ended with an error") << failed << u"媒体连接失败"_s;
    }
    void status()
    {
        QFETCH(ActiveCall, call);
        QFETCH(QString, text);
        QCOMPARE(call_format::status(call, 65), text);
    }

    void historyTexts_data()
    {
        QTest::addColumn<CallRecord>("entry");
        QTest::addColumn<QString>("label");
        QTest::newRow("missed video, no duration")
            << record(u"1"_s, CallType::missed, CallMedia::video, 0) << u"未接 (视频)"_s;
        QTest::newRow("incoming voice of 61 s")
            << record(u"1"_s, CallType::incoming, CallMedia::voice, 61) << u"来电 (语音) · 01:01"_s;
        QTest::newRow("outgoing, minutes not capped")
            << record(u"1"_s, CallType::outgoing, CallMedia::voice, 3725) << u"拨出 (语音) · 62:05"_s;
    }
    void historyTexts()
    {
        QFETCH(CallRecord, entry);
        QFETCH(QString, label);
        QCOMPARE(call_history_format::label(entry), label);
    }

    void historyTime_data()
    {
        QTest::addColumn<qint64>("minutesAgo");
        QTest::addColumn<QString>("text");
        // "now" is 2026-03-02 00:30, just after midnight: days count elapsed time, not the calendar.
        QTest::newRow("23 h 59 min ago, the day before") << qint64(23 * 60 + 59) << u"00:31"_s;
        QTest::newRow("an hour ago, across midnight") << qint64(60) << u"23:30"_s;
        QTest::newRow("24 hours ago") << qint64(24 * 60) << u"昨天"_s;
        QTest::newRow("48 hours ago") << qint64(48 * 60) << u"02/28 00:30"_s;
        QTest::newRow("half a day ahead") << qint64(-12 * 60) << u"12:30"_s;
        QTest::newRow("two days ahead") << qint64(-48 * 60) << u"03/04 00:30"_s;
    }
    void historyTime()
    {
        QFETCH(qint64, minutesAgo);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 2), QTime(0, 30));
        QCOMPARE(call_history_format::time(now.addSecs(-minutesAgo * 60), now), text);
    }

    // ---- the call screen ------------------------------------------------------------------------

    void screenStates_data()
    {
        QTest::addColumn<ActiveCall>("call");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("statusText");

        QTest::newRow("ringing here") << callOf(u"s1"_s, false, 1, CallPhase::ringing)
                                      << QStringList{u"rejectButton"_s, u"acceptButton"_s} << false
                                      << u"邀请你语音通话"_s;
        QTest::newRow("placed, ringing") << callOf(u"s1"_s, true, 1, CallPhase::ringing, 2)
                                         << QStringList{u"hangupButton"_s} << false << u"正在视频呼叫…"_s;
        QTest::newRow("voice call") << callOf(u"s1"_s, true, 1, CallPhase::active)
                                    << QStringList{u"muteButton"_s, u"hangupButton"_s} << false << u"00:00"_s;
        QTest::newRow("video call")
            << callOf(u"s1"_s, false, 1, CallPhase::connecting, 2)
            << QStringList{u"muteButton"_s, u"cameraButton"_s, u"hangupButton"_s, u"flipButton"_s} << true
            << u"正在连接…"_s;
        QTest::newRow("ended") << callOf(u"s1"_s, false, 1, CallPhase::ended) << QStringList{u"hangupButton"_s}
                               << false << u"通话已结束"_s;
    }
    void screenStates()
    {
        QFETCH(ActiveCall, call);
        QFETCH(QStringList, buttons);
        QFETCH(bool, video);
        QFETCH(QString, statusText);
        // The ended case would close at the first tick; the ticker waits here.
        VoiceCallScreenModel::tickInterval = std::chrono::hours(1);
        QVERIFY(openScreenFor(call, u"s1"_s));
        QTRY_VERIFY(callScreen());

        QTRY_COMPARE(textOf(video ? u"videoStatus"_s : u"callStatus"_s), statusText);
        QCOMPARE(shows(u"videoLayout"_s), video);
        QCOMPARE(shows(u"plainLayout"_s), !video);
        for (const char *b : {"rejectButton", "acceptButton", "muteButton", "cameraButton", "hangupButton",
                 "flipButton"})
            QVERIFY2(shows(QString::fromLatin1(b)) == buttons.contains(QString::fromLatin1(b)), b);
        if (video) {
            // Without a joined room the stage waits for the other side; the camera has no picture.
            QVERIFY(shows(u"waitingBox"_s));
            QVERIFY(shows(u"cameraOffBox"_s));
        }
    }

    void groupScreen()
    {
        VoiceCallScreenModel::tickInterval = std::chrono::hours(1);
        ActiveCall group = callOf(u"s1"_s, false, 2, CallPhase::active);
        group.title.clear();
        for (int i = 0; i < 10; ++i)
            group.joinedIds.append(QString::number(300 + i));
        group.answeredAt = Clock::now().addSecs(-3);
        QQuickItem *page = openScreenFor(group, u"s1"_s);
        QVERIFY(page);
        QTRY_COMPARE(textOf(u"callName"_s), u"群通话"_s);
        auto *vm = page->property("model").value<VoiceCallScreenModel *>();
        QVERIFY(vm);
        QAbstractItemModelTester tester(vm->joinedMembers(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(vm->joinedMembers()->rowCount(), 8);
        QQuickItem *avatar = ShellFixture::inside(page, u"callAvatar"_s);
        QCOMPARE(ShellFixture::inside(avatar, u"avatarIcon"_s) != nullptr, true);
        vm->tick();
        QCOMPARE(textOf(u"callStatus"_s), u"00:03 · 11 人"_s);
    }

    // The ticker closes its own screen, wherever it is in the layer, and leaves the newer one on top.
    void tickerClosesItsOwnScreenOnly()
    {
        VoiceCallScreenModel::tickInterval = std::chrono::hours(1);
        QQuickItem *old = openScreenFor(callOf(u"s0"_s, false, 1, CallPhase::ended), u"s0"_s);
        QPointer<QQuickItem> newer = openScreenFor(callOf(u"s1"_s, false, 1, CallPhase::ringing), u"s1"_s);
        QPointer<QQuickItem> oldPage = old;
        QVERIFY(oldPage && newer);
        QTRY_COMPARE(layerNav()->property("depth").toInt(), 2);

        auto *oldModel = oldPage->property("model").value<VoiceCallScreenModel *>();
        // Still showing how its own call ended, the old screen's buttons leave the newer call alone.
        QCOMPARE(oldModel->property("statusText").toString(), u"通话已结束"_s);
        oldModel->hangup();
        oldModel->reject();
        oldModel->toggleMute();
        oldModel->tick();
        newer->property("model").value<VoiceCallScreenModel *>()->tick();

        QTest::qWait(100);
        QCOMPARE(f->server.count(u"POST"_s, u"/api/v1/call-sessions/s1/hangup"_s), 0);
        QCOMPARE(f->server.count(u"POST"_s, u"/api/v1/call-sessions/s1/reject"_s), 0);
        QCOMPARE(f->im().activeCall()->phase, CallPhase::ringing);
        QCOMPARE(f->im().callMuted(), false);
        QVERIFY(newer);
        QCOMPARE(layerNav()->property("currentItem").value<QQuickItem *>(), newer.data());
        // The finished screen goes the moment it is uncovered, and then the layer closes.
        QMetaObject::invokeMethod(layerNav(), "back");
        QTRY_VERIFY(!oldPage);
        QTRY_VERIFY(!layerNav());
    }

    void screenForAnotherCallCloses()
    {
        QVERIFY(openScreenFor(callOf(u"s1"_s, false, 1, CallPhase::ringing), u"other"_s));
        QTRY_VERIFY(callScreen());
        QVERIFY(shows(u"callWaiting"_s));
        QTRY_VERIFY(!layerNav());
        QVERIFY(f->im().activeCall());
    }

    // A screenshot scene: a call in progress, as a test build that lets calls through shows it.
    void activeCallScene()
    {
        VoiceCallScreenModel::tickInterval = std::chrono::milliseconds(1000);
        ActiveCall call = callOf(u"s1"_s, true, 1, CallPhase::active);
        call.peerId = bobId;
        call.answeredAt = Clock::now().addSecs(-83);
        QVERIFY(openScreenFor(call, u"s1"_s));
        QTRY_COMPARE(textOf(u"callStatus"_s), u"01:24"_s);
        QCOMPARE(textOf(u"callName"_s), u"Bob"_s);
        shot(u"call_active"_s);
    }

    // ---- end to end -----------------------------------------------------------------------------

    // Bob rings Alice while a panel is open over her chats; she answers (refused on the desktop),
    // declines, is rung and declines again, and both histories show the calls.
    void invitationRingsOverAPanelAndIsDeclined()
    {
        // The call is dropped well before the next tick closes its screen.
        VoiceCallScreenModel::tickInterval = std::chrono::milliseconds(600);
        ImProvider::callDropDelay = std::chrono::milliseconds(50);
        auto bob = std::make_unique<ImProvider>();
        {
            // Bob's client is a plain second provider signed in to the same server.
            const auto out = awaitTask(bob->login(u"bob"_s, u"123456"_s));
            QVERIFY(out.succeeded());
            QTRY_VERIFY(bob->socketUp());
        }
        nav()->showChat(chatId);
        std::unique_ptr<QQmlComponent> panelPage(new QQmlComponent(&f->engine));
        panelPage->setData("import QtQuick\nimport QtQuick.Controls\nPage { objectName: \"panelProbe\" }\n",
            QUrl(u"file:///tavro-tests/PanelProbe.qml"_s));
        QVERIFY(QMetaObject::invokeMethod(f->item(u"dialogHost"_s, false), "openMobilePage",
            Q_ARG(QVariant, QVariant::fromValue<QObject *>(panelPage.get())), Q_ARG(QVariant, QVariantMap()),
            Q_ARG(QVariant, QVariant())));
        QTRY_VERIFY(f->item(u"panelNavigator"_s));

        // Twice in a row: the layer opens again over the same panel once the first call has gone.
        for (int round = 0; round < 2; ++round) {
            CallMediaSession::setPermissionGate([](bool video) { return allowCalls(video); });
            QCOMPARE(awaitTask(bob->startVoiceCall(aliceId, chatId)).value, completedWithoutError());
            CallMediaSession::setPermissionGate({});

            QTRY_VERIFY(callScreen());
            QTRY_COMPARE(textOf(u"callStatus"_s), u"邀请你语音通话"_s);
            QCOMPARE(textOf(u"callName"_s), u"Bob"_s);
            QCOMPARE(layerNav()->property("depth").toInt(), 1);
            QVERIFY(f->item(u"panelNavigator"_s));
            QString ended = u"通话已结束"_s;
            if (round == 0) {
                shot(u"call_incoming"_s);
                f->click(ShellFixture::inside(callScreen(), u"acceptButtonCircle"_s));
                QTRY_COMPARE(textOf(u"callError"_s), u"桌面端暂不支持通话"_s);
                QVERIFY(shows(u"acceptButton"_s));
                ended = u"桌面端暂不支持通话"_s;
            } else {
                // Escape neither closes the ringing screen nor reaches the panel beneath it.
                QTest::keyClick(f->window(), Qt::Key_Escape);
                QTest::qWait(100);
                QVERIFY(callScreen());
                QVERIFY(f->item(u"panelNavigator"_s));
            }

            f->click(ShellFixture::inside(callScreen(), u"rejectButtonCircle"_s));
            QTRY_COMPARE(textOf(u"callStatus"_s), ended);
            QTRY_VERIFY(!f->im().activeCall());
            // Dropped, the call still shows how it ended until its screen goes, never a progress page.
            QDeadlineTimer deadline(5000);
            while (layerNav() && !deadline.hasExpired()) {
                QVERIFY(!shows(u"callWaiting"_s));
                QCOMPARE(textOf(u"callStatus"_s), ended);
                QTest::qWait(10);
            }
            QVERIFY(!layerNav());
            QVERIFY(f->item(u"panelNavigator"_s));
            QTRY_VERIFY(!bob->activeCall());
        }

        // The panel goes; the calls section shows the declined call, newest first.
        QMetaObject::invokeMethod(f->item(u"panelNavigator"_s), "back");
        QTRY_VERIFY(!f->item(u"panelNavigator"_s));
        f->click(f->item(u"rail_calls"_s));
        QTRY_VERIFY(f->item(u"callsWorkspace"_s));
        QTRY_COMPARE(f->im().calls().size(), 2);
        const QString entry = f->im().calls().value(0).id;
        QTRY_VERIFY(f->item(u"callRow_"_s + entry));
        QQuickItem *row = f->item(u"callRow_"_s + entry);
        QCOMPARE(ShellFixture::inside(row, u"callLabel"_s)->property("text").toString(), u"来电 (语音)"_s);
        QVERIFY(f->item(u"callDetailEmpty"_s));
        // Bob's client fetched his history when his call ended.
        QTRY_COMPARE(bob->calls().size(), 2);
        QCOMPARE(bob->calls().value(0).type, CallType::outgoing);

        f->click(row);
        QTRY_VERIFY(f->item(u"callDetail"_s));
        QCOMPARE(f->item(u"callDetailName"_s)->property("text").toString(), u"Bob"_s);
        shot(u"calls_section"_s);

        f->click(f->item(u"callBackButton"_s));
        QTRY_COMPARE(f->toasts.count(u"桌面端暂不支持通话"_s), 1);
        f->click(f->item(u"callMessageButton"_s));
        QTRY_COMPARE(nav()->section(), DeskSection::chats);
        QCOMPARE(nav()->openChatId(), std::optional(chatId));
    }

    // With the permission gate open, as a build with a media engine has it, Bob's video call is
    // answered here: the screen goes through connecting to the call and shows both pictures once the
    // media have them; each control works there and back, the layout holds at the window's smallest
    // size, and hanging up ends the call on both sides and lets go of the room.
    void answeredThroughTheOpenGate()
    {
        backend->setCallCredentials(QJsonObject{
            {u"provider"_s, u"local"_s}, {u"url"_s, u"wss://media.test"_s}, {u"token"_s, u"media-token"_s}});
        auto bobRooms = std::make_shared<FakeMediaRoomClient>();
        auto bob = std::make_unique<ImProvider>(CallMediaSession::Backends{
            bobRooms, std::make_shared<FakeTrtcEngine>(), std::make_shared<FakeMeetingChannel>()});
        QVERIFY(awaitTask(bob->login(u"bob"_s, u"123456"_s)).succeeded());
        QTRY_VERIFY(bob->socketUp());
        CallMediaSession::setPermissionGate([](bool video) { return allowCalls(video); });

        QCOMPARE(awaitTask(bob->startVideoCall(aliceId, chatId)).value, completedWithoutError());
        QTRY_VERIFY(callScreen());
        QTRY_COMPARE(textOf(u"callStatus"_s), u"邀请你视频通话"_s);
        // Still ringing, a video call keeps the plain layout.
        QVERIFY(shows(u"plainLayout"_s));
        f->click(ShellFixture::inside(callScreen(), u"acceptButtonCircle"_s));

        QTRY_COMPARE(f->im().activeCall()->phase, CallPhase::active);
        const QString session = f->im().activeCall()->sessionId;
        QTRY_VERIFY(shows(u"videoLayout"_s));
        QTRY_COMPARE(textOf(u"videoStatus"_s), u"00:00"_s);
        QCOMPARE(rooms->rooms.size(), 1);
        const std::shared_ptr<FakeMediaRoom> room = rooms->lastRoom();
        QCOMPARE(rooms->log.last(u"connect"_s).args, (QVariantList{u"wss://media.test"_s, u"media-token"_s}));
        QVERIFY(room->local->micOn && room->local->cameraOn);
        QTRY_COMPARE(bob->activeCall()->phase, CallPhase::active);
        // Alice's own camera shows in the inset; Bob's picture is awaited until his track arrives.
        QTRY_VERIFY(shows(u"localPicture"_s));
        QVERIFY(shows(u"waitingBox"_s));
        const std::shared_ptr<FakeRemoteParticipant> remote = room->addRemote(bobId);
        remote->publications.append(VideoPublication{std::make_shared<FakeVideoTrack>(u"bob-camera"_s)});
        room->raise(MediaRoomEvent::trackSubscribed);
        QTRY_VERIFY(shows(u"remotePicture"_s));
        QVERIFY(!shows(u"waitingBox"_s));
        QTRY_COMPARE(textOf(u"videoStatus"_s), u"00:01"_s);
        shot(u"call_video_active"_s);

        const auto labelOf = [this](const char *button) {
            QQuickItem *screen = callScreen();
            QQuickItem *b = screen ? ShellFixture::inside(screen, QString::fromLatin1(button)) : nullptr;
            return b ? b->property("label").toString() : QString();
        };
        const auto press = [this](const char *button) {
            f->click(ShellFixture::inside(callScreen(), QString::fromLatin1(button) + u"Circle"_s));
        };
        press("muteButton");
        QTRY_COMPARE(labelOf("muteButton"), u"取消静音"_s);
        QVERIFY(!room->local->micOn);
        press("muteButton");
        QTRY_COMPARE(labelOf("muteButton"), u"静音"_s);
        QVERIFY(room->local->micOn);

        press("cameraButton");
        QTRY_COMPARE(labelOf("cameraButton"), u"开摄像头"_s);
        QTRY_VERIFY(shows(u"cameraOffBox"_s));
        QVERIFY(!room->local->cameraOn);
        shot(u"call_video_camera_off"_s);
        // With the camera off there is nothing to turn round.
        press("flipButton");
        QTest::qWait(50);
        QCOMPARE(rooms->log.count(u"switchDevice"_s), 0);
        press("cameraButton");
        QTRY_COMPARE(labelOf("cameraButton"), u"关摄像头"_s);
        QTRY_VERIFY(shows(u"localPicture"_s));

        press("flipButton");
        QTRY_COMPARE(rooms->log.count(u"switchDevice"_s), 1);
        QCOMPARE(rooms->log.last(u"switchDevice"_s).args, QVariantList{u"camera-back"_s});
        QTRY_COMPARE(f->im().callMedia().frontCamera(), false);
        press("flipButton");
        QTRY_COMPARE(rooms->log.count(u"switchDevice"_s), 2);
        QCOMPARE(rooms->log.last(u"switchDevice"_s).args, QVariantList{u"camera-front"_s});
        QTRY_COMPARE(f->im().callMedia().frontCamera(), true);

        // At the smallest window the four buttons stay in one row inside it, spread evenly (the
        // hang-up button third of four), and the inset keeps to the top right.
        f->window()->resize(960, 640);
        QTRY_COMPARE(callScreen()->width(), 960.0);
        QTest::qWait(50);
        qreal right = -1;
        for (const char *b :
            {"muteButtonCircle", "cameraButtonCircle", "hangupButtonCircle", "flipButtonCircle"}) {
            QQuickItem *circle = ShellFixture::inside(callScreen(), QString::fromLatin1(b));
            QVERIFY2(circle, b);
            const QRectF r = circle->mapRectToScene(QRectF(0, 0, circle->width(), circle->height()));
            QVERIFY2(r.left() > right && r.bottom() <= 640 && r.top() >= 0, b);
            right = r.right();
        }
        QQuickItem *hangup = ShellFixture::inside(callScreen(), u"hangupButtonCircle"_s);
        QQuickItem *area = ShellFixture::inside(callScreen(), u"callActions"_s)->parentItem();
        const qreal gap = (area->width() - 4 * 64) / 5;
        QVERIFY(qAbs(hangup->mapToScene(QPointF(32, 0)).x() - area->mapToScene(QPointF(3 * gap + 2.5 * 64, 0)).x())
            <= 1);
        QQuickItem *inset = ShellFixture::inside(callScreen(), u"localVideo"_s);
        const QRectF insetRect = inset->mapRectToScene(QRectF(0, 0, inset->width(), inset->height()));
        QCOMPARE(insetRect, QRectF(960 - 16 - 110, 72, 110, 160));
        shot(u"call_video_small"_s);

        press("hangupButton");
        QTRY_VERIFY(!layerNav());
        QTRY_VERIFY(!f->im().activeCall());
        QCOMPARE(f->server.count(u"POST"_s, u"/api/v1/call-sessions/"_s + session + u"/hangup"_s), 1);
        QVERIFY(!room->live());
        QTRY_VERIFY(!bob->activeCall());
        QTRY_VERIFY(!bobRooms->lastRoom()->live());
        QTRY_COMPARE(f->im().calls().size(), 1);
        QCOMPARE(f->im().calls().value(0).type, CallType::incoming);
    }

    // The history list follows the provider incrementally, and a refresh that drops the chosen entry
    // empties the detail pane; an empty history still shows its placeholder and can be refreshed.
    void historyFollowsTheProvider()
    {
        f->click(f->item(u"rail_calls"_s));
        QTRY_VERIFY(f->item(u"callsEmpty"_s));
        // Entering the section fetched the history again; its answer is in before the state is set.
        QTRY_COMPARE(f->server.count(u"GET"_s, u"/api/v1/calls"_s), 2);
        QTest::qWait(100);
        auto *ws = f->item(u"callsWorkspace"_s)->property("model").value<CallsWorkspaceModel *>();
        QVERIFY(ws);
        QAbstractItemModelTester tester(ws->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        sessionOf(f->im()).calls.history = {record(u"a"_s, CallType::missed, CallMedia::video, 0, u"999"_s),
            record(u"b"_s, CallType::incoming, CallMedia::voice, 61, bobId)};
        sessionOf(f->im()).users.knownUsers.remove(u"999"_s);
        f->im()._notify(ChangeSet::calls);
        QTRY_COMPARE(ws->rows()->rowCount(), 2);
        // A peer the directory lacks, without a nickname, is named after the id.
        QCOMPARE(ws->rows()->index(0, 0).data(CallHistoryModel::NameRole).toString(), u"用户999"_s);
        QCOMPARE(ws->rows()->index(0, 0).data(CallHistoryModel::LettersRole).toString(), u"用"_s);

        ws->select(u"b"_s);
        QVERIFY(ws->hasDetail());
        QCOMPARE(ws->detailStart(), u"2026-03-01 09:05"_s);
        QPersistentModelIndex kept = ws->rows()->index(1, 0);
        QSignalSpy resets(ws->rows(), &QAbstractItemModel::modelReset);

        sessionOf(f->im()).calls.history = {record(u"c"_s, CallType::outgoing, CallMedia::voice, 5, bobId),
            record(u"a"_s, CallType::missed, CallMedia::video, 0, u"999"_s)};
        f->im()._notify(ChangeSet::calls);
        QTRY_COMPARE(ws->rows()->index(0, 0).data(CallHistoryModel::IdRole).toString(), u"c"_s);
        QCOMPARE(resets.count(), 0);
        QVERIFY(!kept.isValid());
        QVERIFY(!ws->hasDetail());
        QTRY_VERIFY(f->item(u"callDetailEmpty"_s));

        // A failing refresh is a toast; the list stays.
        f->server.on(u"GET"_s, u"/api/v1/calls"_s, FakeReply::fail(1, u"服务繁忙"_s));
        ws->refresh();
        QTRY_COMPARE(f->toasts.count(u"服务繁忙"_s), 1);
        QCOMPARE(ws->rows()->rowCount(), 2);
    }
};

QTEST_MAIN(TstCallsUi)
#include "tst_calls_ui.moc"
