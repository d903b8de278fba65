/*
 * Checks the command line, starts the listener, attaches a backend to it, seeds that backend and
 * prints the logins, then serves from the Qt event loop. Bad option values end the run with code 2
 * and a port that can't be opened with code 1, both before any data is seeded. With --ring-demo, a
 * polling timer in the same loop watches the first login and has the second one call it. Both
 * accounts are picked by position, so the order of the seeded list matters here.
 */
#include "demo_seed.h"
#include "support/fake_backend.h"
#include "support/fake_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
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
    const QCommandLineOption ringOption(QStringLiteral("ring-demo"),
        QStringLiteral(
            "Ring the demo account from 林雨桐 N seconds after it comes online, each time it does."),
        QStringLiteral("N"));
    parser.addOption(ringOption);
    const QCommandLineOption ringVideoOption(
        QStringLiteral("ring-video"), QStringLiteral("Make that ring a video call."));
    parser.addOption(ringVideoOption);
    parser.process(app);

    QTextStream err(stderr);
    // -1 means no ring was asked for; 0 is a valid delay.
    int ringAfter = -1;
    if (parser.isSet(ringOption)) {
        bool ringOk = false;
        ringAfter = parser.value(ringOption).toInt(&ringOk);
        // The upper limit also keeps the later conversion to milliseconds within int: 3600 * 1000
        // is 3,600,000.
        if (!ringOk || ringAfter < 0 || ringAfter > 3600) {
            err << "tavro_devserver: --ring-demo needs a number of seconds from 0 to 3600\n";
            return 2;
        }
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range is checked on the wider uint, because narrowing first would turn 65537 into port
    // 1.
    if (!portOk || port == 0 || port > 65535) {
        err << "tavro_devserver: --port needs a number from 1 to 65535\n";
        return 2;
    }

    FakeServer server{static_cast<quint16>(port)};
    if (!server.isListening()) {
        err << "tavro_devserver: cannot listen on 127.0.0.1:" << port << " (is it in use?)\n";
        return 1;
    }
    // Declared after the server whose pointer it takes, so it is destroyed first.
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
    // QTextStream buffers its output, and exec() below doesn't return while the server runs, so
    // the logins must be pushed out now.
    out.flush();

    // A ring for the incoming call screen: whenever the demo account comes online, its friend calls it.
    QTimer watch;
    if (ringAfter >= 0) {
        // Needs at least two logins, both with accounts the backend can find. The second must stay
        // the friend named in the help text of --ring-demo.
        const QString caller = *backend.userIdByUsername(logins.at(1).account);
        const QString callee = *backend.userIdByUsername(logins.first().account);
        const int media = parser.isSet(ringVideoOption) ? 2 : 1;
        // Shared state that outlives each tick. It starts false, so an account already online at
        // the first tick counts as just arrived.
        auto wasOnline = std::make_shared<bool>(false);
        QObject::connect(&watch, &QTimer::timeout, &backend,
            [&backend, &out, caller, callee, media, ringAfter, wasOnline] {
                const bool online = backend.isOnline(callee);
                // Rings only on the change from offline to online: ticks of offline, online,
                // online give one call, and going offline re-arms it.
                if (online && !*wasOnline) {
                    QTimer::singleShot(ringAfter * 1000, &backend, [&backend, &out, caller, callee, media] {
                        // Caught here because an exception must not escape from a slot into Qt's
                        // event loop.
                        try {
                            backend.placeCall(caller, callee, media,
                                backend.privateChatBetween(caller, callee).value_or(QString()));
                            out << "已向演示账号发起" << (media == 2 ? "视频" : "语音") << "通话\n";
                        } catch (const FakeFailure &f) {
                            out << "呼叫演示账号失败: " << f.message << "\n";
                        }
                        out.flush();
                    });
                }
                *wasOnline = online;
            });
        watch.start(500);
        out << "演示账号上线 " << ringAfter << " 秒后将收到来电\n";
        out.flush();
    }
    return app.exec();
}
