#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Colours are 32-bit ARGB. The wire carries six or eight hex digits with or without "#".
namespace argb {
inline constexpr quint32 kDefault = 0xFF3390EC;
quint32 parse(const std::optional<QString> &text);
// "#" and six upper-case digits; the alpha byte is not written.
QString toHex(quint32 color);
} // namespace argb
