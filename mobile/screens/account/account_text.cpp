/*
 * Turns server text, theme modes and wallet values into the strings the account pages display. The
 * functions keep no state apart from four patterns compiled once inside the help text conversion,
 * so they can be called in any order.
 */
#include "mobile/screens/account/account_text.h"

#include "mobile/models/initials.h"
#include "mobile/models/money.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace account_text {

QString plainHelp(const QString &content)
{
    static const QRegularExpression lineBreak(u"<br\\s*/?>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression paragraphEnd(u"</p>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(u"</div>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(u"<[^>]+>"_s);
    QString text = content;
    text.replace(lineBreak, u"\n"_s);
    text.replace(paragraphEnd, u"\n"_s);
    text.replace(blockEnd, u"\n"_s);
    // Has to follow the three replacements above: this pattern matches those tags as well and
    // would take the line breaks with them.
    text.remove(tag);
    // In this order: "&amp;lt;" is meant to come out as "<".
    text.replace(u"&nbsp;"_s, u" "_s);
    text.replace(u"&amp;"_s, u"&"_s);
    text.replace(u"&lt;"_s, u"<"_s);
    text.replace(u"&gt;"_s, u">"_s);
    text.replace(u"&quot;"_s, u"\""_s);
    // Drops the break left by a final closing tag: "<p>a<br>b</p>" is "a\nb\n" by now and comes
    // out as "a\nb".
    return text.trimmed();
}

QString previewInitials(const QString &name)
{
    return initialsOf(name);
}

QString themeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return u"跟随系统"_s;
    case ThemeMode::dark:
        return u"深色"_s;
    // Light shares the return below the switch, which also answers for a value outside the
    // enumerators.
    case ThemeMode::light:
        break;
    }
    return u"浅色"_s;
}

QString signedAmount(double yuan)
{
    const QString text = money::format(yuan);
    return money::isPositive(yuan) ? u"+"_s + text : text;
}

QString transactionSubtitle(const WalletTransaction &tx)
{
    if (!tx.subtitle.isEmpty())
        return tx.subtitle;
    return tx.createdAt.isValid() ? tx.createdAt.toLocalTime().toString(u"MM-dd HH:mm"_s) : QString();
}

} // namespace account_text
