// moments_workspace_shot <out.png> [--dark]
// Renders the moments section signed in as the demo account of the devserver's seed, for looking at it
// while building it. Run under a virtual display:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/tests/desktop/moments/moments_workspace_shot a.png
#include "support/shot_session.h"

#include <QGuiApplication>

namespace {
const QByteArray kPage = R"QML(
    MomentsWorkspace { anchors.fill: parent }
    DialogHost { }
)QML";
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    ShotSession::addOptions(parser);
    ShotSession shot(parser);
    if (!shot.signIn() || !shot.open({.body = kPage, .name = QStringLiteral("MomentsWorkspaceShot.qml")}))
        return 1;
    return shot.grabAfter(1500);
}
