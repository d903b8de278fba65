// moments_workspace_shot <out.png> [--dark]
// Renders the moments section signed in as the demo account of the devserver's seed, for looking at it
// while building it. Run under a virtual display:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/tests/desktop/moments/moments_workspace_shot a.png
#include "desktop/shell/qml_modules.h"
#include "mobile/core/io/session_store.h"
#include "mobile/core/theme/app_fonts.h"
#include "mobile/widgets/im_provider_qml.h"
#include "mobile/widgets/popup_teardown.h"
#include "support/fake_backend.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/temp_key_value_store.h"
#include "tools/devserver/demo_seed.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

namespace {
const QByteArray kWindow = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    id: window
    width: 1124
    height: 760
    visible: true
    property bool dark: false
    Material.theme: dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground
    onDarkChanged: AppTheme.isDark = dark
    color: AppTheme.pageBackground
    MomentsWorkspace { anchors.fill: parent }
    DialogHost { }
}
)QML";
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    appfonts::install();

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG to write"));
    parser.addOption({QStringLiteral("dark"), QStringLiteral("Dark theme.")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    TempKeyValueStore kv;
    SessionStore::setSecretStore(std::make_shared<FakeSecretStore>());
    FakeServer server;
    ApiClient::useBaseUrl(server.baseUrl());
    FakeBackend backend(&server);
    const QList<DemoLogin> logins = seedDemo(backend);

    ImProvider im;
    ImProviderQml::install(&im);
    if (const auto error = QCoro::waitFor(im.login(logins.first().account, logins.first().password))) {
        qWarning().noquote() << "sign-in failed:" << *error;
        return 1;
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("file:///shot/MomentsWorkspaceShot.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        qWarning().noquote() << component.errorString();
        return 1;
    }
    root->setProperty("dark", parser.isSet(QStringLiteral("dark")));
    window->show();
    const QString out = parser.positionalArguments().first();
    QTimer::singleShot(1500, window, [window, out] {
        const QImage image = window->grabWindow();
        closePopupsNow(window);
        QCoreApplication::exit(!image.isNull() && image.save(out) ? 0 : 1);
    });
    const int rc = app.exec();
    root.reset();
    return rc;
}
