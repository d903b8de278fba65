/*
 * Classifies path strings by their text and keeps a process-wide set of local files the client has
 * vouched for. Network paths are filtered out first, before a stat, an insert or a lookup, so none
 * ever enters the set.
 */
#include "mobile/core/io/local_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace localfile {

bool isNetworkPath(const QString &path)
{
    const QString p = path.trimmed();
    auto isSep = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    if (p.size() >= 2 && isSep(p[0]) && isSep(p[1]))
        return true;
    if (p.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(p);
        return !url.host().isEmpty() || isNetworkPath(url.path());
    }
    return false;
}

bool exists(const QString &path)
{
    if (path.isEmpty() || isNetworkPath(path))
        return false;
    return QFileInfo(path).isFile();
}

} // namespace localfile

namespace {

QSet<QString> &trusted()
{
    static QSet<QString> set;
    return set;
}

QString key(const QString &path)
{
    // Purely textual: "/a/b/../c.txt" and "/a/c.txt" share one key, and the file need not exist.
    QString k = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    k = k.toLower();
#endif
    return k;
}

} // namespace

void LocalFileRegistry::remember(const QString &path)
{
    if (path.isEmpty() || localfile::isNetworkPath(path))
        return;
    trusted().insert(key(path));
}

bool LocalFileRegistry::isTrusted(const QString &path)
{
    if (path.isEmpty() || localfile::isNetworkPath(path))
        return false;
    return trusted().contains(key(path));
}

void LocalFileRegistry::clear()
{
    trusted().clear();
}
