/*
 * Prepares the process for one screenshot, from the command line to the written PNG. The
 * constructor has to run before any QML loads, and it makes the provider last, once the stores,
 * the server address and the accounts are in place. A tool then signs in, opens its window and
 * grabs it; a step that fails returns false. Teardown goes window, provider, secret store.
 */
#include "support/shot_session.h"

#include "mobile/core/api/api_client.h"
#include "mobile/core/io/session_store.h"
#include "mobile/core/theme/app_fonts.h"
#include "mobile/widgets/im_provider_qml.h"
#include "mobile/widgets/popup_teardown.h"
#include "support/fake_secret_store.h"
#include "tools/devserver/demo_seed.h"

#include <QCoreApplication>
#include <QQuickStyle>
#include <QTimer>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

namespace {
// The outer brace stays open here: open() fills in %1 and %2, then appends the page's body and the
// closing brace. It is read as Latin-1, so keep it ASCII.
const char kWindowHead[] = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    id: window
    width: %1
    height: %2
    visible: true
    property bool dark: false
    Material.theme: dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.surfaceForeground
    onDarkChanged: AppTheme.isDark = dark
    color: AppTheme.pageBackground
)QML";
} // namespace

void ShotSession::addOptions(QCommandLineParser &parser, const QString &output)
{
    parser.addPositionalArgument(QStringLiteral("out"), output);
    parser.addOption({QStringLiteral("dark"), QStringLiteral("Dark theme.")});
}

ShotSession::ShotSession(QCommandLineParser &parser)
{
    parser.process(*QCoreApplication::instance());
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    _output = parser.positionalArguments().first();
    _dark = parser.isSet(QStringLiteral("dark"));

    QQuickStyle::setStyle(QStringLiteral("Material"));
    appfonts::install();
    // The provider reads the vault and the server's address as it is made.
    SessionStore::setSecretStore(std::make_shared<FakeSecretStore>());
    ApiClient::useBaseUrl(_server.baseUrl());
    // The logins come in the order of the seed's people table, so first() is the main demo
    // account.
    const QList<DemoLogin> logins = seedDemo(_backend);
    _account = logins.first().account;
    _password = logins.first().password;
    _im = std::make_unique<ImProvider>();
    ImProviderQml::install(_im.get());
}

ShotSession::~ShotSession()
{
    // The window goes first: its pages still read the provider as they are torn down.
    _view.reset();
    _im.reset();
    SessionStore::setSecretStore(nullptr);
}

bool ShotSession::signIn()
{
    // waitFor() runs an event loop until the login task is done; a value in the result is the
    // reason for a refusal.
    if (const auto error = QCoro::waitFor(_im->login(_account, _password))) {
        qWarning().noquote() << "sign-in failed:" << *error;
        return false;
    }
    return true;
}

QString ShotSession::chatTitled(const QString &title) const
{
    for (const Chat &chat : _im->chats()) {
        if (_im->chatDisplayTitle(chat) == title)
            return chat.id;
    }
    return {};
}

bool ShotSession::open(const Window &window)
{
    // The body is added after arg() has run, so a %1 inside it stays as written.
    const QByteArray qml = QString::fromLatin1(kWindowHead)
                               .arg(window.size.width())
                               .arg(window.size.height())
                               .toUtf8()
        + window.body + "}\n";
    _view = std::make_unique<QmlWindow>();
    if (!_view->load(qml, window.name, window.properties))
        return false;
    // With --dark this fires onDarkChanged, which switches AppTheme; without it the value stays
    // false and the handler does not run.
    _view->root()->setProperty("dark", _dark);
    return true;
}

bool ShotSession::grab(const QString &path) const
{
    const QImage image = window()->grabWindow();
    if (image.isNull() || !image.save(path)) {
        qWarning().noquote() << "could not write" << path;
        return false;
    }
    return true;
}

void ShotSession::after(int ms, std::function<void()> step) const
{
    // The window is the timer's context object, so destroying it drops the pending step.
    QTimer::singleShot(ms, window(), std::move(step));
}

int ShotSession::grabAfter(int ms)
{
    after(ms, [this] {
        // Grabbed before the popups close, so that open ones are in the picture.
        const bool written = grab(_output);
        closePopupsNow(window());
        QCoreApplication::exit(written ? 0 : 1);
    });
    return QCoreApplication::exec();
}
