/*
 * Reads colours from hex text, with a default for unusable input, and writes them back as text.
 */
#include "mobile/models/color.h"

namespace argb {

quint32 parse(const std::optional<QString> &raw)
{
    QString text = raw.value_or(QString()).trimmed();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // Six digits carry no alpha, so full opacity goes in front: 3390EC becomes FF3390EC.
    if (text.size() == 6)
        text.prepend(QStringLiteral("FF"));
    if (text.isEmpty())
        return kDefault;
    for (QChar c : text) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return kDefault;
    }
    // Longer texts keep their low 32 bits; read digit by digit so any length works.
    quint64 value = 0;
    for (QChar c : text)
        value = (value << 4) | static_cast<quint64>(QString(c).toUInt(nullptr, 16));
    return static_cast<quint32>(value & 0xFFFFFFFFu);
}

QString toHex(quint32 color)
{
    // Padding keeps leading zeros: pure blue gives #0000FF, not #FF.
    return QLatin1Char('#') + QString::number(color & 0xFFFFFFu, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

} // namespace argb
