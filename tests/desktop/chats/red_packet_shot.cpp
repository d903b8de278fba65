// red_packet_shot <out.png> [--dark] [--sheet] [--packet <greeting>] [--open] [--again]
//                 [--send <yuan>] [--chat <title>] [--slow <ms>] [--size <w>x<h>] [--grab <ms>]
// Renders a conversation of the devserver's demo seed (the hiking group unless --chat names another)
// with the red packet send sheet, or with the open dialog of the packet whose greeting is given, for
// looking at them while building them. --open taps "開"; --send types an amount into the sheet and
// sends it; --again closes the sheet or dialog and opens a new one before the grab; --slow makes the
// packet and wallet answers take that long and leaves a send unanswered; --grab sets when the window
// is grabbed. Run under a virtual display:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/tests/desktop/chats/red_packet_shot a.png --sheet
#include "desktop/chats/chat_workspace_page.h"
#include "support/fake_backend_wallet.h"
#include "support/shot_session.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

namespace {
QQuickItem *threadView(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("ThreadView")))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = threadView(child))
            return found;
    }
    return nullptr;
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    ShotSession::addOptions(parser);
    parser.addOption({QStringLiteral("sheet"), QStringLiteral("Open the send sheet.")});
    parser.addOption({QStringLiteral("packet"),
        QStringLiteral("Open the dialog of the packet with this greeting."), QStringLiteral("greeting")});
    parser.addOption({QStringLiteral("open"), QStringLiteral("Tap \"開\" in the dialog.")});
    parser.addOption({QStringLiteral("send"), QStringLiteral("Type this amount in the sheet and send."),
        QStringLiteral("yuan")});
    parser.addOption(
        {QStringLiteral("again"), QStringLiteral("Close it and open a new one before the grab.")});
    parser.addOption({QStringLiteral("chat"), QStringLiteral("The conversation to show."),
        QStringLiteral("title"), QStringLiteral("周末爬山小分队")});
    parser.addOption({QStringLiteral("slow"), QStringLiteral("Packet and wallet answers take this long."),
        QStringLiteral("ms")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH")});
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Grab after this long."), QStringLiteral("ms"),
        QStringLiteral("2300")});
    ShotSession shot(parser);
    if (!shot.signIn())
        return 1;
    ImProvider &im = shot.im();
    const QString group = shot.chatTitled(parser.value(QStringLiteral("chat")));

    // A slow server: the packet detail, the claim and the wallet take their time, and a send is never
    // answered, so the busy states can be seen.
    if (const int slow = parser.value(QStringLiteral("slow")).toInt(); slow > 0) {
        FakeServer &server = shot.server();
        const QString me = im.currentUser().id;
        const std::chrono::milliseconds wait(slow);
        FakeMoney *money = &shot.backend().money();
        for (const QString &id : money->redPacketsIn(group)) {
            const QString path = QStringLiteral("/api/v1/red-packets/") + id;
            server.on(QStringLiteral("GET"), path, [money, id, wait](const FakeRequest &) {
                return FakeReply::ok(money->redPacketJson(*money->redPacket(id))).after(wait);
            });
            server.on(QStringLiteral("POST"), path + QStringLiteral("/claim"),
                [money, id, me, wait](const FakeRequest &) {
                    const std::optional<double> amount = money->claimRedPacketAs(me, id);
                    QJsonObject detail = money->redPacketJson(*money->redPacket(id));
                    if (amount)
                        detail.insert(QStringLiteral("amount"), *amount);
                    return FakeReply::ok(detail).after(wait);
                });
        }
        server.on(
            QStringLiteral("GET"), QStringLiteral("/api/v1/wallet"), [money, me, wait](const FakeRequest &) {
                return FakeReply::ok(money->walletJson(me)).after(wait);
            });
        server.on(QStringLiteral("POST"),
            QStringLiteral("/api/v1/conversations/") + group + QStringLiteral("/red-packets"),
            FakeReply::noAnswer());
    }

    ShotSession::Window page{.body = kChatWorkspacePage, .name = QStringLiteral("RedPacketShot.qml")};
    if (const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
        size.size() == 2)
        page.size = QSize(size.at(0).toInt(), size.at(1).toInt());
    if (!shot.open(page))
        return 1;
    QQuickWindow *window = shot.window();
    shot.root()->property("nav").value<QObject *>()->setProperty("openChatId", group);

    const bool sheet = parser.isSet(QStringLiteral("sheet"));
    const QString greeting = parser.value(QStringLiteral("packet"));
    const bool tap = parser.isSet(QStringLiteral("open"));
    const bool again = parser.isSet(QStringLiteral("again"));
    const QString amount = parser.value(QStringLiteral("send"));
    // Opens the sheet or the dialog; returns it.
    const auto show = [&im, window, group, sheet, greeting]() -> QObject * {
        QQuickItem *view = threadView(window->contentItem());
        if (!view) {
            qWarning("no thread view");
            return nullptr;
        }
        QVariant shown;
        if (sheet) {
            QMetaObject::invokeMethod(view, "showSendRedPacketSheet", Q_RETURN_ARG(QVariant, shown));
            return shown.value<QObject *>();
        }
        for (const Message &m : im.messagesForChat(group)) {
            if (m.type == MessageType::redPacket && m.content == greeting) {
                QMetaObject::invokeMethod(
                    view, "showRedPacketDialog", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, m.id));
                return shown.value<QObject *>();
            }
        }
        qWarning("no such packet");
        return nullptr;
    };
    shot.after(900, [&shot, show, tap, again, amount] {
        QPointer<QObject> first = show();
        if (!amount.isEmpty() && first) {
            QTimer::singleShot(500, first, [first, amount] {
                QObject *field = first->property("amountField").value<QObject *>();
                field->setProperty("text", amount);
                QObject *count = first->property("countField").value<QObject *>();
                QObject *greeting = first->property("greetingField").value<QObject *>();
                QMetaObject::invokeMethod(first->property("model").value<QObject *>(), "send",
                    Q_ARG(QString, amount), Q_ARG(QString, count->property("text").toString()),
                    Q_ARG(QString, greeting->property("text").toString()));
            });
        }
        if (tap && first) {
            QTimer::singleShot(500, first, [first] {
                QObject *model = first->property("model").value<QObject *>();
                QMetaObject::invokeMethod(model, "open");
            });
        }
        if (again && first) {
            shot.after(tap ? 1100 : 500, [first, show] {
                if (first)
                    QMetaObject::invokeMethod(first, "close");
                QTimer::singleShot(400, show);
            });
        }
    });
    return shot.grabAfter(parser.value(QStringLiteral("grab")).toInt());
}
