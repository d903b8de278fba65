/*
 * Runs CallMediaSession against recording fakes of its three back-ends and checks joining, hanging
 * up, toggles, events and release. Rig owns the fakes together with the session, and rows pick a
 * back-end by the names room, trtc and bridge. A fake's log records the calls made to it and can
 * hold one pending or make it fail, which lets a test stop a join at a chosen step. Operations
 * that can finish by themselves go through awaitTask; those during which the test must act go
 * through start, and their outcome is read later.
 */
#include "mobile/core/call/amazon_meetings_bridge.h"
#include "mobile/core/call/call_media_errors.h"
#include "mobile/core/call/call_media_session.h"
#include "support/await_task.h"
#include "support/fake_call_media.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using testing::awaitTask;
using testing::Outcome;

// QTest columns store their values by metatype, so the type has to be declared before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(CallCredentials)

namespace {

// The error text of a join overtaken by a hang-up or a newer call. It is read from the exception
// itself, so the tests follow a change of wording.
const QString kAborted = QString::fromUtf8(CallMediaAborted().what());
// Has to equal the message a fake raises for a failOn step, because failureAfterConnect compares
// the two.
const QString kRefused = QStringLiteral("refused by the stand-in");

// The parameters are taken by value, so the coroutine frame keeps its own share of the list while
// suspended. An empty optional means no objection; a text is the reason for refusing.
QCoro::Task<std::optional<QString>> answerGate(std::shared_ptr<QList<bool>> asked, bool video)
{
    asked->append(video);
    co_return video ? std::optional<QString>("no camera") : std::nullopt;
}

CallCredentials credentialsFor(const QString &backend)
{
    CallCredentials c;
    if (backend == "room") {
        c.provider = "livekit";
        c.url = "  wss://media.example/rtc ";
        c.token = " room-token ";
    } else if (backend == "trtc") {
        c.provider = "tencent";
        c.sdkAppId = 1400000001;
        c.roomId = 88;
        c.userId = " 1002 ";
        c.userSig = " signature ";
    } else {
        c.provider = "amazon";
        c.meeting = QJsonObject{{"MeetingId", "m-1"}};
        c.attendee = QJsonObject{{"AttendeeId", "a-1"}};
    }
    return c;
}

// One session over recording stand-ins of all three back-ends.
struct Rig {
    // The fakes are declared before the session because its initializer uses them, and members are
    // initialized in order of declaration. Shared ownership keeps them readable after the session
    // is gone, which destroyedSessionLetsGo relies on.
    std::shared_ptr<FakeMediaRoomClient> rooms = std::make_shared<FakeMediaRoomClient>();
    std::shared_ptr<FakeTrtcEngine> engine = std::make_shared<FakeTrtcEngine>();
    std::shared_ptr<FakeMeetingChannel> channel = std::make_shared<FakeMeetingChannel>();
    std::unique_ptr<CallMediaSession> session
        = std::make_unique<CallMediaSession>(CallMediaSession::Backends{rooms, engine, channel});

    FakeMediaLog &log(const QString &backend)
    {
        return backend == "room" ? rooms->log : backend == "trtc" ? engine->log : channel->log;
    }

    // Whether anything of the back-end still holds a line, a microphone or a camera.
    bool live(const QString &backend) const
    {
        if (backend == "room") {
            // Goes through all recorded rooms and not just the last one, so a room left behind by
            // an overtaken join is found as well.
            for (const auto &r : rooms->rooms) {
                if (r->live())
                    return true;
            }
            return false;
        }
        // A registered listener counts as live too. The same engine serves successive calls of a
        // Rig, so a leftover listener would also hear the events of the next call.
        if (backend == "trtc")
            return engine->live() || !engine->listeners.isEmpty();
        return channel->live() || channel->activeSubscriptions() > 0;
    }

    // Asks the session for its own view of the call, where live asks the fakes. Tests check both,
    // since a session may report itself as left while a back-end still holds a device, or the
    // other way round.
    bool joined(const QString &backend) const
    {
        return backend == "room" ? session->room() != nullptr
            : backend == "trtc"  ? session->trtcRoom() != nullptr
                                 : session->amazonJoined();
    }

    // Waits for the join to end and reduces its outcome to a bool for QVERIFY. The error text is
    // logged here because the bool drops it.
    bool connect(const QString &backend, bool video)
    {
        const auto out = awaitTask(session->connect(credentialsFor(backend), video));
        if (!out.succeeded())
            qWarning("connect failed: %s", qPrintable(out.errorText()));
        return out.succeeded();
    }
};

// Starts a task without waiting for it and returns the outcome that is filled in when it ends. The
// outcome is shared between the capturing coroutine and the test, so it stays valid whichever of
// the two is done with it first.
template <typename T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    testing::detail::capture(std::move(task), out);
    return out;
}

} // namespace

class TstCallMediaSession : public QObject {
    Q_OBJECT

private slots:
    // Runs after every row. The permission gate is static, so one set by permissionGate would
    // otherwise stay in force for later tests. The tile callback has to be empty by now, or an
    // earlier call has left it registered.
    void cleanup()
    {
        CallMediaSession::setPermissionGate({});
        QCOMPARE(bool(AmazonMeetingsBridge::amazonTileCallback), false);
    }

