// red_packet_shot <out.png> [--dark] [--sheet] [--packet <greeting>] [--open]
// Renders the hiking group of the devserver's demo seed with the red packet send sheet, or with the
// open dialog of the packet whose greeting is given (--open taps "開" first), for looking at them
// while building them. Run under a virtual display:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/tests/desktop/chats/red_packet_shot a.png --sheet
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
#include <QQuickItem>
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
    property alias nav: nav
    Material.theme: dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground
    onDarkChanged: AppTheme.isDark = dark
    color: AppTheme.pageBackground
    QtObject {
        id: nav
        property string openChatId: ""
        function showChat(id) { if (id) openChatId = id }
        function clearChatIf(id) { if (openChatId === id) openChatId = "" }
    }
    ChatWorkspace { anchors.fill: parent; nav: nav }
    DialogHost { }
}
)QML";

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
    QQuickStyle::setStyle(QStringLiteral("Material"));
    appfonts::install();

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG to write"));
    parser.addOption({QStringLiteral("dark"), QStringLiteral("Dark theme.")});
    parser.addOption({QStringLiteral("sheet"), QStringLiteral("Open the send sheet.")});
    parser.addOption({QStringLiteral("packet"), QStringLiteral("Open the dialog of the packet with this greeting."),
        QStringLiteral("greeting")});
    parser.addOption({QStringLiteral("open"), QStringLiteral("Tap \"開\" in the dialog.")});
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
    QString group;
    for (const Chat &chat : im.chats()) {
        if (im.chatDisplayTitle(chat) == QStringLiteral("周末爬山小分队"))
            group = chat.id;
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("file:///shot/RedPacketShot.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        qWarning().noquote() << component.errorString();
        return 1;
    }
    root->setProperty("dark", parser.isSet(QStringLiteral("dark")));
    root->property("nav").value<QObject *>()->setProperty("openChatId", group);
    window->show();

    const bool sheet = parser.isSet(QStringLiteral("sheet"));
    const QString greeting = parser.value(QStringLiteral("packet"));
    const bool tap = parser.isSet(QStringLiteral("open"));
    QTimer::singleShot(900, window, [&im, window, group, sheet, greeting, tap] {
        QQuickItem *view = threadView(window->contentItem());
        if (!view) {
            qWarning("no thread view");
            return;
        }
        if (sheet) {
            QVariant shown;
            QMetaObject::invokeMethod(view, "showSendRedPacketSheet", Q_RETURN_ARG(QVariant, shown));
            return;
        }
        for (const Message &m : im.messagesForChat(group)) {
            if (m.type != MessageType::redPacket || m.content != greeting)
                continue;
            QVariant dialog;
            QMetaObject::invokeMethod(
                view, "showRedPacketDialog", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, m.id));
            if (tap) {
                QObject *d = dialog.value<QObject *>();
                QTimer::singleShot(500, d, [d] {
                    QObject *model = d->property("model").value<QObject *>();
                    QMetaObject::invokeMethod(model, "open");
                });
            }
        }
    });
    const QString out = parser.positionalArguments().first();
    QTimer::singleShot(2300, window, [window, out] {
        const QImage image = window->grabWindow();
        closePopupsNow(window);
        QCoreApplication::exit(!image.isNull() && image.save(out) ? 0 : 1);
    });
    const int rc = app.exec();
    root.reset();
    return rc;
}
