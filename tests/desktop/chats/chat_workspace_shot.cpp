// chat_workspace_shot <out.png> [--dark] [--open <title>] [--query <text>] [--search]
// Renders the conversations workspace signed in as the demo account of the devserver's seed, for
// looking at it while building it. Run under a virtual display (scripts/screenshot does the same for
// plain QML files): xvfb-run -a env QT_QPA_PLATFORM=xcb build/tests/desktop/chats/chat_workspace_shot a.png
#include "desktop/chats/chat_workspace_page.h"
#include "support/shot_session.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    ShotSession::addOptions(parser);
    parser.addOption({QStringLiteral("open"), QStringLiteral("Open the conversation with this title."),
        QStringLiteral("title")});
    parser.addOption({QStringLiteral("query"), QStringLiteral("List filter text."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("search"), QStringLiteral("Open the message search dialog.")});
    ShotSession shot(parser);
    if (!shot.signIn())
        return 1;
    if (parser.isSet(QStringLiteral("query")))
        shot.im().setChatSearchQuery(parser.value(QStringLiteral("query")));
    if (!shot.open({.body = kChatWorkspacePage, .name = QStringLiteral("ChatWorkspaceShot.qml")}))
        return 1;
    if (parser.isSet(QStringLiteral("open"))) {
        shot.root()->property("nav").value<QObject *>()->setProperty(
            "openChatId", shot.chatTitled(parser.value(QStringLiteral("open"))));
    }
    if (parser.isSet(QStringLiteral("search"))) {
        QObject *workspace = shot.root()->findChild<QObject *>(QStringLiteral("chatWorkspace"));
        shot.after(300, [workspace] { QMetaObject::invokeMethod(workspace, "_searchMessages"); });
    }
    return shot.grabAfter(1500);
}
