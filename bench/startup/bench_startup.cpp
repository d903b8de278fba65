// Start-up and shutdown of the real client, seen from outside, against the floor window of this stack.
//
//   build/bench/startup/bench_startup [--runs N] [--hold-s S] [--floor PATH] [--client PATH] [--devserver PATH]
//
// Starts a plain Xvfb of its own (-displayfd, no window manager) and the devserver, signs the demo
// account in once and stores its session the way the client does, then runs, interleaved, the floor
// (a bare Qt Quick Controls window with a list of 2,000 rows, built from the shared perf folder into
// build/floor) and the client, one warm-up of each and then N measured runs of each:
//   - floor: spawn to its first swapped frame, which shows its rows;
//   - client: spawn to the first swapped frame that shows conversation rows, then close (the window
//     manager's close request, WM_DELETE_WINDOW) to process exit;
//   - both: peak resident memory (VmHWM) and anonymous resident memory (RssAnon) S seconds after the
//     spawn (default 17), the window left alone until then.
// The frame times come from the programs' own logs (the floor's line, the client's "tavro.startup"
// category), both on the steady clock this process reads too. Medians and client/floor ratios close
// the report.
#include "mobile/core/io/key_value_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kTimeoutMs = 30000;

// Milliseconds on the steady clock, which changes of the wall clock do not disturb. The value
// means something only as a difference from another reading of the same clock.
double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Averages the two middle values of an even count: 3, 9, 4, 8 sort to 3, 4, 8, 9 and give 6. An
// empty list gives -1, the mark used throughout for a value that was not measured.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
    std::exit(1);
}

// Runs the event loop until `done` holds or `ms` pass; false on time-out.
bool waitFor(const std::function<bool()> &done, int ms = kTimeoutMs)
{
    // The condition is tested before the first deadline check, so one that already holds succeeds
    // even with ms = 0.
    const double until = nowMs() + ms;
    while (!done()) {
        if (nowMs() > until)
            return false;
        // Each pass runs a real event loop for about 2 ms, because process output, process exit
        // and network replies arrive as events. This step is also the resolution of times taken
        // when waitFor returns, such as the client's closing time.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A started process whose standard error is read line by line, each line with its arrival time.
struct Child {
    QProcess process;
    // Lines are kept for the whole life of the process, so a line that came in before anyone
    // waited for it is still found.
    QStringList lines;

    void start(const QString &program, const QStringList &args, const QProcessEnvironment &env,
        const QString &workDir = {})
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Nothing here reads standard output, so it is discarded; only standard error carries the
        // lines to parse.
        process.setStandardOutputFile(QProcess::nullDevice());
        if (!workDir.isEmpty())
            process.setWorkingDirectory(workDir);
        // The handler keeps a pointer to this Child, which must therefore stay at its address
        // while the process lives. It takes complete lines only; a partial one stays buffered
        // until its end arrives.
        QObject::connect(&process, &QProcess::readyReadStandardError, [this] {
            while (process.canReadLine())
                lines.append(QString::fromUtf8(process.readLine()).trimmed());
        });
        // canReadLine() and readLine() work on the current read channel, which is standard output
        // unless changed. Without this the handler would find no lines.
        process.setReadChannel(QProcess::StandardError);
        process.start(program, args);
        if (!process.waitForStarted(kTimeoutMs))
            fail(QStringLiteral("cannot start ") + program);
    }

    // The first line matching `re` that has come in; waits for it.
    std::optional<QRegularExpressionMatch> waitLine(const QRegularExpression &re, int ms = kTimeoutMs)
    {
        std::optional<QRegularExpressionMatch> found;
        waitFor(
            [&] {
                // Searches from the first line at each poll, so the earliest match wins, however
                // late the call.
                for (const QString &l : lines) {
                    const QRegularExpressionMatch m = re.match(l);
                    if (m.hasMatch()) {
                        found = m;
                        return true;
                    }
                }
                // A process that has ended will write no more, so the wait stops at once. The
                // result is then empty, just as after a time-out, and callers need one check for
                // both.
                return process.state() == QProcess::NotRunning;
            },
            ms);
        return found;
    }

    // Asks the process to end, gives it 3 seconds, then kills it. Calling it again does nothing,
    // so an explicit stop and the destructor go together.
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    ~Child() { stop(); }
};

// The client's close button, as a window manager passes it on.
bool sendClose(const QByteArray &display, unsigned long window)
{
    // Opens a connection of its own for this one request, as this program has no window system
    // connection otherwise.
    Display *dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    // Format 32 selects the data.l array, whose first entry names the protocol and whose second is
    // the timestamp.
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is how WM_PROTOCOLS messages travel. The status says only that the event could
    // be encoded, not that the client acted on it; the caller watches for the process to exit.
    const Status sent = XSendEvent(dpy, window, False, NoEventMask, &e);
    XFlush(dpy);
    XCloseDisplay(dpy);
    return sent != 0;
}

// Port 0 lets the system choose a free port. The number is read before the probe goes out of scope
// and closes its listener, which leaves the port for the devserver to bind.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        fail(QStringLiteral("no free port"));
    return probe.serverPort();
}

