// tavro_qml_shot <qml-file-or-qrc-url> <out.png> [--dark] [--wait ms] [--set name=value]...
// Loads the QML (its root must be a window) with the app's modules, style and fonts, waits, grabs the
// window and writes the PNG. --dark and --set assign properties of the root object ("dark", or any).
#include "desktop/shell/qml_modules.h"
#include "mobile/core/theme/app_fonts.h"
#include "mobile/widgets/popup_teardown.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

TAVRO_IMPORT_QML_MODULES()

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TAVRO"));
    QGuiApplication::setOrganizationName(QStringLiteral("TAVRO"));
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    appfonts::install();

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("qml"), QStringLiteral("QML file or qrc: URL"));
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG to write"));
    parser.addOption({QStringLiteral("dark"), QStringLiteral("Set the root's \"dark\" property.")});
    parser.addOption({QStringLiteral("wait"), QStringLiteral("Delay before the grab."), QStringLiteral("ms"),
        QStringLiteral("1500")});
    parser.addOption(
        {QStringLiteral("set"), QStringLiteral("Set a root property."), QStringLiteral("name=value")});
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    // showHelp() exits the process with code 2, so both arguments exist from here on.
    if (args.size() != 2)
        parser.showHelp(2);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // A qrc: argument is used as a URL unchanged; anything else is taken as a file path.
    const QUrl url = args[0].startsWith(QLatin1String("qrc:")) ? QUrl(args[0]) : QUrl::fromLocalFile(args[0]);
    engine.load(url);
    if (engine.rootObjects().isEmpty())
        return 1;
    QObject *root = engine.rootObjects().constFirst();
    auto *window = qobject_cast<QQuickWindow *>(root);
    // A root that is a plain Item loads without error but has no window to grab.
    if (!window) {
        std::fprintf(stderr, "the root of %s is not a window\n", qPrintable(args[0]));
        return 1;
    }
    // Set after loading, so the root is first built with its own defaults. A later --set of the
    // same name wins.
    if (parser.isSet(QStringLiteral("dark")))
        root->setProperty("dark", true);
    for (const QString &assignment : parser.values(QStringLiteral("set"))) {
        // Splits at the first equals sign, so title=a=b sets title to a=b. Entries with no sign or
        // an empty name are skipped. Values arrive as strings, which Qt converts to the type of
        // the declared property.
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq > 0)
            root->setProperty(assignment.left(eq).toUtf8().constData(), assignment.mid(eq + 1));
    }
    window->show();

    const QString out = args[1];
    // The delay runs inside the event loop, so the scene can load, animate and render before the
    // grab.
    QTimer::singleShot(parser.value(QStringLiteral("wait")).toInt(), window, [window, out] {
        const QImage image = window->grabWindow();
        // Comes after the grab so that it can't change the picture, and before the exit while the
        // window still exists.
        closePopupsNow(window);
        // Returns 0 only if the grab gave an image and the file was written. save() picks the
        // format from the file suffix.
        QCoreApplication::exit(!image.isNull() && image.save(out) ? 0 : 1);
    });
    return app.exec();
}
