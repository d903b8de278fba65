#pragma once

#include <QStringList>

// The application font: the system's CJK face with its colour-emoji face as the fallback, so that
// Chinese text and emoji render with the right glyphs (without the emoji face some emoji come out
// black and white).
namespace appfonts {
QStringList families();
// Sets the application font; call after the QGuiApplication exists and before any QML loads.
void install();
} // namespace appfonts
