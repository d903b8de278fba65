#include "demo_seed.h"
#include "support/fake_backend.h"
#include "support/fake_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

// The port of the client's packed configuration, so that a client run without its own config.json
// finds this server.
constexpr quint16 kDefaultPort = 18480;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavro_devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("TAVRO local server with demo accounts"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (default 18480)."), QStringLiteral("N"),
        QString::number(kDefaultPort));
    parser.addOption(portOption);
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535) {
        err << "tavro_devserver: --port needs a number from 1 to 65535\n";
        return 2;
    }

    FakeServer server{static_cast<quint16>(port)};
    if (!server.isListening()) {
        err << "tavro_devserver: cannot listen on 127.0.0.1:" << port << " (is it in use?)\n";
        return 1;
    }
    FakeBackend backend(&server);
    const QList<DemoLogin> logins = seedDemo(backend);

    QTextStream out(stdout);
    out << "TAVRO 开发服务器: " << server.baseUrl() << "\n";
    out << "演示账号（本地演示数据）:\n";
    for (const DemoLogin &l : logins) {
        out << "  账号 " << l.account.leftJustified(12) << " 密码 " << l.password << "   " << l.nickname
            << "（IM 号 " << l.imNumber << "）\n";
    }
    out << "注册邀请码: 任一演示账号的 IM 号，例如 " << logins.first().imNumber << "\n";
    out.flush();
    return app.exec();
}
