// Two clients on the stateful backend while one of them keeps losing its socket in every way a real
// network does: close frames, resets without a word, reconnects the server turns away, and a computer
// that sleeps while its connection dies silently. Nothing may be lost or shown twice, and the unread
// counts must end where the server has them, with the conversation open and without.
#include "mobile/models/clock.h"
#include "mobile/providers/im_provider.h"
#include "mobile/screens/chat/conversation_view_model.h"
#include "support/backend_session.h"
#include "support/provider_probe.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The sanitizer build runs every kind of drop on a smaller scale: it looks for memory faults on these
// paths, and each round trip costs it twenty times as much.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
constexpr int kMessages = 300;
constexpr int kDrops = 100;
#else
constexpr int kMessages = 90;
constexpr int kDrops = 30;
#endif
constexpr int kSleeps = 4;

enum class Drop { closeFrame, reset, refusedReconnects, sleep };

// Mostly the three kinds in turn, with a few sleeps of the computer among them.
Drop dropKind(int n)
{
    constexpr int every = kDrops / kSleeps;
    if (n % every == every - 1)
        return Drop::sleep;
    switch (n % 3) {
    case 0:
        return Drop::closeFrame;
    case 1:
        return Drop::reset;
    default:
        return Drop::refusedReconnects;
    }
}

