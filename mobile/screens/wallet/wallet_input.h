#pragma once

#include <QString>

// The input filters of the money fields. They run on every edit, not per keystroke, so that a paste
// is filtered like typing; each gives the new text and where the caret goes, so the caret stays where
// the user typed instead of jumping to the end.
namespace walletinput {

struct Edit {
    QString text;
    qsizetype caret = 0;
    bool operator==(const Edit &) const = default;
};

// Keeps the ASCII digits 0 to 9 and "." (amount fields of the recharge and withdrawal pages).
Edit keepAmountCharacters(const QString &text, qsizetype caret);

// Keeps the ASCII digits (card number, red packet count).
Edit keepDigits(const QString &text, qsizetype caret);

// Keeps the leading part that reads as digits, an optional point and at most two decimals (the red
// packet amount): "12.345" keeps "12.34", a text that starts with a point keeps nothing.
Edit keepLeadingAmount(const QString &text, qsizetype caret);

} // namespace walletinput
