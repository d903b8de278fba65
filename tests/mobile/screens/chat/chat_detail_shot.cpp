// chat_detail_shot <out-folder> [--dark] [--chat <title>] [--latency ms] [--from-card]
// Opens a conversation of the devserver's demo data as a full page in the desktop's panel, over a
// thread view (with --from-card as the desktop reaches a private one: the peer's profile card in the
// panel, then "发消息"), and walks through it: the group notice and its dialog, the emoji and attachment panels,
// the message menu, selection mode, the forward sheet and the delete question, each popup twice, and a
// resize; a PNG of each step goes into the folder. Run under a virtual display:
// xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb build/tests/mobile/screens/chat/chat_detail_shot /tmp/shots
#include "support/shot_session.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

namespace {
// Body of the shot window, handed to ShotSession::open, which sets threadChatId through its
// properties. main calls openPanel and openCard by name through QMetaObject, so renaming one here
// breaks the walk only at run time. DialogHost comes after ThreadView so that panels and popups
// lie over the thread.
const QByteArray kPage = R"QML(
    property string threadChatId: ""
    function openPanel(chatId) {
        return Dialogs.openMobilePage("qrc:/qt/qml/Tavro/Mobile/screens/chat/ChatDetailScreen.qml",
                                      { chatId: chatId }, null)
    }
    function openCard(userId) {
        return Dialogs.openMobilePage("qrc:/qt/qml/Tavro/Mobile/screens/profile/UserProfileCardScreen.qml",
                                      { userId: userId }, null)
    }
    ThreadView { anchors.fill: parent; chatId: window.threadChatId }
    DialogHost { }
)QML";

// Topmost first, so that the panel's and its popups' items win over the thread view's namesakes.
QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    // A hidden item ends the search of its whole subtree, so a null result means absent or not
    // visible, and a closed panel that is still built is not clicked by mistake.
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name)
        return from;
    // Depth first with the last child first. Only the order of the children counts here, z values
    // do not.
    const QList<QQuickItem *> children = from->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QQuickItem *hit = findItem(*it, name))
            return hit;
    }
    return nullptr;
}

// Appends every visible match to `out` in child order and also looks inside the matches. The
// return value is the first entry of `out`, so it is the first hit of this search only if the list
// was empty at the call.
QQuickItem *findPrefixed(QQuickItem *from, const QString &prefix, QList<QQuickItem *> &out)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName().startsWith(prefix))
        out.append(from);
    for (QQuickItem *child : from->childItems())
        findPrefixed(child, prefix, out);
    return out.isEmpty() ? nullptr : out.first();
}

