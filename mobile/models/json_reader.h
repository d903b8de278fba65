#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

// The server's JSON is read strictly about kinds and leniently about absence: a missing key or a null
// takes the default, a value of the wrong kind makes the whole record unreadable. Callers catch
// `JsonKindError` at the operation boundary and answer their own failure text.
class JsonKindError : public std::runtime_error {
public:
    explicit JsonKindError(const QString &key);
    QString key() const { return _key; }

private:
    QString _key;
};

namespace json {

bool isAbsent(const QJsonValue &v);

// kind "text": a string or absent, anything else fails.
QString text(const QJsonObject &o, QLatin1StringView key, const QString &fallback = {});
std::optional<QString> optText(const QJsonObject &o, QLatin1StringView key);
// kind "text, or ignored": any other kind counts as absent.
std::optional<QString> textOrIgnored(const QJsonObject &o, QLatin1StringView key);

// kind "number": integer or fractional (truncated toward zero), or absent; anything else fails.
qint64 integer(const QJsonObject &o, QLatin1StringView key, qint64 fallback = 0);
std::optional<qint64> optInteger(const QJsonObject &o, QLatin1StringView key);
std::optional<qint64> integerOrIgnored(const QJsonObject &o, QLatin1StringView key);
double real(const QJsonObject &o, QLatin1StringView key, double fallback = 0.0);
std::optional<double> optReal(const QJsonObject &o, QLatin1StringView key);

// kind "any": every value converted to its text form. An absent value gives "null", as the server's
// own clients print it; pass a fallback where the record defines one for absence.
QString anyText(const QJsonValue &v);
QString anyText(const QJsonObject &o, QLatin1StringView key);
QString anyText(const QJsonObject &o, QLatin1StringView key, const QString &fallbackWhenAbsent);

// true only for the JSON value true.
bool isTrue(const QJsonObject &o, QLatin1StringView key);

// kind "boolean": a bool or absent, anything else fails.
bool boolean(const QJsonObject &o, QLatin1StringView key, bool fallback = false);

// kind "object, or ignored" and "list, or ignored".
std::optional<QJsonObject> objectOrIgnored(const QJsonObject &o, QLatin1StringView key);
std::optional<QJsonArray> arrayOrIgnored(const QJsonObject &o, QLatin1StringView key);
// kind "object" / "list": present values of another kind fail.
std::optional<QJsonObject> optObject(const QJsonObject &o, QLatin1StringView key);
std::optional<QJsonArray> optArray(const QJsonObject &o, QLatin1StringView key);

// Truncates a JSON number toward zero, saturating at the integer range.
qint64 truncate(double d);

} // namespace json