// The demo account's theme, as the account page would set it: 1 light, 2 dark.
void setTheme(const QString &base, const QString &token, int mode)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(base + QStringLiteral("/api/v1/me/settings")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply
        = nam.put(request, QJsonDocument(QJsonObject{{QStringLiteral("theme_mode"), mode}}).toJson());
    if (!waitFor([reply] { return reply->isFinished(); }))
        fail(QStringLiteral("the devserver did not answer the theme change"));
    // The reply is released by the event loop or, at the latest, with the access manager that is
    // its parent.
    reply->deleteLater();
}

// Returns the token found under data.token in the answer. A body that is not JSON, or lacks either
// key, turns into an empty string on the way, so the single check below covers all these cases.
QString signIn(const QString &base)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(base + QStringLiteral("/api/v1/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("account"), QStringLiteral("demo")},
        {QStringLiteral("password"), QStringLiteral("123456")}};
    QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!waitFor([reply] { return reply->isFinished(); }))
        fail(QStringLiteral("the devserver did not answer the sign-in"));
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    const QString token = answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("token")).toString();
    if (token.isEmpty())
        fail(QStringLiteral("the demo account could not sign in"));
    return token;
}

// What /proc says of a process's memory, in MiB: its peak resident set and its anonymous resident part.
struct Memory {
    // Both start at -1, so a field that /proc did not give is dropped by keep() and does not count
    // as zero.
    double hwmMb = -1;
    double anonMb = -1;
};

Memory readMemory(qint64 pid)
{
    Memory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    // Reads everything at once, since files in /proc report a size of 0 and cannot be walked by
    // size.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The fields are separated by tabs and runs of spaces, which simplified() reduces to one
        // space each. "VmHWM:   204800 kB" gives 204800 as the second part, and dividing by 1024
        // makes it 200 MiB.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmHWM:")
            m.hwmMb = parts[1].toDouble() / 1024;
        else if (parts[0] == "RssAnon:")
            m.anonMb = parts[1].toDouble() / 1024;
    }
    return m;
}

// Waits until `holdMs` after `t0`, then reads the memory of `child`.
Memory memoryAt(Child &child, double t0, double holdMs)
{
    // A hold of 0 turns the memory reading off, and the default -1 values go back.
    if (holdMs <= 0)
        return {};
    // The hold counts from the spawn, not from this call: with 17 s and a client that took 2 s so
    // far, 15 s remain. The time-out lies 30 s beyond the hold, so normally the condition ends the
    // wait. An early exit ends it too.
    waitFor([&] { return nowMs() >= t0 + holdMs || child.process.state() == QProcess::NotRunning; },
        int(holdMs) + kTimeoutMs);
    // A process that has gone has no /proc entry left to read.
    if (child.process.state() == QProcess::NotRunning)
        return {};
    return readMemory(child.process.processId());
}

struct FloorRun {
    double frameMs = -1;
    Memory memory;
};

