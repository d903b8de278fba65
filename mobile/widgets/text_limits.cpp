/*
 * Forwards QML's counting and fitting calls to the graphemes functions, and packs the fitted text
 * and caret into a map.
 */
#include "text_limits.h"

#include "mobile/models/graphemes.h"

using namespace Qt::StringLiterals;

int TextLimitsQml::count(const QString &text) const
{
    return int(graphemes::count(text));
}

QVariantMap TextLimitsQml::fit(const QString &text, int caret, int limit) const
{
    const graphemes::Fitted f = graphemes::fit(text, caret, limit);
    return {{u"text"_s, f.text}, {u"caret"_s, int(f.caret)}};
}
