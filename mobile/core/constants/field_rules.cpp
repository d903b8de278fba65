/*
 * Trims a copy of the field's text and returns the message for the first rule it breaks; the
 * caller's value stays untrimmed.
 */
#include "mobile/core/constants/field_rules.h"

#include <QRegularExpression>

namespace fieldrules {

std::optional<QString> nickname(const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("请输入昵称");
    return std::nullopt;
}

std::optional<QString> phone(const QString &value)
{
    // Without Unicode properties switched on, \d matches ASCII digits only, so full-width digits
    // are refused.
    static const QRegularExpression kPhone(QStringLiteral("^1\\d{10}$"));
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("请输入手机号");
    if (!kPhone.match(trimmed).hasMatch())
        return QStringLiteral("请输入有效手机号");
    return std::nullopt;
}

} // namespace fieldrules
