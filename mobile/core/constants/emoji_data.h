#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// The client's fixed emoji table, in four named categories, shared by both emoji pickers.
class EmojiData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList categoryNames READ categoryNames CONSTANT)

public:
    struct Category {
        QString name;
        QStringList emojis;
    };

    using QObject::QObject;

    // In display order: "表情", "手势", "爱心", "物品".
    static const QList<Category> &categories();
    // Every emoji, the categories joined in order; a new list on every call.
    static QStringList all();
    static bool contains(const QString &emoji);

    static QStringList categoryNames();
    // The emojis of the category at `index`; empty out of range.
    Q_INVOKABLE static QStringList emojisAt(int index);
};
