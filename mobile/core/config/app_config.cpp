/*
 * Finds the client's configuration and hands its server address to `ApiClient`. The working
 * directory is tried first, then the executable's directory, then the packed asset, and the first
 * file that can be read decides. Its content is checked only afterwards, so a readable but
 * malformed file raises `AppConfigError` instead of falling back to the next place. The base URL
 * is set only after every check has passed.
 */
#include "mobile/core/config/app_config.h"

#include "mobile/core/api/api_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kFileName = QStringLiteral("config.json");
}

AppConfigError::AppConfigError(const QString &message)
    : std::runtime_error(message.toStdString())
    , _message(message)
{
}

AppConfig::Sources AppConfig::defaultSources()
{
    return {
        QDir::currentPath(), QCoreApplication::applicationDirPath(), QStringLiteral(":/assets/config.json")};
}

QCoro::Task<void> AppConfig::load()
{
    return load(defaultSources());
}

QCoro::Task<void> AppConfig::load(Sources sources)
{
    std::optional<QByteArray> text;
    for (const QString &dir : {sources.workingDir, sources.executableDir}) {
        if (dir.isEmpty())
            continue;
        // An empty file still counts as read: the optional then holds zero bytes, the search ends
        // and the object check below fails.
        text = _read(QDir(dir).filePath(kFileName));
        if (text)
            break;
    }
    // The packed asset is the last word; without it the client has no server to speak to.
    if (!text)
        text = _read(sources.assetPath);
    if (!text)
        throw AppConfigError(QStringLiteral("无法读取 config.json"));

    const QJsonDocument doc = QJsonDocument::fromJson(*text);
    // Invalid JSON gives a null document, so it ends here just like a top-level array.
    if (!doc.isObject())
        throw AppConfigError(QStringLiteral("config.json 不是 JSON 对象"));

    const QString apiBase = _clean(doc.object().value(QLatin1String("apiBase")));
    if (apiBase.isEmpty())
        throw AppConfigError(QStringLiteral("config.json 缺少 apiBase"));
    ApiClient::useBaseUrl(apiBase);
    co_return;
}

std::optional<QByteArray> AppConfig::_read(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // `readAll` has no failure result of its own; this check rejects bytes cut short by a read
    // error.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString AppConfig::_clean(const QJsonValue &apiBase)
{
    // A missing key or a number yields an empty text, which `load` reports as a missing `apiBase`.
    if (!apiBase.isString())
        return {};
    // Trimming comes first so that slashes before trailing blanks are found: " host/api// "
    // becomes "host/api", and "/" becomes empty.
    QString cleaned = apiBase.toString().trimmed();
    while (cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    return cleaned;
}