// Runs the event loop until `done` holds. QTest's waits pause between turns, which costs tens of
// milliseconds a round trip; this test makes thousands of them.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 5s)
{
    QElapsedTimer clock;
    clock.start();
    // Something must wake the loop even when nothing else is due.
    QTimer heartbeat;
    heartbeat.start(5ms);
    while (!done()) {
        if (clock.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The provider's operations answer with their result and never throw.
template <typename T> T finish(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
inline void finish(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

QStringList idsOf(const QList<Message> &list)
{
    QStringList out;
    for (const Message &m : list)
        out.append(m.id);
    return out;
}

} // namespace

class TstUnreliableLink : public QObject, BackendSession {
    Q_OBJECT

    std::unique_ptr<ImProvider> _alice;
    std::unique_ptr<ImProvider> _bob;
    QString _aliceId, _bobId, _chat;

    static bool signIn(ImProvider &im, const QString &username)
    {
        return finish(im.login(username, QStringLiteral("123456"))) == std::nullopt
            && spinUntil([&im] { return im.socketUp(); });
    }

    int serverUnread(const QString &userId) const
    {
        return backend->conversationJson(_chat, userId).value(QStringLiteral("unread_count")).toInt();
    }

    int localUnread(const ImProvider &im) const
    {
        const std::optional<Chat> chat = im.chatById(_chat);
        return chat ? chat->unreadCount : -1;
    }

    // Bob is back: one accepted socket on the server other than the dropped one, and up on his side.
    bool bobIsBack(int dropped) const
    {
        const QList<int> sockets = backend->socketsOf(_bobId);
        return _bob->socketUp() && sockets.size() == 1 && sockets.first() != dropped;
    }

private slots:
    void init()
    {
        ImProvider::syncInterval = 20ms;
        ImProvider::reconnectDelay = 5ms;
        ConversationViewModel::pollInterval = 25ms;
        QVERIFY(startBackend());
        _aliceId
            = backend->addUser({.nickname = QStringLiteral("Alice"), .username = QStringLiteral("alice")});
        _bobId = backend->addUser({.nickname = QStringLiteral("Bob"), .username = QStringLiteral("bob")});
        backend->makeFriends(_aliceId, _bobId);
        _chat = backend->createPrivateChat(_aliceId, _bobId);
    }
    void cleanup()
    {
        _alice.reset();
        _bob.reset();
        stopBackend();
        ImProvider::syncInterval = 4000ms;
        ImProvider::reconnectDelay = 2000ms;
        ConversationViewModel::pollInterval = 3000ms;
    }

    void nothingLostNorDoubledAcrossDrops_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("conversation open") << true;
        QTest::newRow("conversation closed") << false;
    }
    void nothingLostNorDoubledAcrossDrops()
    {
        QFETCH(bool, open);
        // The wall clock moves only when the test says: a little per message, so that every message has
        // its own time, and far ahead when the computer sleeps.
        QDateTime now = QDateTime::currentDateTimeUtc();
        ScopedClock clock(now);
        _alice = std::make_unique<ImProvider>();
        _bob = std::make_unique<ImProvider>();
        QVERIFY(signIn(*_alice, QStringLiteral("alice")));
        QVERIFY(signIn(*_bob, QStringLiteral("bob")));
        QVERIFY(spinUntil([this] { return _bob->chatById(_chat).has_value(); }));

        std::unique_ptr<ConversationViewModel> view;
        if (open) {
            view = std::make_unique<ConversationViewModel>(_bob.get(), _chat);
            view->start();
        }
        QTest::qWait(50);

        int sent = 0;
        const auto send = [&] {
            now = now.addMSecs(10);
            Clock::setNow(now);
            QCOMPARE(
                finish(_alice->sendMessage(_chat, QStringLiteral("第 %1 条").arg(sent + 1))), std::nullopt);
            ++sent;
        };
        for (int drop = 0; drop < kDrops; ++drop) {
            const QList<int> sockets = backend->socketsOf(_bobId);
            QCOMPARE(sockets.size(), 1);
            const int socket = sockets.first();
            const Drop kind = dropKind(drop);
            switch (kind) {
            case Drop::closeFrame:
                server->closeSocket(
                    socket, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("restart"));
                break;
            case Drop::reset:
                server->resetSocket(socket);
                break;
            case Drop::refusedReconnects:
                backend->refuseSockets(_bobId, 2);
                server->closeSocket(
                    socket, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("restart"));
                break;
            case Drop::sleep:
                server->silenceSocket(socket);
                break;
            }
            // Three messages go out while Bob is away; the last group fills the count to 300.
            const int group = drop == kDrops - 1 ? kMessages - sent : 3;
            for (int i = 0; i < group; ++i) {
                send();
                if (QTest::currentTestFailed())
                    return;
            }
            if (kind == Drop::sleep) {
                // Nothing told Bob: his socket still counts as up until a tick finds the clock late.
                QVERIFY(_bob->socketUp());
                now = now.addSecs(13);
                Clock::setNow(now);
            }
            QVERIFY2(spinUntil([&] { return bobIsBack(socket); }),
                qPrintable(QStringLiteral("drop %1").arg(drop)));
        }
        QCOMPARE(sent, kMessages);
        // The fetches and read reports that the last reconnect started settle; then the final list fetch.
        QTest::qWait(200);
        spinUntil([&] { return serverUnread(_bobId) == (open ? 0 : kMessages); });
        finish(_bob->refreshConversations());
        finish(_alice->refreshConversations());
        QCOMPARE(localUnread(*_bob), serverUnread(_bobId));
        QCOMPARE(localUnread(*_alice), serverUnread(_aliceId));
        // Open, everything was seen and reported read as it came; closed, nothing was.
        QCOMPARE(serverUnread(_bobId), open ? 0 : kMessages);
        QCOMPARE(serverUnread(_aliceId), 0);

        if (!open) {
            _bob->setViewingChat(_chat);
            finish(_bob->openChat(_chat));
            QCOMPARE(serverUnread(_bobId), 0);
            QCOMPARE(localUnread(*_bob), 0);
        }
        // Every message once, in the server's order, from the newest page back to the first.
        for (int page = 0; page < kMessages && !sessionOf(_bob).messages.historyAtStart.contains(_chat);
             ++page)
            finish(_bob->loadOlderMessages(_chat));
        QStringList expected;
        for (const FakeMessage &m : backend->conversation(_chat)->messages)
            expected.append(m.id);
        QCOMPARE(expected.size(), kMessages);
        QCOMPARE(idsOf(_bob->messagesForChat(_chat)), expected);
        view.reset();
    }
};

QTEST_MAIN(TstUnreliableLink)
#include "tst_unreliable_link.moc"
