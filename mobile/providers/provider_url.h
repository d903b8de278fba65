#pragma once

#include <QString>
#include <QUrl>

namespace provider_detail {

// One path segment built from an id. Server ids never need escaping, so this changes nothing for
// them; an id that holds "/", "?" or "#" still cannot reach a different endpoint.
inline QString pathSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// A query key or value in form encoding: a blank becomes "+", everything outside the unreserved
// characters is percent-encoded (so a literal "+" travels as "%2B").
inline QString queryComponent(const QString &text)
{
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    encoded.replace(QLatin1String("%20"), QLatin1String("+"));
    return encoded;
}

} // namespace provider_detail