// Times are in milliseconds, the first from the spawn and the second from the close request. A
// field stays at -1 when its event did not happen.
struct ClientRun {
    Memory memory;
    double listMs = -1;
    double closeMs = -1;
    QStringList startMarks; // the client's own start-up marks, relative to the spawn
    QStringList marks; // the client's own shutdown marks, relative to the close request
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // The benchmark's binary lies two folders below the build folder, and the default paths of the
    // other programs are built from there.
    const QString buildDir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Measured runs of each (default 9)."),
        QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption floorOpt(QStringLiteral("floor"), QStringLiteral("The floor binary."),
        QStringLiteral("PATH"), buildDir + QStringLiteral("/floor/tavro-floor"));
    const QCommandLineOption clientOpt(QStringLiteral("client"), QStringLiteral("The client binary."),
        QStringLiteral("PATH"), buildDir + QStringLiteral("/desktop/tavro"));
    const QCommandLineOption serverOpt(QStringLiteral("devserver"), QStringLiteral("The devserver binary."),
        QStringLiteral("PATH"), buildDir + QStringLiteral("/tools/devserver/tavro_devserver"));
    const QCommandLineOption settleOpt(QStringLiteral("settle-ms"),
        QStringLiteral("Time between the list on screen and the close request (default 500)."), QStringLiteral("MS"),
        QStringLiteral("500"));
    const QCommandLineOption wrapOpt(QStringLiteral("wrap"),
        QStringLiteral("A command the client runs under, for profiling (\"perf record -g --\"); its runs are not "
                       "comparable."),
        QStringLiteral("CMD"));
    const QCommandLineOption shotOpt(QStringLiteral("shot"),
        QStringLiteral("Also write the client's window, as the last run shows it, to this PNG (needs ImageMagick's "
                       "import)."),
        QStringLiteral("PNG"));
    const QCommandLineOption darkOpt(QStringLiteral("dark"), QStringLiteral("Run the client in its dark theme."));
    const QCommandLineOption holdOpt(QStringLiteral("hold-s"),
        QStringLiteral("Seconds from the spawn to reading the memory of each program (default 17; 0 reads none)."),
        QStringLiteral("S"), QStringLiteral("17"));
    const QCommandLineOption rowsOpt(QStringLiteral("floor-rows"), QStringLiteral("Rows of the floor's list (default 2000)."),
        QStringLiteral("N"), QStringLiteral("2000"));
    parser.addOptions({runsOpt, floorOpt, clientOpt, serverOpt, settleOpt, wrapOpt, shotOpt, darkOpt, holdOpt, rowsOpt});
    parser.process(app);
    // Text that is not a number converts to 0, which is raised to 1, so at least one measured run
    // follows the warm-up.
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    const double holdMs = std::max(0.0, parser.value(holdOpt).toDouble() * 1000);
    const int settleMs = std::max(0, parser.value(settleOpt).toInt());
    const QString floorBin = parser.value(floorOpt);
    // A missing floor is only reported. The client is still measured, and the floor's values and
    // the ratios print as -1.
    const bool haveFloor = QFile::exists(floorBin);
    if (!haveFloor)
        std::fprintf(stderr, "bench_startup: no floor at %s; build it with\n"
                             "  cmake -S ../shared/perf/floor -B build/floor -G Ninja -DCMAKE_BUILD_TYPE=Release"
                             " && cmake --build build/floor\n",
            qPrintable(floorBin));

