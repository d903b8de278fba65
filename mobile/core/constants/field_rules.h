#pragma once

#include <QString>
#include <optional>

// Field rules that the sign-up form and the profile editing page share. Each gives the text to show
// under the field, or none when the value is valid.
namespace fieldrules {
// Blank after trimming → "请输入昵称".
std::optional<QString> nickname(const QString &value);
// Blank → "请输入手机号"; the trimmed text not an 11-digit number starting with 1 → "请输入有效手机号".
std::optional<QString> phone(const QString &value);
} // namespace fieldrules
