/*
 * Reads single values out of a JSON object by key, in families that differ in how they treat a
 * missing or mismatched value. The opt readers do the checking: nullopt for absence, JsonKindError
 * for a wrong kind; text, integer and real only add a fallback to them. The OrIgnored readers fold
 * both cases into nullopt, and anyText converts instead of refusing. No state is kept between
 * calls, so keys can be read in any order.
 */
#include "mobile/models/json_reader.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

// The key goes into the message for logging through what() and is also kept as a QString for
// key(); the offending value is in neither.
JsonKindError::JsonKindError(const QString &key)
    : std::runtime_error(("unexpected JSON kind for key " + key).toStdString())
    , _key(key)
{
}

namespace json {

// QJsonObject::value gives Undefined for a missing key, so this one test covers both a missing key
// and an explicit null.
bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

static QString keyText(QLatin1StringView key) { return QString(key); }

// The fallback replaces absence only; an empty string that is present comes back empty.
QString text(const QJsonObject &o, QLatin1StringView key, const QString &fallback)
{
    return optText(o, key).value_or(fallback);
}

std::optional<QString> optText(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        throw JsonKindError(keyText(key));
    return v.toString();
}

std::optional<QString> textOrIgnored(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// NaN and out-of-range values are settled before the cast, since converting a double that does not
// fit into qint64 is undefined behaviour.
qint64 truncate(double d)
{
    if (std::isnan(d))
        return 0;
    // The largest qint64, 2^63 - 1, has no exact double and rounds up to 2^63. The test therefore
    // needs >=, as 2^63 itself no longer fits.
    if (d >= static_cast<double>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (d <= static_cast<double>(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    // 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(d));
}

static qint64 toInteger(const QJsonValue &v)
{
    // QJsonValue keeps integers exactly up to 2^53 and longer ones as int64 when parsed from text.
    const QVariant var = v.toVariant();
    // Taking the integer directly avoids a detour through double, which would turn
    // 9007199254740993 into 9007199254740992.
    if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int)
        return var.toLongLong();
    return truncate(v.toDouble());
}

qint64 integer(const QJsonObject &o, QLatin1StringView key, qint64 fallback)
{
    return optInteger(o, key).value_or(fallback);
}

std::optional<qint64> optInteger(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isDouble())
        throw JsonKindError(keyText(key));
    return toInteger(v);
}

std::optional<qint64> integerOrIgnored(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return toInteger(v);
}

double real(const QJsonObject &o, QLatin1StringView key, double fallback)
{
    return optReal(o, key).value_or(fallback);
}

std::optional<double> optReal(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isDouble())
        throw JsonKindError(keyText(key));
    return v.toDouble();
}

QString anyText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int)
            return QString::number(var.toLongLong());
        const double d = v.toDouble();
        // Whole numbers held as doubles print as plain integers, so 5.0 gives "5" and an id
        // matches whichever way it was sent. The bound is 2^53, below which doubles hold every
        // integer exactly.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15)
            return QString::number(static_cast<qint64>(d));
        // 17 significant digits are enough to read the same double back, at the price of longer
        // text: 0.1 gives "0.10000000000000001".
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    // Reached only if the type is none of the kinds listed above.
    return {};
}

QString anyText(const QJsonObject &o, QLatin1StringView key) { return anyText(o.value(key)); }

QString anyText(const QJsonObject &o, QLatin1StringView key, const QString &fallbackWhenAbsent)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return fallbackWhenAbsent;
    return anyText(v);
}

// Never throws: 1, "true" and a missing key all give false, whereas boolean rejects the first two.
bool isTrue(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    return v.isBool() && v.toBool();
}

bool boolean(const QJsonObject &o, QLatin1StringView key, bool fallback)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return fallback;
    if (!v.isBool())
        throw JsonKindError(keyText(key));
    return v.toBool();
}

std::optional<QJsonObject> objectOrIgnored(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> arrayOrIgnored(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        return std::nullopt;
    return v.toArray();
}

std::optional<QJsonObject> optObject(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isObject())
        throw JsonKindError(keyText(key));
    return v.toObject();
}

std::optional<QJsonArray> optArray(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isArray())
        throw JsonKindError(keyText(key));
    return v.toArray();
}

} // namespace json
