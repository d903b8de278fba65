#pragma once

#include <QObject>
#include <limits>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

// The character count and limit of every text field (`TextLimits.count(text)`), in user-perceived
// characters: an emoji, a flag or a letter with its accents is one, whatever its UTF-16 length.
class TextLimitsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextLimits)
    QML_SINGLETON
    // For an input's `maximumLength`: no limit of the input's own. Its limit counts UTF-16 units and
    // would split an emoji at its edge; limits are counted in characters by `count` and `fit`.
    Q_PROPERTY(int unlimited READ unlimited CONSTANT)

public:
    using QObject::QObject;

    static constexpr int unlimited() { return std::numeric_limits<int>::max(); }
    Q_INVOKABLE int count(const QString &text) const;
    // {text, caret}: the edited text held to `limit` characters, the surplus taken from what was just
    // typed before the caret.
    Q_INVOKABLE QVariantMap fit(const QString &text, int caret, int limit) const;
};
