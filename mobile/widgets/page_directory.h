#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// Finds a full-page screen of the shared page library by its type name wherever its folder is, so a
// view can offer a page that is built separately and stays inert (an empty address) until it is.
class PageDirectory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "qrc:/.../Name.qml" of the page, or an empty address when the library has no such page.
    Q_INVOKABLE QUrl find(const QString &name) const;

private:
    mutable QHash<QString, QUrl> _found;
};
