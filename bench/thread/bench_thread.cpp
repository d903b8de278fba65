// Opening a conversation of many loaded messages and applying one new message to it: the time of the
// view-model's work and the model signals that one new message causes, for several history sizes.
//   build/bench/thread/bench_thread
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"
#include "mobile/screens/chat/conversation_view_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QString serverId(int n)
{
    return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
}

Message makeMessage(int n)
{
    static const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::LocalTime);
    Message m;
    m.id = serverId(n);
    m.conversationId = QStringLiteral("c1");
    m.senderId = n % 3 == 0 ? QStringLiteral("1") : QStringLiteral("2");
    m.content = QStringLiteral("message %1").arg(n);
    m.createdAt = base.addSecs(n * 97);
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool run(int size)
{
    ImProvider im;
    setCurrentUserId(QStringLiteral("1"));
    Chat c;
    c.id = QStringLiteral("c1");
    c.title = QStringLiteral("会话");
    c.memberIds = {QStringLiteral("2")};
    sessionOf(im).chats.list = {c};
    QList<Message> history;
    history.reserve(size);
    for (int n = 0; n < size; ++n)
        history.append(makeMessage(n));
    sessionOf(im).messages.byChat.insert(QStringLiteral("c1"), history);

    std::vector<double> opens;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        ConversationViewModel vm(&im, QStringLiteral("c1"));
        opens.push_back(t.nsecsElapsed() / 1e6);
    }

    ConversationViewModel vm(&im, QStringLiteral("c1"));
    MessageListModel *model = vm.messages();
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    std::vector<double> applies;
    std::vector<double> provider;
    int next = size;
    for (int r = 0; r < 21; ++r) {
        sessionOf(im).messages.byChat[QStringLiteral("c1")].append(makeMessage(next++));
        QElapsedTimer p;
        p.start();
        const QList<Message> copy = im.messagesForChat(QStringLiteral("c1"));
        provider.push_back(p.nsecsElapsed() / 1e6);
        // The notification a live message ends in, delivered as the event loop would: the one
        // coalesced `changedParts` that the view-models listen to, naming this conversation.
        im._notify(ChangeSet(ChangeSet::chats) | ChangeSet::messagesOf(QStringLiteral("c1")));
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendPostedEvents(&im, QEvent::MetaCall);
        applies.push_back(t.nsecsElapsed() / 1e6);
    }
    // A figure of a notification that nobody acted on would measure nothing.
    if (inserts.size() != 21) {
        std::fprintf(stderr, "%d messages: the view took %lld of 21 new messages\n", size, qlonglong(inserts.size()));
        return false;
    }
    std::printf(
        "%6d messages: open %7.2f ms | one new message %6.3f ms (of it the provider's list copy %6.3f ms)"
        " | per insert: %lld rowsInserted, %lld dataChanged, %lld resets\n",
        size, median(opens), median(applies), median(provider), qlonglong(inserts.size() / 21),
        qlonglong(changes.size() / 21), qlonglong(resets.size()));
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    for (int size : {1000, 10000, 50000}) {
        if (!run(size))
            return 1;
    }
    return 0;
}