    void permissionGate()
    {
        // With no gate set, voice and video calls are both refused with a fixed message instead of
        // being let through.
        for (bool video : {false, true})
            QCOMPARE(awaitTask(CallMediaSession::ensureCallPermissions(video)).value,
                std::optional<QString>(QStringLiteral("桌面端暂不支持通话")));

        auto asked = std::make_shared<QList<bool>>();
        // The gate is a plain lambda handing over to a free coroutine: a capturing coroutine lambda
        // keeps its captures in the closure, which the session may drop while the gate is suspended.
        CallMediaSession::setPermissionGate([asked](bool video) { return answerGate(asked, video); });
        // Two optionals are nested here: the outer one says that the task produced a value, the
        // inner one holds the objection. For a voice call the outer is set and the inner is empty.
        QCOMPARE(awaitTask(CallMediaSession::ensureCallPermissions(false)).value->has_value(), false);
        QCOMPARE(awaitTask(CallMediaSession::ensureCallPermissions(true)).value,
            std::optional<std::optional<QString>>(QString("no camera")));
        // The gate was asked once per request, in order and with that request's own video flag.
        QCOMPARE(*asked, (QList<bool>{false, true}));
    }

    void connectJoins_data()
    {
        QTest::addColumn<CallCredentials>("credentials");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QStringList>("calls");

        // The full sequence the fake must have recorded by the end of the join, in this order. A
        // video call adds setCameraEnabled after the microphone.
        const QStringList room{"createRoom", "createListener", "connect", "setMicrophoneEnabled"};
        QTest::newRow("room, voice") << credentialsFor("room") << "room" << false << room;
        QTest::newRow("room, video") << credentialsFor("room") << "room" << true
                                     << (room + QStringList{"setCameraEnabled"});
        CallCredentials local = credentialsFor("room");
        local.provider = "local";
        QTest::newRow("provider local takes the room") << local << "room" << false << room;
        CallCredentials unknown = credentialsFor("room");
        unknown.provider = "somewhere-else";
        QTest::newRow("unknown provider takes the room")
            << unknown << "room" << true << (room + QStringList{"setCameraEnabled"});
        // Voice and video share one sequence: the preview needs a view, and none is attached here.
        // The two rows differ in the scene the room is entered with, which connectJoins checks
        // separately.
        const QStringList trtc{"addListener", "enterRoom", "startLocalAudio"};
        QTest::newRow("trtc, voice") << credentialsFor("trtc") << "trtc" << false << trtc;
        QTest::newRow("trtc, video") << credentialsFor("trtc") << "trtc" << true << trtc;
        // Listening comes before joining, so an event raised during the join already has a
        // receiver. Video is an argument of join and not a call of its own, hence the same list
        // for both rows.
        QTest::newRow("bridge, voice")
            << credentialsFor("bridge") << "bridge" << false << QStringList{"listen", "join"};
        QTest::newRow("bridge, video")
            << credentialsFor("bridge") << "bridge" << true << QStringList{"listen", "join"};
    }

    void connectJoins()
    {
        QFETCH(CallCredentials, credentials);
        QFETCH(QString, backend);
        QFETCH(bool, video);
        QFETCH(QStringList, calls);

        Rig rig;
        QSignalSpy changes(rig.session.get(), &CallMediaSession::changed);
        const auto out = awaitTask(rig.session->connect(credentials, video));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        // The lists are compared whole, so an additional call or a different order fails too.
        QCOMPARE(rig.log(backend).methods(), calls);
        QVERIFY(rig.joined(backend));
        // The other two back-ends must not be touched at all, not even to register a listener.
        for (const char *other : {"room", "trtc", "bridge"}) {
            if (other != backend)
                QVERIFY2(rig.log(other).calls().isEmpty(), qPrintable(other));
        }
        QCOMPARE(rig.session->hasVideo(), video);
        QCOMPARE(rig.session->cameraOn(), video);
        QCOMPARE(rig.session->muted(), false);
        // The number of notifications is left open; one is enough for a view to read the new
        // state.
        QVERIFY(changes.count() >= 1);

        if (backend == "room") {
            QCOMPARE(
                rig.rooms->log.last("connect").args, (QVariantList{"wss://media.example/rtc", "room-token"}));
            QCOMPARE(rig.rooms->log.last("setMicrophoneEnabled").args, QVariantList{true});
            QCOMPARE(rig.rooms->lastRoom()->connected, true);
        } else if (backend == "trtc") {
            TrtcEnterParams expected;
            expected.sdkAppId = 1400000001;
            expected.userId = "1002";
            expected.userSig = "signature";
            expected.roomId = 88;
            expected.role = TrtcRole::anchor;
            QCOMPARE(rig.engine->entered, std::optional<TrtcEnterParams>(expected));
            QCOMPARE(rig.engine->scene, std::optional(video ? TrtcScene::videoCall : TrtcScene::audioCall));
            QCOMPARE(
                rig.engine->log.last("startLocalAudio").args, QVariantList{int(TrtcAudioQuality::speech)});
        } else {
            // The bridge gets a single map. If the argument were absent, value(0) would give an
            // invalid QVariant and toMap an empty map, so the comparisons below would fail as
            // ordinary mismatches instead of asserting.
            const QVariantMap args = rig.channel->log.last("join").args.value(0).toMap();
            QCOMPARE(args.value("meeting").toMap(), (QVariantMap{{"MeetingId", "m-1"}}));
            QCOMPARE(args.value("attendee").toMap(), (QVariantMap{{"AttendeeId", "a-1"}}));
            QCOMPARE(args.value("video"), QVariant(video));
            QCOMPARE(rig.channel->activeSubscriptions(), 1);
        }

        // The hang-up is checked from both sides: the fakes hold nothing any more, and the session
        // has dropped its joined state and its video flags.
        QVERIFY(awaitTask(rig.session->disconnect()).succeeded());
        QVERIFY2(!rig.live(backend), "the back-end still holds media after the disconnect");
        QVERIFY(!rig.joined(backend));
        QCOMPARE(rig.session->hasVideo(), false);
        QCOMPARE(rig.session->cameraOn(), false);
    }

