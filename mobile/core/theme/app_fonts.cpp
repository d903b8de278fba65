/*
 * Puts an ordered, platform-dependent list of font families on the application font.
 */
#include "mobile/core/theme/app_fonts.h"

#include <QFont>
#include <QGuiApplication>

namespace appfonts {

QStringList families()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Segoe UI Emoji")};
#else
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")};
#endif
}

void install()
{
    // Starting from the current font keeps its size and weight; only the families are replaced.
    QFont font = QGuiApplication::font();
    font.setFamilies(families());
    QGuiApplication::setFont(font);
}

} // namespace appfonts
