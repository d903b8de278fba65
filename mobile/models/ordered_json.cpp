#include "mobile/models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// QJsonDocument writes only objects and arrays: a value is written as the one element of an array,
// which also escapes texts and writes numbers exactly as every other body of the client.
QByteArray valueText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

OrderedJsonObject::OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

OrderedJsonObject::OrderedJsonObject(const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        _entries.append({it.key(), it.value()});
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    for (auto &entry : _entries) {
        if (entry.first == key) {
            entry.second = value;
            return *this;
        }
    }
    _entries.append({key, value});
    return *this;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out("{");
    for (const auto &[key, value] : _entries) {
        if (out.size() > 1)
            out += ',';
        out += valueText(key);
        out += ':';
        out += valueText(value);
    }
    out += '}';
    return out;
}
