/*
 * Checks how AppConfig finds config.json, cleans the apiBase in it and hands the result to
 * ApiClient. Each loading test writes files into temporary folders or uses the packed asset,
 * awaits AppConfig::load on a Sources value, then looks at the task's outcome and at
 * ApiClient::baseUrl(). That URL is shared state, so init() sets it to kBefore ahead of each test
 * and data row, and a refused load is expected to leave it there. The last two tests check the
 * real default sources, including the config packed as a Qt resource.
 */
#include "mobile/core/api/api_client.h"
#include "mobile/core/config/app_config.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testing::awaitTask;

namespace {
const QString kBefore = QStringLiteral("http://before.example");

// QVERIFY returns from the function it stands in, which is why this helper is void. A failed open
// is recorded as a test failure, but does not by itself stop the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    // Closed, and so flushed, when f goes out of scope, before the caller starts load().
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// apiBase goes into the JSON text as it is, without escaping, so pass no quotes or backslashes.
// The extra key shows that load() accepts members besides apiBase.
QByteArray configWith(const QString &apiBase)
{
    return QStringLiteral("{\"apiBase\": \"%1\", \"other\": 1}").arg(apiBase).toUtf8();
}
} // namespace

class TstAppConfig : public QObject {
    Q_OBJECT

    // Three folders standing for the working directory, the executable's folder and the asset.
    QTemporaryDir work, exe, assets;

    // The first two are folders in which config.json is looked up, the third is the path of the
    // asset file itself.
    AppConfig::Sources sources() const { return {work.path(), exe.path(), assets.filePath("config.json")}; }

private slots:
    // Runs before each test function and each data row. The three folders live as long as the test
    // object, so what one row wrote has to go before the next; each folder is removed and made
    // again under the same path.
    void init()
    {
        for (QTemporaryDir *d : {&work, &exe, &assets}) {
            QDir dir(d->path());
            dir.removeRecursively();
            dir.mkpath(".");
        }
        ApiClient::useBaseUrl(kBefore);
    }

    void clean_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("cleaned");
        // The outer blanks have to go first: the slashes end the text only once the two trailing
        // blanks are gone. The slash before im is kept.
        QTest::newRow("blanks and three trailing slashes")
            << QJsonValue("  http://h:1/im///  ") << "http://h:1/im";
        QTest::newRow("unchanged") << QJsonValue("https://a.example") << "https://a.example";
        QTest::newRow("only slashes") << QJsonValue("///") << "";
        QTest::newRow("blanks") << QJsonValue("   ") << "";
        // Values that are not strings give an empty result and are not converted, so 8080 does not
        // become "8080".
        QTest::newRow("number") << QJsonValue(8080) << "";
        QTest::newRow("object") << QJsonValue(QJsonObject{{"url", "http://x"}}) << "";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
    }

    void clean()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, cleaned);
        QCOMPARE(AppConfig::_clean(value), cleaned);
    }

    void loadApplies()
    {
        writeFile(work.filePath("config.json"), configWith("  http://10.1.2.3:18480/// "));
        const auto out = awaitTask(AppConfig::load(sources()));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        QCOMPARE(ApiClient::baseUrl(), QString("http://10.1.2.3:18480"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        const QString missing = QStringLiteral("config.json 缺少 apiBase");
        QTest::newRow("apiBase missing") << QByteArray("{\"api\": \"http://x\"}") << missing;
        QTest::newRow("apiBase only slashes") << configWith("////") << missing;
        QTest::newRow("apiBase blank") << configWith("  ") << missing;
        QTest::newRow("apiBase a number") << QByteArray("{\"apiBase\": 18480}") << missing;
        QTest::newRow("apiBase null") << QByteArray("{\"apiBase\": null}") << missing;
        // Valid JSON, but not an object, so it gets the same error as text that does not parse.
        QTest::newRow("a JSON list") << QByteArray("[\"http://x\"]") << "config.json 不是 JSON 对象";
        QTest::newRow("not JSON") << QByteArray("apiBase=http://x") << "config.json 不是 JSON 对象";
    }

    // A file that was read decides: a broken one fails even when the next folder holds a good one.
    void refusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        writeFile(work.filePath("config.json"), content);
        writeFile(exe.filePath("config.json"), configWith("http://exe.example"));
        const auto out = awaitTask(AppConfig::load(sources()));
        QVERIFY(out.finished);
        QCOMPARE(out.errorText(), error);
        // The good URL from the executable's folder would show up here if load() had gone on to
        // it.
        QCOMPARE(ApiClient::baseUrl(), kBefore);
    }

    void searchOrder_data()
    {
        QTest::addColumn<QString>("workFile"); // "" none, "DIR" an unreadable entry, else its apiBase
        QTest::addColumn<QString>("exeFile");
        QTest::addColumn<QString>("assetFile");
        QTest::addColumn<QString>("chosen"); // empty: start-up fails
        QTest::newRow("working directory wins") << "http://work"
                                                << "http://exe"
                                                << "http://asset"
                                                << "http://work";
        QTest::newRow("executable folder when working directory has none") << ""
                                                                           << "http://exe"
                                                                           << "http://asset"
                                                                           << "http://exe";
        // An entry that exists but cannot be opened is passed over, unlike a file that is read and
        // found broken, which ends the search in refusals().
        QTest::newRow("executable folder when working directory's is unreadable") << "DIR"
                                                                                  << "http://exe"
                                                                                  << "http://asset"
                                                                                  << "http://exe";
        QTest::newRow("asset last") << ""
                                    << "DIR"
                                    << "http://asset"
                                    << "http://asset";
        QTest::newRow("nothing at all") << ""
                                        << ""
                                        << ""
                                        << "";
    }

    void searchOrder()
    {
        QFETCH(QString, workFile);
        QFETCH(QString, exeFile);
        QFETCH(QString, assetFile);
        QFETCH(QString, chosen);
        const auto place = [](const QTemporaryDir &dir, const QString &what) {
            if (what == "DIR")
                QDir(dir.path()).mkdir("config.json"); // exists, but is no readable file
            else if (!what.isEmpty())
                writeFile(dir.filePath("config.json"), configWith(what));
        };
        place(work, workFile);
        place(exe, exeFile);
        place(assets, assetFile);

        const auto out = awaitTask(AppConfig::load(sources()));
        QVERIFY(out.finished);
        if (chosen.isEmpty()) {
            QVERIFY(!out.succeeded());
            QCOMPARE(ApiClient::baseUrl(), kBefore);
        } else {
            QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
            QCOMPARE(ApiClient::baseUrl(), chosen);
        }
    }

    void packedAsset()
    {
        QVERIFY(QFile::exists(":/assets/config.json"));
        // init() left the working and executable folders empty, so the search falls through to the
        // packed file.
        AppConfig::Sources s = sources();
        s.assetPath = AppConfig::defaultSources().assetPath;
        const auto out = awaitTask(AppConfig::load(s));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        QCOMPARE(ApiClient::baseUrl(), QString("http://127.0.0.1:18480"));
    }

    void defaultSources()
    {
        const AppConfig::Sources s = AppConfig::defaultSources();
        QCOMPARE(s.workingDir, QDir::currentPath());
        QCOMPARE(s.executableDir, QCoreApplication::applicationDirPath());
        QCOMPARE(s.assetPath, QString(":/assets/config.json"));
    }
};

QTEST_GUILESS_MAIN(TstAppConfig)
#include "tst_app_config.moc"