    void configurationErrors_data()
    {
        QTest::addColumn<CallCredentials>("credentials");
        QTest::addColumn<QString>("message");

        const QString missing = "通话服务未配置";
        CallCredentials c = credentialsFor("room");
        c.provider = "local";
        // Nothing but blanks: trimming leaves an empty text, which counts as missing just like the
        // absent url of the next row.
        c.url = "   ";
        QTest::newRow("blank url") << c << missing;
        // Start again from complete credentials, so that the field spoiled for the previous row
        // does not carry over into this one.
        c = credentialsFor("room");
        c.url.reset();
        QTest::newRow("no url") << c << missing;
        c = credentialsFor("room");
        c.token = " ";
        QTest::newRow("blank token") << c << missing;

        c = credentialsFor("trtc");
        // The field is present here, but 0 is not accepted as a room and gives the same message as
        // an absent one.
        c.roomId = 0;
        QTest::newRow("trtc room 0") << c << missing;
        c = credentialsFor("trtc");
        c.roomId.reset();
        QTest::newRow("trtc without room") << c << missing;
        c = credentialsFor("trtc");
        c.sdkAppId.reset();
        QTest::newRow("trtc without application") << c << missing;
        c = credentialsFor("trtc");
        c.userId = "  ";
        QTest::newRow("trtc blank user") << c << missing;
        c = credentialsFor("trtc");
        c.userSig.reset();
        QTest::newRow("trtc without signature") << c << missing;

        c = credentialsFor("bridge");
        // Incomplete bridge credentials have a message of their own, unlike those of the room and
        // of trtc.
        c.meeting.reset();
        QTest::newRow("bridge without meeting") << c << "亚马逊通话凭证未配置";
        c = credentialsFor("bridge");
        c.attendee.reset();
        QTest::newRow("bridge without attendee") << c << "亚马逊通话凭证未配置";
    }

    void configurationErrors()
    {
        QFETCH(CallCredentials, credentials);
        QFETCH(QString, message);

        Rig rig;
        const auto out = awaitTask(rig.session->connect(credentials, true));
        // A join that is still waiting has no result and no error either, so this comes first to
        // tell a refusal from a hang.
        QVERIFY(out.finished);
        QVERIFY2(!out.apiError, "a configuration error is a plain failure, not a server refusal");
        QCOMPARE(out.otherError, std::optional(message));
        // Nothing was created: no room, no engine listener, no meeting join.
        QCOMPARE(rig.rooms->log.count("createRoom"), 0);
        QCOMPARE(rig.engine->log.count("addListener"), 0);
        QCOMPARE(rig.channel->log.count("join"), 0);
        QCOMPARE(rig.session->hasVideo(), false);
        QCOMPARE(rig.session->cameraOn(), false);
    }

