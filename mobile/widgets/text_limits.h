#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

// The character count and limit of every text field (`TextLimits.count(text)`), in user-perceived
// characters: an emoji, a flag or a letter with its accents is one, whatever its UTF-16 length.
class TextLimitsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextLimits)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE int count(const QString &text) const;
    // {text, caret}: the edited text held to `limit` characters, the surplus taken from what was just
    // typed before the caret.
    Q_INVOKABLE QVariantMap fit(const QString &text, int caret, int limit) const;
};
