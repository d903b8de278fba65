#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Test answers are written as JSON text, the way the server sends them.
inline QJsonObject jsonObject(const char *text)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture JSON: %s", text);
    return doc.object();
}
