/*
 * Resolves a page's type name to its resource address by searching the module's folders, and
 * remembers the result, a miss included, so a repeated name skips the search.
 */
#include "mobile/widgets/page_directory.h"

#include <QDirIterator>

QUrl PageDirectory::find(const QString &name) const
{
    if (const auto it = _found.constFind(name); it != _found.constEnd())
        return *it;
    QUrl url;
    const QString fileName = name + QStringLiteral(".qml");
    QDirIterator files(QStringLiteral(":/qt/qml/Tavro/Mobile"), {fileName}, QDir::Files, QDirIterator::Subdirectories);
    if (files.hasNext())
        url = QUrl(QStringLiteral("qrc") + files.next());
    _found.insert(name, url);
    return url;
}
