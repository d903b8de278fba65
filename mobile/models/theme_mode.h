#pragma once

#include <QtGlobal>

// The theme setting. On the wire: 0 follows the system, 1 light, 2 dark; any other code reads as light.
enum class ThemeMode { system, light, dark };

namespace theme_mode {
inline ThemeMode fromCode(qint64 code)
{
    switch (code) {
    case 0:
        return ThemeMode::system;
    case 2:
        return ThemeMode::dark;
    default:
        return ThemeMode::light;
    }
}

inline int toCode(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return 0;
    case ThemeMode::dark:
        return 2;
    case ThemeMode::light:
        break;
    }
    return 1;
}
} // namespace theme_mode
