#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

// A JSON object that keeps its keys in the order they were given, for request bodies whose key order
// is part of what the server is sent. (QJsonObject sorts its keys.)
class OrderedJsonObject {
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> entries);
    // The keys in the object's own (sorted) order: bodies that name no order keep what they sent.
    OrderedJsonObject(const QJsonObject &object); // NOLINT(google-explicit-constructor)

    // Appends the key; a key given again keeps its place and takes the new value.
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    bool isEmpty() const { return _entries.isEmpty(); }

    // Compact UTF-8 JSON text, keys in their order.
    QByteArray toJson() const;

private:
    QList<std::pair<QString, QJsonValue>> _entries;
};
