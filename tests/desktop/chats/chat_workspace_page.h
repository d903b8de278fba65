#pragma once

#include <QByteArray>

// The conversations workspace as the two chat screenshot tools show it (inside ShotSession's window),
// with a navigation object of DesktopNav's surface: `nav.openChatId` names the open conversation.
inline const QByteArray kChatWorkspacePage = R"QML(
    property alias nav: nav
    QtObject {
        id: nav
        property string openChatId: ""
        function showChat(id) { if (id) openChatId = id }
        function clearChatIf(id) { if (openChatId === id) openChatId = "" }
    }
    ChatWorkspace { anchors.fill: parent; nav: nav }
    DialogHost { }
)QML";