// Looks every item up by name at the moment it is needed, so a page that rebuilds its items
// between two steps leaves no stale pointer here. It refers to the session and its window without
// owning them; both must outlive it.
class Walk {
public:
    explicit Walk(const ShotSession &shot)
        : _shot(shot)
        , _window(shot.window())
    {
    }
    QQuickItem *item(const QString &name) const { return findItem(_window->contentItem(), name); }
    // Scene coordinates of a QQuickWindow are the window coordinates that QTest's mouse functions
    // expect.
    QPoint centre(QQuickItem *target) const
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // A missing item gives a warning and false instead of ending the run, so one absent button
    // costs a few pictures and not all of them. The wait after the click leaves time for the popup
    // or panel it opens or closes.
    bool click(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        QQuickItem *target = item(name);
        if (!target) {
            qWarning().noquote() << "not shown:" << name;
            return false;
        }
        QTest::mouseClick(_window, button, Qt::NoModifier, centre(target));
        QTest::qWait(450);
        return true;
    }
    void key(Qt::Key k)
    {
        QTest::keyClick(_window, k);
        QTest::qWait(450);
    }
    // Numbers the files in the order they are taken, padded to two digits: the first shot of a
    // direct opening is 01-opening.png, while with the card it is 01-card.png followed by
    // 02-opening.png. Steps that are skipped take no number, so the numbers differ between
    // conversations.
    void shot(const QString &name)
    {
        QTest::qWait(350);
        _shot.grab(QDir(_shot.output()).filePath(QStringLiteral("%1-%2.png").arg(++_n, 2, 10, QLatin1Char('0')).arg(name)));
    }

private:
    const ShotSession &_shot;
    QQuickWindow *_window;
    int _n = 0;
};
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    ShotSession::addOptions(parser, QStringLiteral("folder for the PNGs"));
    parser.addOption({QStringLiteral("chat"), QStringLiteral("Title of the conversation to open."),
        QStringLiteral("title"), QStringLiteral("摄影爱好者")});
    parser.addOption({QStringLiteral("latency"), QStringLiteral("Delay of every server answer."),
        QStringLiteral("ms"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("from-card"), QStringLiteral("Open it from the peer's profile card.")});
    ShotSession shot(parser);
    QDir().mkpath(shot.output());
    if (!shot.signIn())
        return 1;
    // The conversations belong to the signed-in client, so the title can be looked up only after
    // signIn has succeeded.
    const QString chatId = shot.chatTitled(parser.value(QStringLiteral("chat")));
    if (chatId.isEmpty()) {
        qWarning().noquote() << "no conversation titled" << parser.value(QStringLiteral("chat"));
        return 1;
    }
    // The thread beneath shows the first conversation that is not the one to open, so that the two
    // can be told apart in the pictures. It stays empty when there is no other.
    QString beneath;
    for (const Chat &chat : shot.im().chats()) {
        if (chat.id != chatId) {
            beneath = chat.id;
            break;
        }
    }
    // Set after sign-in, so the delay slows the page's own loading and not the steps that lead to
    // it. Text that is not a number becomes 0, which means no delay.
    shot.server().latency = std::chrono::milliseconds(parser.value(QStringLiteral("latency")).toInt());

    if (!shot.open({.body = kPage,
            .name = QStringLiteral("ChatDetailShot.qml"),
            .properties = {{QStringLiteral("threadChatId"), beneath}}}))
        return 1;
    QQuickWindow *window = shot.window();
    QTest::qWait(800);

    Walk walk(shot);
    const std::optional<Chat> chat = shot.im().chatById(chatId);
    // The card needs a user id, taken from the first member. A conversation that is unknown or has
    // no members is opened directly even when the option is given.
    if (parser.isSet(QStringLiteral("from-card")) && chat && !chat->memberIds.isEmpty()) {
        QMetaObject::invokeMethod(shot.root(), "openCard", Q_ARG(QVariant, chat->memberIds.first()));
        QTest::qWait(800);
        walk.shot(QStringLiteral("card"));
        walk.click(QStringLiteral("cardAction_chat"));
    } else {
        QMetaObject::invokeMethod(shot.root(), "openPanel", Q_ARG(QVariant, chatId));
    }
    // A short wait first, to catch the page while it may still be loading, then a long one for the
    // settled page. With --latency the first picture is the interesting one.
    QTest::qWait(200);
    walk.shot(QStringLiteral("opening"));
    QTest::qWait(1500);
    walk.shot(QStringLiteral("open"));

    // The second round shows whether closing the popup left anything behind that spoils its next
    // opening. A conversation without a notice has no bar, so click returns false and neither
    // picture is taken.
    for (const char *round : {"first", "second"}) {
        if (walk.click(QStringLiteral("groupNoticeBar"))) {
            walk.shot(QStringLiteral("notice-dialog-%1").arg(QLatin1String(round)));
            walk.click(QStringLiteral("groupNoticeOk"));
        }
    }
    // The same button opens and closes the panel, so each round has to end with a second click, or
    // the next one would start with the panel open.
    for (const char *round : {"first", "second"}) {
        walk.click(QStringLiteral("emojiButton"));
        walk.shot(QStringLiteral("emoji-panel-%1").arg(QLatin1String(round)));
        walk.click(QStringLiteral("emojiButton"));
    }
    for (const char *round : {"first", "second"}) {
        walk.click(QStringLiteral("plusButton"));
        walk.shot(QStringLiteral("attachment-panel-%1").arg(QLatin1String(round)));
        walk.click(QStringLiteral("plusButton"));
    }
    walk.shot(QStringLiteral("panels-closed"));

    // The message menu, on the last bubble that is shown.
    QQuickItem *page = walk.item(QStringLiteral("chatDetailScreen"));
    // The bubbles the page's list shows, not those it keeps built beyond its edges.
    const auto bubbles = [page, &walk] {
        QList<QQuickItem *> all;
        findPrefixed(page, QStringLiteral("bubbleBox"), all);
        QQuickItem *list = findItem(page, QStringLiteral("messageList"));
        // Compared in scene coordinates by the bubble's centre, the point that is clicked later. A
        // bubble cut by the list's edge counts only if that point is still inside.
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QList<QQuickItem *> out;
        for (QQuickItem *box : all) {
            if (shown.contains(walk.centre(box)))
                out.append(box);
        }
        return out;
    };
    // Searches again on each call, because the list may have rebuilt its rows since the last
    // round.
    const auto lastBubble = [&bubbles] {
        const QList<QQuickItem *> boxes = bubbles();
        return boxes.isEmpty() ? nullptr : boxes.last();
    };
    for (const char *round : {"first", "second"}) {
        if (QQuickItem *box = lastBubble()) {
            QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, walk.centre(box));
            QTest::qWait(450);
            walk.shot(QStringLiteral("message-menu-%1").arg(QLatin1String(round)));
            walk.key(Qt::Key_Escape);
        }
    }
    // Enters selection mode through the menu, then clicks the first two visible bubbles; mid gives
    // fewer without failing when there are not that many.
    if (QQuickItem *box = lastBubble()) {
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, walk.centre(box));
        QTest::qWait(450);
        walk.click(QStringLiteral("menu_select"));
        for (QQuickItem *area : bubbles().mid(0, 2))
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, walk.centre(area));
        walk.shot(QStringLiteral("selection"));
        // Escape dismisses the forward sheet and the delete question without an answer, so nothing
        // is forwarded or deleted and the demo messages remain for the steps that follow.
        for (const char *round : {"first", "second"}) {
            walk.click(QStringLiteral("batch_forward"));
            walk.shot(QStringLiteral("forward-sheet-%1").arg(QLatin1String(round)));
            walk.key(Qt::Key_Escape);
        }
        for (const char *round : {"first", "second"}) {
            walk.click(QStringLiteral("batch_delete"));
            walk.shot(QStringLiteral("delete-question-%1").arg(QLatin1String(round)));
            walk.key(Qt::Key_Escape);
        }
        walk.shot(QStringLiteral("selection-after-popups"));
        walk.click(QStringLiteral("selectCancel"));
    }
    for (const char *round : {"first", "second"}) {
        walk.click(QStringLiteral("chatSearchButton"));
        walk.shot(QStringLiteral("search-%1").arg(QLatin1String(round)));
        walk.click(QStringLiteral("chatSearchClose"));
    }

    window->resize(820, 560);
    QTest::qWait(600);
    walk.shot(QStringLiteral("resized-small"));
    // The panel is opened at the small size, where it leaves the least room for the list, and
    // closed again so that the large picture shows the plain page.
    walk.click(QStringLiteral("emojiButton"));
    walk.shot(QStringLiteral("resized-small-emoji"));
    walk.click(QStringLiteral("emojiButton"));
    window->resize(1360, 880);
    QTest::qWait(600);
    walk.shot(QStringLiteral("resized-large"));

    // Success means that the walk reached its end, not that every step found its item; skipped
    // clicks show only as warnings.
    return 0;
}