    // Declared before the child processes, so it is destroyed after they have been stopped and no
    // longer use the folder.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes settings of the user's session that could change how the programs draw, log or find
    // their data. keys() returns a list of its own, so removing entries inside the loop is fine.
    for (const QString &k : env.keys()) {
        if (k.startsWith(QLatin1String("QT_")) || k.startsWith(QLatin1String("QSG_")) || k == QLatin1String("DISPLAY")
            || k == QLatin1String("DBUS_SESSION_BUS_ADDRESS") || k.startsWith(QLatin1String("XDG_")))
            env.remove(k);
    }
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    // The runtime folder must be open to its owner alone, as the XDG base directory rules demand.
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A display of our own; Xvfb writes its number on the descriptor it is given.
    Child xvfb;
    // Set up by hand and not through Child::start(), which throws standard output away: descriptor
    // 1 is where the display number comes from.
    xvfb.process.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                                                   QStringLiteral("0"), QStringLiteral("1400x900x24")});
    if (!xvfb.process.waitForStarted(kTimeoutMs))
        fail(QStringLiteral("cannot start Xvfb"));
    QByteArray displayNumber;
    // The number may arrive in pieces, so the output is collected until the line end shows it is
    // complete. If Xvfb exits first, the check for an empty number reports it.
    waitFor([&] {
        displayNumber += xvfb.process.readAllStandardOutput();
        return displayNumber.contains('\n') || xvfb.process.state() == QProcess::NotRunning;
    });
    displayNumber = displayNumber.trimmed();
    if (displayNumber.isEmpty())
        fail(QStringLiteral("Xvfb gave no display"));
    const QByteArray display = ':' + displayNumber;
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    // All QT_ variables were removed above, so the platform is named again here. The window must
    // be an X11 one, as the close request goes to its X window id.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    const quint16 port = freePort();
    Child server;
    server.start(parser.value(serverOpt), {QStringLiteral("--port"), QString::number(port)}, env);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // Each attempt uses a new socket and waits up to 100 ms for the connection, until the
    // devserver listens.
    if (!waitFor([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(100);
        }))
        fail(QStringLiteral("the devserver did not start"));

    // The stored session, where and as the client keeps it (its own store; no vault answers here).
    {
        // The data folder here must match the XDG_DATA_HOME given to the client, or the client
        // would start without the stored session. The enclosing block destroys the store before
        // any client opens the same file.
        const QString dir = home.path() + QStringLiteral("/data/TAVRO/TAVRO");
        QDir().mkpath(dir);
        KeyValueStore store(dir + QStringLiteral("/tavro.db"));
        const QString token = signIn(base);
        store.setText(QStringLiteral("user_token"), token);
        // Set once, before the runs, so the warm-up and all measured runs use the same theme.
        setTheme(base, token, parser.isSet(darkOpt) ? 2 : 1);
    }
    QFile config(home.path() + QStringLiteral("/run/config.json"));
    if (!config.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write config.json"));
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("apiBase"), base}}).toJson());
    // Closing writes out the buffered text, so the file is complete before the first client
    // starts.
    config.close();

    // One run of the floor. It is stopped before returning, so that it does not compete with the
    // client that runs next.
    const auto runFloor = [&]() -> FloorRun {
        FloorRun out;
        Child floor;
        // Taken before the process is created, so the cost of creating it is part of the result.
        const double t0 = nowMs();
        QStringList args{QStringLiteral("--rows"), parser.value(rowsOpt)};
        // Passed only when memory is to be read, because the floor must then still be running at
        // the end of the hold.
        if (holdMs > 0)
            args.append(QStringLiteral("--stay"));
        floor.start(floorBin, args, env);
        const auto m = floor.waitLine(QRegularExpression(QStringLiteral("^floor first_frame_ms=.* at_monotonic_ms=([0-9.]+)")));
        // The log gives an absolute time on the shared clock: a frame at 51250 with a spawn at
        // 51000 took 250 ms. Using the logged time keeps the delay of reading the line out of the
        // figure.
        out.frameMs = m ? m->captured(1).toDouble() - t0 : -1;
        out.memory = memoryAt(floor, t0, holdMs);
        floor.stop();
        return out;
    };
    QProcessEnvironment clientEnv = env;
    // Turns on the log category whose lines runClient parses; without them no run would yield a
    // time.
    clientEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavro.startup.info=true"));
    const auto runClient = [&](bool last) -> ClientRun {
        ClientRun out;
        Child client;
        const double t0 = nowMs();
        // An optional wrapper goes in front of the client. "perf record -g --" makes perf the
        // program, with record, -g, -- and the client's path as arguments; with no wrapper the
        // list holds the client alone and it becomes the program.
        QStringList command = QProcess::splitCommand(parser.value(wrapOpt));
        command.append(parser.value(clientOpt));
        const QString program = command.takeFirst();
        client.start(program, command, clientEnv, home.path() + QStringLiteral("/run"));
        // The line gives both the time of the frame and the window id in hex, which the screenshot
        // and the close request need later.
        const auto m = client.waitLine(QRegularExpression(QStringLiteral("list_frame at_ms=([0-9.]+) window=0x([0-9a-f]+)")));
        // Without rows there is nothing to time or close. The run returns with its values at -1,
        // and the destructor of client stops the process.
        if (!m) {
            std::fprintf(stderr, "bench_startup: the client showed no conversation rows:\n%s\n",
                qPrintable(client.lines.join(QLatin1Char('\n'))));
            return out;
        }
        out.listMs = m->captured(1).toDouble() - t0;
        // The other marks are relative to the spawn; this one gives the spawn itself on the
        // absolute clock, so that they can be converted back.
        if (parser.isSet(wrapOpt))
            out.startMarks.append(QStringLiteral("spawned_at_ms=%1").arg(t0, 0, 'f', 1));
        static const QRegularExpression startRe(QStringLiteral("(\\w+) at_ms=([0-9.]+)"));
        // Collects the marks logged up to now. list_frame is left out because listMs already holds
        // it.
        for (const QString &line : client.lines) {
            const QRegularExpressionMatch mark = startRe.match(line);
            if (mark.hasMatch() && mark.captured(1) != QLatin1String("list_frame"))
                out.startMarks.append(QStringLiteral("%1=%2").arg(mark.captured(1)).arg(mark.captured(2).toDouble() - t0, 0, 'f', 1));
        }
        // Let the start settle as a user would look at it, then close the window.
        waitFor([] { return false; }, settleMs);
        // Waits on until the hold is over, so with the defaults the window closes about 17 s after
        // the spawn. The settling time decides the moment only when the hold is 0 or already past.
        out.memory = memoryAt(client, t0, holdMs);
        // Taken after the memory reading and before the close request, while the window still
        // exists. execute() blocks until the picture is written.
        if (last && parser.isSet(shotOpt)) {
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-display"), QString::fromLatin1(display),
                                                            QStringLiteral("-window"), QStringLiteral("0x") + m->captured(2),
                                                            parser.value(shotOpt)});
        }
        // Remembers how many lines there were, so that only lines logged from here on count as
        // shutdown marks.
        const qsizetype seen = client.lines.size();
        const double closeAt = nowMs();
        if (!sendClose(display, m->captured(2).toULong(nullptr, 16)))
            fail(QStringLiteral("cannot send the close request"));
        // If the client does not exit in time, closeMs stays at -1 and the run counts as
        // incomplete in the exit status.
        if (waitFor([&] { return client.process.state() == QProcess::NotRunning; }))
            out.closeMs = nowMs() - closeAt;
        static const QRegularExpression markRe(QStringLiteral("(\\w+) at_ms=([0-9.]+)$"));
        for (qsizetype i = seen; i < client.lines.size(); ++i) {
            const QRegularExpressionMatch mark = markRe.match(client.lines.at(i));
            // A mark logged at 60020 after a close request at 60000 is listed as 20.0.
            if (mark.hasMatch())
                out.marks.append(QStringLiteral("%1=%2").arg(mark.captured(1)).arg(mark.captured(2).toDouble() - closeAt, 0, 'f', 1));
        }
        return out;
    };

    std::vector<double> floorMs, listMs, closeMs, floorHwm, clientHwm, floorAnon, clientAnon;
    // Drops the -1 of a missing value, so the medians rest on real measurements. The size of each
    // list then tells how many runs succeeded, which the exit status uses.
    const auto keep = [](std::vector<double> &into, double v) {
        if (v >= 0)
            into.push_back(v);
    };
    // Goes round runs + 1 times, as round 0 is the warm-up: 9 runs make 10 rounds. Taking turns
    // spreads a slow change in the machine's load over both programs.
    for (int i = 0; i <= runs; ++i) {
        const FloorRun f = haveFloor ? runFloor() : FloorRun{};
        const ClientRun c = runClient(i == runs);
        if (i == 0)
            continue; // warm-up: caches of the toolkit, the driver and the client's own store
        std::printf("run %d floor_first_frame_ms=%.1f client_list_ms=%.1f client_close_ms=%.1f floor_hwm_mb=%.1f "
                    "client_hwm_mb=%.1f floor_anon_mb=%.1f client_anon_mb=%.1f  start[%s] close[%s]\n",
            i, f.frameMs, c.listMs, c.closeMs, f.memory.hwmMb, c.memory.hwmMb, f.memory.anonMb, c.memory.anonMb,
            qPrintable(c.startMarks.join(QLatin1Char(' '))), qPrintable(c.marks.join(QLatin1Char(' '))));
        // Shows each run as it finishes, even when the output goes to a file or a pipe.
        std::fflush(stdout);
        keep(floorMs, f.frameMs);
        keep(listMs, c.listMs);
        keep(closeMs, c.closeMs);
        keep(floorHwm, f.memory.hwmMb);
        keep(clientHwm, c.memory.hwmMb);
        keep(floorAnon, f.memory.anonMb);
        keep(clientAnon, c.memory.anonMb);
    }
    // Client divided by floor: 480 ms against 320 ms gives 1.50. A missing value on either side
    // gives -1, and the test for floor > 0 also prevents division by zero.
    const auto ratio = [](double client, double floor) { return floor > 0 && client >= 0 ? client / floor : -1.0; };
    const double f = median(floorMs), l = median(listMs), c = median(closeMs);
    std::printf("median floor_first_frame_ms=%.1f client_list_ms=%.1f ratio=%.2f client_close_ms=%.1f runs=%d\n", f, l,
        ratio(l, f), c, runs);
    if (holdMs > 0) {
        const double fh = median(floorHwm), ch = median(clientHwm), fa = median(floorAnon), ca = median(clientAnon);
        std::printf("median at_s=%.0f floor_hwm_mb=%.1f client_hwm_mb=%.1f hwm_ratio=%.2f floor_anon_mb=%.1f "
                    "client_anon_mb=%.1f anon_ratio=%.2f\n",
            holdMs / 1000, fh, ch, ratio(ch, fh), fa, ca, ratio(ca, fa));
    }
    // With the hold at 0 no memory was asked for, so its absence is no failure.
    const bool memoryRead = holdMs <= 0 || clientHwm.size() == size_t(runs);
    // Returns 0 only if every measured run gave a list time, a closing time and, when asked for, a
    // peak memory value for the client. The floor has no say in it.
    return listMs.size() == size_t(runs) && closeMs.size() == size_t(runs) && memoryRead ? 0 : 1;
}
