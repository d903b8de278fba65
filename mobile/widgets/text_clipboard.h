#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The system clipboard for QML views (`Clipboard.setText(address)`).
class TextClipboard : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Clipboard)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void setText(const QString &text) const;
    Q_INVOKABLE QString text() const;
};