    void desktopBackendsRefuseMedia_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("room") << "room";
        QTest::newRow("trtc") << "trtc";
        QTest::newRow("bridge") << "bridge";
    }

    void desktopBackendsRefuseMedia()
    {
        QFETCH(QString, backend);
        // Built without Backends, so the session uses its defaults in place of the fakes. With
        // these, a join has to fail for all three kinds of credentials and leave nothing joined.
        CallMediaSession session;
        const auto out = awaitTask(session.connect(credentialsFor(backend), true));
        QVERIFY(out.finished);
        // Nothing overtook this join, so its error must not be the abort text; otherwise a call
        // that cannot be made would look like one that was hung up.
        QVERIFY(out.otherError && *out.otherError != kAborted);
        QVERIFY(!session.room() && !session.trtcRoom() && !session.amazonJoined());
        QCOMPARE(session.hasVideo(), false);
        // Hanging up with nothing joined is allowed and succeeds.
        QVERIFY(awaitTask(session.disconnect()).succeeded());
    }

    // A join overtaken by a hang-up or by a newer call: whatever it had opened is let go, it never
    // revives anything, and it never ends the newer call.
    void endDuringJoin_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("newerCall");

        // Each entry names the step at which the join is stopped. The camera step needs video set
        // to true: a voice join never makes that call, so the test would wait for it in vain.
        const QList<std::tuple<const char *, bool, const char *>> stages{
            {"room", false, "connect"},
            {"room", false, "setMicrophoneEnabled"},
            {"room", true, "setCameraEnabled"},
            {"trtc", false, "enterRoom"},
            {"trtc", false, "startLocalAudio"},
            {"bridge", false, "join"},
        };
        // Six stages with two ways of being overtaken give twelve rows.
        for (bool newer : {false, true}) {
            for (const auto &[backend, video, held] : stages) {
                QTest::addRow("%s during %s, %s", newer ? "newer call" : "hang-up", held, backend)
                    << QString(backend) << video << QString(held) << newer;
            }
        }
    }

    void endDuringJoin()
    {
        QFETCH(QString, backend);
        QFETCH(bool, video);
        QFETCH(QString, held);
        QFETCH(bool, newerCall);

        Rig rig;
        FakeMediaLog &log = rig.log(backend);
        log.hold(held);
        const auto first = start(rig.session->connect(credentialsFor(backend), video));
        // The join now stands at the held step. What it did before that, such as creating a room
        // or adding a listener, is already done and has to be undone.
        QTRY_COMPARE(log.waiting(held), 1);
        // The call already waiting stays held, but later ones pass. The newer call goes through
        // the same step, and if it stopped there too, the connect below would never return.
        log.stopHolding(held);

        if (newerCall) {
            // The newer call takes the opposite video flag, so that hasVideo tells later which
            // call the session shows: with an overtaken voice join, video false, it has to report
            // true.
            QVERIFY(rig.connect(backend, !video));
        } else {
            QVERIFY(awaitTask(rig.session->disconnect()).succeeded());
            // Released at the hang-up already, not only once the stalled step answers (it may never).
            QVERIFY2(!rig.live(backend), "the hang-up did not reach what the pending join had opened");
        }
        // Counted before the late answer arrives, so that leaving done by the takeover itself is
        // not blamed on the old join. Only calls made after the release would raise the counts.
        const int exitsBefore = rig.engine->log.count("exitRoom");
        const int leavesBefore = rig.channel->log.count("leave");
        log.release(held);
        QTRY_VERIFY(first->finished);
        // The held step itself succeeds in the end, yet the overtaken join has to report the abort
        // and not a success.
        QCOMPARE(first->otherError, std::optional(kAborted));

        if (!newerCall) {
            QVERIFY2(!rig.live(backend), "a hang-up during the join left microphone or camera live");
            QVERIFY(!rig.joined(backend));
            QCOMPARE(rig.session->hasVideo(), false);
            QCOMPARE(rig.session->cameraOn(), false);
            return;
        }
        // The newer call is joined and untouched by the late completion of the old join.
        QVERIFY(rig.joined(backend));
        QCOMPARE(rig.session->hasVideo(), !video);
        if (backend == "room") {
            // Each call has a room object of its own here, so the old one can be checked as let go
            // while the new one stays live.
            QCOMPARE(rig.rooms->rooms.size(), 2);
            QVERIFY2(!rig.rooms->rooms.first()->live(), "the overtaken room still holds media");
            QVERIFY(rig.rooms->rooms.last()->live());
            // room() hands out the interface pointer, so the fake is cast to its base to give
            // QCOMPARE two operands of one type.
            QCOMPARE(rig.session->room(), std::static_pointer_cast<MediaRoom>(rig.rooms->rooms.last()));
        } else if (backend == "trtc") {
            // Both calls share this engine, so an exitRoom sent now by the old join would take the
            // newer call out of its room. A single listener shows that the old one was removed and
            // the new one kept.
            QCOMPARE(rig.engine->log.count("exitRoom"), exitsBefore);
            QCOMPARE(rig.engine->listeners.size(), 1);
        } else {
            // The channel is shared as well: a late leave from the old join would end the newer
            // meeting.
            QCOMPARE(rig.channel->log.count("leave"), leavesBefore);
            QVERIFY(rig.channel->joined);
            // The event still reaches the session, so the newer call's subscription has survived
            // the end of the old join.
            rig.channel->raiseEvent(QVariantMap{{"remote", true}});
            QCOMPARE(rig.session->amazonRemoteVideo(), true);
        }
    }

    void failureAfterConnect_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("failing");

        QTest::newRow("room refuses the connection") << "room" << false << "connect";
        QTest::newRow("room refuses the microphone") << "room" << false << "setMicrophoneEnabled";
        QTest::newRow("room refuses the camera") << "room" << true << "setCameraEnabled";
        QTest::newRow("trtc refuses the room") << "trtc" << false << "enterRoom";
        QTest::newRow("trtc refuses the audio") << "trtc" << true << "startLocalAudio";
        QTest::newRow("bridge refuses the join") << "bridge" << true << "join";
    }

    void failureAfterConnect()
    {
        QFETCH(QString, backend);
        QFETCH(bool, video);
        QFETCH(QString, failing);

        Rig rig;
        rig.log(backend).failOn(failing);
        QSignalSpy changes(rig.session.get(), &CallMediaSession::changed);
        const auto out = awaitTask(rig.session->connect(credentialsFor(backend), video));
        QVERIFY(out.finished);
        // The back-end's own message has to come through; releasing the half-open call must not
        // replace it with another error.
        QCOMPARE(out.otherError, std::optional(kRefused));
        QVERIFY2(!rig.live(backend), "a failed join left the back-end holding media");
        QVERIFY(!rig.joined(backend));
        QCOMPARE(rig.session->hasVideo(), false);
        QCOMPARE(rig.session->cameraOn(), false);
        QVERIFY(changes.count() >= 1);
        // The release happens exactly once, even when connect, enterRoom or join is the very call
        // that failed and the back-end was never fully joined.
        if (backend == "room")
            QCOMPARE(rig.rooms->log.count("disconnect"), 1);
        else if (backend == "trtc")
            QCOMPARE(rig.engine->log.count("exitRoom"), 1);
        else
            QCOMPARE(rig.channel->log.count("leave"), 1);
    }

    // Mute, camera and switch on each back-end, with and without video; a refusal puts the flag back.
    void toggles_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("failing");
        // How many cameras the room fake offers. It matters to the switch on the room, where one
        // camera leaves nothing to change to.
        QTest::addColumn<int>("devices");
        QTest::addColumn<QString>("method"); // the back-end call the toggle makes last; empty: none
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("cameraOn");
        QTest::addColumn<bool>("front");
        // Whether changed has to be emitted at all; how often is not checked.
        QTest::addColumn<bool>("notified");

        const QString none;
        // clang-format off
        QTest::newRow("room mute") << "room" << false << "mute" << none << 2
            << "setMicrophoneEnabled" << QVariantList{false} << true << false << true << true;
        // The microphone call was made with false and refused, so muted is false again afterwards.
        // A notification is still expected, although the flag ends where it began.
        QTest::newRow("room mute refused") << "room" << false << "mute" << "setMicrophoneEnabled" << 2
            << "setMicrophoneEnabled" << QVariantList{false} << false << false << true << true;
        // Without video the camera toggle has no effect whatever: no back-end call, no changed
        // flag and no notification. The switch rows for voice calls expect the same.
        QTest::newRow("room camera, voice call") << "room" << false << "camera" << none << 2
            << none << QVariantList{} << false << false << true << false;
        QTest::newRow("room switch, voice call") << "room" << false << "switch" << none << 2
            << none << QVariantList{} << false << false << true << false;
        QTest::newRow("room camera off") << "room" << true << "camera" << none << 2
            << "setCameraEnabled" << QVariantList{false} << false << false << true << true;
        QTest::newRow("room camera refused") << "room" << true << "camera" << "setCameraEnabled" << 2
            << "setCameraEnabled" << QVariantList{false} << false << true << true << true;
        // The track starts on the front camera, so the first switch asks for camera-back and
        // frontCamera turns false.
        QTest::newRow("room switch") << "room" << true << "switch" << none << 2
            << "switchDevice" << QVariantList{"camera-back"} << false << true << false << true;
        // With one camera the session goes no further than listing the devices, so that is the
        // last call recorded.
        QTest::newRow("room switch, one camera") << "room" << true << "switch" << none << 1
            << "videoInputDevices" << QVariantList{} << false << true << false << true;
        QTest::newRow("room switch refused") << "room" << true << "switch" << "switchDevice" << 2
            << "switchDevice" << QVariantList{"camera-back"} << false << true << true << true;
        // This engine is told whether the audio is muted, while the room is told whether the
        // microphone is on; the same toggle therefore sends true here and false there.
        QTest::newRow("trtc mute") << "trtc" << false << "mute" << none << 2
            << "muteLocalAudio" << QVariantList{true} << true << false << true << true;
        QTest::newRow("trtc mute refused") << "trtc" << false << "mute" << "muteLocalAudio" << 2
            << "muteLocalAudio" << QVariantList{true} << false << false << true << true;
        QTest::newRow("trtc camera, voice call") << "trtc" << false << "camera" << none << 2
            << none << QVariantList{} << false << false << true << false;
        QTest::newRow("trtc camera off") << "trtc" << true << "camera" << none << 2
            << "stopLocalPreview" << QVariantList{} << false << false << true << true;
        // The switch starts the preview again with false for the front camera. 5 is the view that
        // toggles attaches before it clears the log.
        QTest::newRow("trtc switch") << "trtc" << true << "switch" << none << 2
            << "startLocalPreview" << QVariantList{false, 5} << false << true << false << true;
        QTest::newRow("trtc switch refused") << "trtc" << true << "switch" << "startLocalPreview" << 2
            << "startLocalPreview" << QVariantList{false, 5} << false << true << true << true;
        QTest::newRow("bridge mute") << "bridge" << false << "mute" << none << 2
            << "setMuted" << QVariantList{QVariantMap{{"muted", true}}} << true << false << true << true;
        QTest::newRow("bridge mute refused") << "bridge" << false << "mute" << "setMuted" << 2
            << "setMuted" << QVariantList{QVariantMap{{"muted", true}}} << false << false << true << true;
        QTest::newRow("bridge switch, voice call") << "bridge" << false << "switch" << none << 2
            << none << QVariantList{} << false << false << true << false;
        QTest::newRow("bridge camera off") << "bridge" << true << "camera" << none << 2
            << "setCamera" << QVariantList{QVariantMap{{"on", false}}} << false << false << true << true;
        QTest::newRow("bridge camera refused") << "bridge" << true << "camera" << "setCamera" << 2
            << "setCamera" << QVariantList{QVariantMap{{"on", false}}} << false << true << true << true;
        // switchCamera carries no data, which the fake records as one invalid QVariant and not as
        // an empty list.
        QTest::newRow("bridge switch") << "bridge" << true << "switch" << none << 2
            << "switchCamera" << QVariantList{QVariant()} << false << true << false << true;
        QTest::newRow("bridge switch refused") << "bridge" << true << "switch" << "switchCamera" << 2
            << "switchCamera" << QVariantList{QVariant()} << false << true << true << true;
        QTest::newRow("no call: mute is the flag alone") << none << false << "mute" << none << 2
            << none << QVariantList{} << true << false << true << true;
        // clang-format on
    }

    void toggles()
    {
        QFETCH(QString, backend);
        QFETCH(bool, video);
        QFETCH(QString, op);
        QFETCH(QString, failing);
        QFETCH(int, devices);
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(bool, muted);
        QFETCH(bool, cameraOn);
        QFETCH(bool, front);
        QFETCH(bool, notified);

        Rig rig;
        // mid(0, 1) leaves one camera, mid(0, 2) the first two.
        rig.rooms->devices = rig.rooms->devices.mid(0, devices);
        if (!backend.isEmpty()) {
            QVERIFY(rig.connect(backend, video));
            if (backend == "trtc" && video) {
                // The preview starts some time after the attach, hence the wait below. Without it,
                // that startLocalPreview could land in the cleared log and pass for a call made by
                // the toggle.
                rig.session->attachLocalTrtcView(5);
                QTRY_COMPARE(rig.engine->previewView, std::optional(5));
            }
        }
        // With no call there is no back-end to read; the room's log is used and has to stay empty.
        FakeMediaLog &log = rig.log(backend.isEmpty() ? "room" : backend);
        // Drops the calls made by the join, so that the log holds just what the toggle does.
        log.clear();
        // Set after the join because the join uses some of the same calls: a refused
        // setMicrophoneEnabled would already fail the connect.
        if (!failing.isEmpty())
            log.failOn(failing);

        QSignalSpy changes(rig.session.get(), &CallMediaSession::changed);
        // Mute and camera are flipped from their present state, so the camera toggle asks for off
        // in a video call and for on in a voice call.
        const auto out = awaitTask(op == "mute" ? rig.session->setMuted(!rig.session->muted())
                : op == "camera"                ? rig.session->setCameraEnabled(!rig.session->cameraOn())
                                                : rig.session->switchCamera());
        QVERIFY2(out.succeeded(), "a toggle must never fail out of an operation that has no result");
        if (method.isEmpty()) {
            QCOMPARE(log.methods(), QStringList());
        } else {
            // Only the last call is fixed, since a toggle may need others first, such as looking
            // up the devices before switchDevice.
            QCOMPARE(log.methods().constLast(), method);
            QCOMPARE(log.last(method).args, args);
        }
        // A last call of videoInputDevices does not rule out an earlier switchDevice, so that is
        // checked separately.
        if (op == "switch" && devices < 2)
            QCOMPARE(log.count("switchDevice"), 0);
        QCOMPARE(rig.session->muted(), muted);
        QCOMPARE(rig.session->cameraOn(), cameraOn);
        QCOMPARE(rig.session->frontCamera(), front);
        QCOMPARE(changes.count() > 0, notified);
    }

    // A toggle made while the join still waits is what the joined back-end ends up with.
    void togglesDuringJoinAreHonoured_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("held");
        QTest::newRow("room") << "room"
                              << "connect";
        QTest::newRow("trtc") << "trtc"
                              << "enterRoom";
        QTest::newRow("bridge") << "bridge"
                                << "join";
    }

    void togglesDuringJoinAreHonoured()
    {
        QFETCH(QString, backend);
        QFETCH(QString, held);

        Rig rig;
        rig.log(backend).hold(held);
        const auto join = start(rig.session->connect(credentialsFor(backend), true));
        // The toggles must fall between the start and the end of the join, so wait until it really
        // stands at the held step.
        QTRY_COMPARE(rig.log(backend).waiting(held), 1);
        // Both toggles have to finish while the join is pending. If they waited for it, awaitTask
        // would not return, because the release comes further down.
        QVERIFY(awaitTask(rig.session->setMuted(true)).succeeded());
        QVERIFY(awaitTask(rig.session->setCameraEnabled(false)).succeeded());
        rig.log(backend).release(held);
        QTRY_VERIFY(join->finished);
        QVERIFY2(join->succeeded(), qPrintable(join->errorText()));

        QCOMPARE(rig.session->muted(), true);
        QCOMPARE(rig.session->cameraOn(), false);
        if (backend == "room") {
            // The call was started unmuted and with video, so the fake's final state shows that
            // the toggles won over the starting values.
            QCOMPARE(rig.rooms->lastRoom()->local->micOn, false);
            QCOMPARE(rig.rooms->lastRoom()->local->cameraOn, false);
        } else if (backend == "trtc") {
            QCOMPARE(rig.engine->audioMuted, true);
            QCOMPARE(rig.engine->videoMuted, true);
        } else {
            // join was already sent with video true before the toggles came, so the bridge has to
            // be corrected afterwards by calls of its own.
            QCOMPARE(rig.channel->log.last("setMuted").args, (QVariantList{QVariantMap{{"muted", true}}}));
            QCOMPARE(rig.channel->log.last("setCamera").args, (QVariantList{QVariantMap{{"on", false}}}));
        }
    }

    void remoteViewBoundInEitherOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("video, then view") << "event-view";
        QTest::newRow("view, then video") << "view-event";
        QTest::newRow("both while entering") << "entering";
    }

    void remoteViewBoundInEitherOrder()
    {
        QFETCH(QString, order);

        Rig rig;
        if (order == "entering") {
            rig.engine->log.hold("enterRoom");
            const auto join = start(rig.session->connect(credentialsFor("trtc"), true));
            QTRY_COMPARE(rig.engine->log.waiting("enterRoom"), 1);
            rig.engine->raiseVideoAvailable("2002", true);
            rig.session->attachRemoteTrtcView(9);
            // The user and the view are both known by now, but the room is not entered yet. The
            // session has to remember the pair and start the view after the entry.
            QCOMPARE(rig.engine->log.count("startRemoteView"), 0);
            rig.engine->log.release("enterRoom");
            QTRY_VERIFY(join->succeeded());
        } else {
            QVERIFY(rig.connect("trtc", true));
            if (order == "event-view") {
                rig.engine->raiseVideoAvailable("2002", true);
                rig.session->attachRemoteTrtcView(9);
            } else {
                rig.session->attachRemoteTrtcView(9);
                rig.engine->raiseVideoAvailable("2002", true);
            }
        }
        // The view may start only after a further turn of the event loop, so poll for it.
        QTRY_COMPARE(rig.engine->remoteViews.value("2002"), 9);
        // The event and the attach can each complete the pair, yet only one of them may start the
        // view.
        QCOMPARE(rig.engine->log.count("startRemoteView"), 1);
        QCOMPARE(
            rig.engine->log.last("startRemoteView").args, (QVariantList{"2002", int(TrtcStream::big), 9}));
        QCOMPARE(rig.session->trtcRemoteUserId(), std::optional<QString>("2002"));
    }

    void remoteUserFollowsAvailability()
    {
        Rig rig;
        QVERIFY(rig.connect("trtc", true));
        QSignalSpy changes(rig.session.get(), &CallMediaSession::changed);
        rig.engine->raiseVideoAvailable("2002", true);
        // User 3003 was never shown, so losing that video must not clear 2002. Only the withdrawal
        // by 2002 itself, further down, does so.
        rig.engine->raiseVideoAvailable("3003", false);
        QCOMPARE(rig.session->trtcRemoteUserId(), std::optional<QString>("2002"));
        rig.engine->raiseVideoAvailable("2002", false);
        QCOMPARE(rig.session->trtcRemoteUserId(), std::nullopt);
        // All three events notify, including the one about 3003 that leaves the remote user as it
        // was.
        QCOMPARE(changes.count(), 3);

        // A room that has been left says nothing more about anyone's video.
        QVERIFY(awaitTask(rig.session->disconnect()).succeeded());
        QVERIFY(rig.engine->listeners.isEmpty());
    }

    void localViewPreviewedOnceKnown_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("whileEntering");
        QTest::addColumn<bool>("previewed");
        QTest::newRow("video call, view after the entry") << true << false << true;
        QTest::newRow("video call, view during the entry") << true << true << true;
        QTest::newRow("voice call") << false << false << false;
    }

    void localViewPreviewedOnceKnown()
    {
        QFETCH(bool, video);
        QFETCH(bool, whileEntering);
        QFETCH(bool, previewed);

        Rig rig;
        if (whileEntering) {
            rig.engine->log.hold("enterRoom");
            const auto join = start(rig.session->connect(credentialsFor("trtc"), video));
            QTRY_COMPARE(rig.engine->log.waiting("enterRoom"), 1);
            rig.session->attachLocalTrtcView(4);
            rig.engine->log.release("enterRoom");
            QTRY_VERIFY(join->succeeded());
        } else {
            QVERIFY(rig.connect("trtc", video));
            rig.session->attachLocalTrtcView(4);
        }
        // The view id is kept in a voice call too, although no preview follows from it.
        QCOMPARE(rig.session->trtcLocalViewId(), std::optional(4));
        if (previewed)
            QTRY_COMPARE(rig.engine->log.last("startLocalPreview").args, (QVariantList{true, 4}));
        // One more turn of the event loop lets an unwanted or second preview show up before the
        // calls are counted.
        QTest::qWait(0);
        QCOMPARE(rig.engine->log.count("startLocalPreview"), previewed ? 1 : 0);
    }

    void tileEvents_data()
    {
        QTest::addColumn<QVariant>("event");
        QTest::addColumn<bool>("remote");
        QTest::newRow("remote true") << QVariant(QVariantMap{{"local", true}, {"remote", true}}) << true;
        QTest::newRow("remote false") << QVariant(QVariantMap{{"local", true}, {"remote", false}}) << false;
        // The value must be a real boolean. QVariant::toBool would turn both the text "true" and
        // the number 1 into true, but these rows expect false.
        QTest::newRow("remote as text") << QVariant(QVariantMap{{"remote", "true"}}) << false;
        QTest::newRow("remote as number") << QVariant(QVariantMap{{"remote", 1}}) << false;
        QTest::newRow("no remote key") << QVariant(QVariantMap{{"local", true}}) << false;
        // An event that is not a map is ignored and leaves the flag alone. It is true here because
        // tileEvents sets it to true beforehand.
        QTest::newRow("not a map") << QVariant(QVariantList{true, false}) << true;
        QTest::newRow("text") << QVariant("remote") << true;
        QTest::newRow("nothing") << QVariant() << true;
    }

    void tileEvents()
    {
        QFETCH(QVariant, event);
        QFETCH(bool, remote);

        Rig rig;
        QVERIFY(rig.connect("bridge", true));
        // Starting from true makes the difference visible between an event that clears the flag
        // and one that is ignored.
        rig.channel->raiseEvent(QVariantMap{{"remote", true}});
        QCOMPARE(rig.session->amazonRemoteVideo(), true);
        rig.channel->raiseEvent(event);
        QCOMPARE(rig.session->amazonRemoteVideo(), remote);

        QVERIFY(awaitTask(rig.session->disconnect()).succeeded());
        // Created after the disconnect, whose own notifications would otherwise be counted as an
        // answer to the late event.
        QSignalSpy changes(rig.session.get(), &CallMediaSession::changed);
        rig.channel->raiseEvent(QVariantMap{{"remote", true}});
        QCOMPARE(rig.session->amazonRemoteVideo(), false);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(rig.channel->activeSubscriptions(), 0);
    }

    void roomEvents_data()
    {
        QTest::addColumn<int>("event");
        // Stored as int and cast back in roomEvents, so the enum needs no metatype of its own.
        QTest::addColumn<bool>("redraws");
        const QList<std::pair<const char *, MediaRoomEvent>> redrawing{
            {"track subscribed", MediaRoomEvent::trackSubscribed},
            {"track unsubscribed", MediaRoomEvent::trackUnsubscribed},
            {"track muted", MediaRoomEvent::trackMuted},
            {"track unmuted", MediaRoomEvent::trackUnmuted},
            {"participant connected", MediaRoomEvent::participantConnected},
            {"participant disconnected", MediaRoomEvent::participantDisconnected},
            {"local track published", MediaRoomEvent::localTrackPublished},
            {"local track unpublished", MediaRoomEvent::localTrackUnpublished},
        };
        for (const auto &[name, e] : redrawing)
            QTest::newRow(name) << int(e) << true;
        // Neither event alters which tracks or participants there are, so no notification is due.
        QTest::newRow("active speakers") << int(MediaRoomEvent::activeSpeakersChanged) << false;
        QTest::newRow("connection quality") << int(MediaRoomEvent::connectionQualityChanged) << false;
    }

    void roomEvents()
    {
        QFETCH(int, event);
        QFETCH(bool, redraws);
        Rig rig;
        QVERIFY(rig.connect("room", true));
        QSignalSpy changes(rig.session.get(), &CallMediaSession::changed);
        rig.rooms->lastRoom()->raise(MediaRoomEvent(event));
        // Exactly one notification for an event that needs a redraw; a second one would mean
        // drawing twice for nothing.
        QCOMPARE(changes.count(), redraws ? 1 : 0);
    }

    void videoTracks()
    {
        Rig rig;
        // Asking before a call is allowed and gives null.
        QCOMPARE(rig.session->localVideoTrack(), nullptr);
        QVERIFY(rig.connect("room", true));
        const auto room = rig.rooms->lastRoom();
        QVERIFY(rig.session->localVideoTrack());
        QCOMPARE(rig.session->localVideoTrack()->id(), QString("local-camera"));
        QCOMPARE(rig.session->remoteVideoTrack(), nullptr);

        // Remote participants in order, each one's publications in order: the first real video wins.
        room->addRemote("a")->publications = {VideoPublication{nullptr}};
        room->addRemote("b")->publications
            = {VideoPublication{std::make_shared<FakeVideoTrack>("b-audio", MediaTrackKind::audio)},
                VideoPublication{std::make_shared<FakeVideoTrack>("b-video")}};
        room->addRemote("c")->publications = {VideoPublication{std::make_shared<FakeVideoTrack>("c-video")}};
        // Traced through: a has a publication without a track, the first one of b is audio, so the
        // search stops at b-video and never gets to c.
        QCOMPARE(rig.session->remoteVideoTrack()->id(), QString("b-video"));

        // Only the first local publication counts.
        room->local->publications.prepend(VideoPublication{nullptr});
        // The camera track is still published, but now second. The empty first entry decides, so
        // the result is null.
        QCOMPARE(rig.session->localVideoTrack(), nullptr);
    }

    // Each switch goes to the camera the track is not on, so a second one comes back to the first.
    void switchingTwiceComesBack()
    {
        Rig rig;
        QVERIFY(rig.connect("room", true));
        // The call starts on the front camera, so the first switch goes to the back and the second
        // returns to the front.
        for (const char *device : {"camera-back", "camera-front"}) {
            QVERIFY(awaitTask(rig.session->switchCamera()).succeeded());
            QCOMPARE(rig.rooms->log.last("switchDevice").args, QVariantList{device});
        }
        QCOMPARE(rig.rooms->log.count("switchDevice"), 2);
        QCOMPARE(rig.session->frontCamera(), true);
    }

    // The chosen camera side outlives a hang-up and applies to the next call, while mute and the
    // attached view belong to one call and are reset.
    void disconnectKeepsFrontCamera()
    {
        Rig rig;
        QVERIFY(rig.connect("trtc", true));
        rig.session->attachLocalTrtcView(3);
        QTRY_COMPARE(rig.engine->previewView, std::optional(3));
        QVERIFY(awaitTask(rig.session->setMuted(true)).succeeded());
        QVERIFY(awaitTask(rig.session->switchCamera()).succeeded());
        QCOMPARE(rig.session->frontCamera(), false);

        QVERIFY(awaitTask(rig.session->disconnect()).succeeded());
        QCOMPARE(rig.session->frontCamera(), false);
        QCOMPARE(rig.session->muted(), false);
        QCOMPARE(rig.session->trtcLocalViewId(), std::nullopt);

        QVERIFY(rig.connect("trtc", true));
        // View 3 was forgotten at the hang-up, so the new call has no preview until another view
        // is attached. The false comes from the switch made in the previous call.
        rig.session->attachLocalTrtcView(4);
        QTRY_COMPARE(rig.engine->log.last("startLocalPreview").args, (QVariantList{false, 4}));
    }

    // A join that starts while an earlier disconnect is still leaving the bridge waits for it: the late
    // "leave" would otherwise end the new meeting.
    void joinWaitsForEarlierRelease()
    {
        Rig rig;
        QVERIFY(rig.connect("bridge", false));
        rig.channel->log.hold("leave");
        // Started without waiting, because the held leave keeps the disconnect from finishing.
        const auto hangUp = start(rig.session->disconnect());
        QTRY_COMPARE(rig.channel->log.waiting("leave"), 1);
        // The leave already waiting stays held; the one from the disconnect at the end of this
        // test has to pass.
        rig.channel->log.stopHolding("leave");

        const auto next = start(rig.session->connect(credentialsFor("bridge"), true));
        // Gives the new connect a turn of the event loop, in which it would reach join if it did
        // not wait.
        QTest::qWait(0);
        // The one join counted here is that of the first call.
        QCOMPARE(rig.channel->log.count("join"), 1);
        rig.channel->log.release("leave");
        QTRY_VERIFY(hangUp->finished);
        QTRY_VERIFY(next->finished);
        QVERIFY2(next->succeeded(), qPrintable(next->errorText()));
        QCOMPARE(rig.channel->log.count("join"), 2);
        QVERIFY(rig.channel->joined);
        QVERIFY(rig.session->amazonJoined());
        QCOMPARE(rig.session->hasVideo(), true);
        // The event arrives, so the late release has not taken away the new call's subscription.
        rig.channel->raiseEvent(QVariantMap{{"remote", true}});
        QCOMPARE(rig.session->amazonRemoteVideo(), true);
        QVERIFY(awaitTask(rig.session->disconnect()).succeeded());
    }

    void destroyedSessionLetsGo()
    {
        Rig rig;
        QVERIFY(rig.connect("room", true));
        // No disconnect is made first: destroying the session has to release the room by itself.
        // That may take further turns of the event loop, hence the polling below.
        rig.session.reset();
        QTRY_VERIFY(!rig.live("room"));
    }
};

// A QCoreApplication is enough, since views are plain numbers here and nothing is drawn. The
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstCallMediaSession)
#include "tst_call_media_session.moc"
