// account_section_shot <out.png> [--dark] [--page <Name>]
// Renders the account section signed in as the demo account of the devserver's seed, optionally with
// one of its pages open in the hosted panel, for looking at it while building it. Run under a virtual
// display: xvfb-run -a env QT_QPA_PLATFORM=xcb build/tests/desktop/account/account_section_shot a.png
// TAVRO_SHOT_WAIT (ms) moves the grab from its 2000 ms, for pages that load slowly.
#include "support/shot_session.h"

#include <QGuiApplication>

namespace {
const QByteArray kPage = R"QML(
    AccountWorkspace { objectName: "shotWorkspace"; anchors.fill: parent }
    DialogHost { anchors.fill: parent }
)QML";
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    ShotSession::addOptions(parser);
    parser.addOption({QStringLiteral("page"), QStringLiteral("Open this page in the panel."), QStringLiteral("name")});
    ShotSession shot(parser);
    if (!shot.signIn()
        || !shot.open({.body = kPage, .name = QStringLiteral("AccountSectionShot.qml"), .size = {1124, 900}}))
        return 1;
    if (parser.isSet(QStringLiteral("page"))) {
        QObject *workspace = shot.root()->findChild<QObject *>(QStringLiteral("shotWorkspace"));
        const QString page = parser.value(QStringLiteral("page"));
        shot.after(300, [workspace, page] {
            QVariant panel;
            QMetaObject::invokeMethod(workspace, "openPage", Q_RETURN_ARG(QVariant, panel), Q_ARG(QVariant, page));
            if (panel.value<QObject *>() == nullptr)
                qWarning().noquote() << "no page named" << page;
        });
    }
    const int wait = qEnvironmentVariableIntValue("TAVRO_SHOT_WAIT");
    return shot.grabAfter(wait > 0 ? wait : 2000);
}
