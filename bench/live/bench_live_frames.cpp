// A typing frame, a presence frame and message frames for a conversation that is not on screen, while
// one thread view is open: 20 conversations of 10,000 messages each are in memory and a user is signed
// in, so message frames also reach the message cache. It times the whole turn (the frame applied, the
// cache written, then the coalesced notification delivered to the open view) and counts what the open
// view's message list did with it.
//   build/bench/live/bench_live_frames
#include "mobile/models/clock.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"
#include "support/temp_key_value_store.h"
#include "mobile/screens/chat/conversation_view_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kChats = 20;
constexpr int kMessages = 10000;
// An odd count lets median() return a turn that was really measured: with 21 turns it is the
// eleventh fastest.
constexpr int kRuns = 21;

// Pads the hexadecimal number with the letter c to 24 characters, so c = 0 gives 23 letters c and
// a 1. Ids stay distinct for the 20 conversations here, but the padding is itself a hex digit: c =
// 11 and c = 203 would give the same id.
QString chatId(int c)
{
    return QStringLiteral("%1").arg(c + 1, 24, 16, QLatin1Char('c'));
}

QString peerId(int c)
{
    return QString::number(100 + c);
}

// Builds message n of conversation c the same way for the stored history and for live frames. The
// id is 4 decimal digits of c and 20 hex digits of n, so ids are unique and sort in sending order
// within a conversation.
Message makeMessage(int c, int n)
{
    static const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::LocalTime);
    Message m;
    m.id = QStringLiteral("%1%2").arg(c, 4, 10, QLatin1Char('0')).arg(n, 20, 16, QLatin1Char('0'));
    m.conversationId = chatId(c);
    // Every third message comes from user 1, who is the signed-in user set up in main, the others
    // from the peer.
    m.senderId = n % 3 == 0 ? QStringLiteral("1") : peerId(c);
    m.content = QStringLiteral("message %1").arg(n);
    // Times grow by 97 seconds a message, so a message numbered from kMessages upwards is later
    // than the whole stored history.
    m.createdAt = base.addSecs(n * 97);
    return m;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; an even
// count would give the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Counts {
    qsizetype rowSignals = 0;
    qsizetype resets = 0;
};
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // An hour is far longer than the runs, so a typing state should end through a frame and not
    // through its expiry.
    ImProvider::typingExpiry = std::chrono::hours(1);
    // Declared before the provider, and therefore destroyed after it.
    TempKeyValueStore kv;
    ImProvider im;
    setCurrentUserId(QStringLiteral("1"));
    User me;
    me.id = QStringLiteral("1");
    me.nickname = QStringLiteral("我");
    sessionOf(im).signedInUser = me;
    for (int c = 0; c < kChats; ++c) {
        Chat chat;
        chat.id = chatId(c);
        chat.title = QStringLiteral("会话 %1").arg(c);
        chat.memberIds = {peerId(c)};
        sessionOf(im).chats.list.append(chat);
        User peer;
        peer.id = peerId(c);
        peer.nickname = QStringLiteral("好友 %1").arg(c);
        sessionOf(im).users.knownUsers.insert(peer.id, peer);
        QList<Message> history;
        history.reserve(kMessages);
        for (int n = 0; n < kMessages; ++n)
            history.append(makeMessage(c, n));
        sessionOf(im).messages.byChat.insert(chat.id, history);
    }
    // Handles what the setup has queued, so that it is not charged to the first measured turn.
    QCoreApplication::processEvents();

    ConversationViewModel vm(&im, chatId(0));
    MessageListModel *model = vm.messages();
    QCoreApplication::processEvents();

    // Runs one kind of frame kRuns times. The spies are new for each call, so the counts belong to
    // this case alone; they are totals over all the turns, while the time printed is the median of
    // one turn.
    const auto measure = [&](const char *what, const std::function<void(int)> &frame) {
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy viewChanged(&vm, &ConversationViewModel::viewChanged);
        const qint64 writesBefore = kv.store().writeCount();
        std::vector<double> times;
        for (int r = 0; r < kRuns; ++r) {
            QElapsedTimer t;
            t.start();
            frame(r);
            // Inside the timed part on purpose: the notification is delivered from the event loop,
            // and without this call only the frame's own handling would be timed.
            QCoreApplication::processEvents();
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("%-44s %8.3f ms per turn | open view: %lld row signals, %lld resets, %lld view"
                    " re-reads; %lld cache writes; over %d turns\n",
            what, median(times), qlonglong(inserted.size() + removed.size() + moved.size() + changed.size()),
            qlonglong(resets.size()), qlonglong(viewChanged.size()),
            qlonglong(kv.store().writeCount() - writesBefore), kRuns);
    };

    std::printf("%d conversations x %d messages, thread view open on the first\n", kChats, kMessages);
    // The flag alternates with r, so each turn reverses the state the turn before it set and no
    // frame repeats the last one.
    measure("typing frame for another conversation", [&](int r) {
        im._applyLiveTyping(chatId(5), peerId(5), r % 2 == 0);
    });
    measure("presence frame for another conversation", [&](int r) {
        im._applyPresence(peerId(7), r % 2 == 0);
    });
    measure("typing frame for the open conversation", [&](int r) {
        im._applyLiveTyping(chatId(0), peerId(0), r % 2 == 0);
    });
    const auto liveMessage = [](int c, int r, int frame) {
        // Each turn owns 8 numbers after the history: r = 2 and frame = 3 give message 10019. The
        // frame index must stay below 8, or its id would return in the next turn.
        Message m = makeMessage(c, kMessages + r * 8 + frame);
        return QJsonObject{
            {QStringLiteral("id"), m.id},
            {QStringLiteral("conversation_id"), m.conversationId},
            {QStringLiteral("sender_id"), peerId(c)},
            {QStringLiteral("content"), m.content},
            {QStringLiteral("created_at"), isotime::toUtcText(m.createdAt)},
        };
    };
    measure("message frame for another conversation", [&](int r) {
        im._applyLiveMessage(liveMessage(9, r, 0));
    });
    // All 8 frames are applied before the event loop runs once, so the figure covers a burst and
    // is not to be read as the cost of one frame.
    measure("8 message frames for another conversation", [&](int r) {
        for (int f = 0; f < 8; ++f)
            im._applyLiveMessage(liveMessage(11, r, f));
    });
    measure("message frame for the open conversation", [&](int r) {
        im._applyLiveMessage(liveMessage(0, r, 0));
    });
    return 0;
}
