#pragma once

#include "mobile/models/theme_mode.h"
#include "mobile/models/wallet.h"

#include <QString>

// Texts of the account pages, formatted once in C++ so the pages and their tests agree.
namespace account_text {

// The server's help page (HTML or plain text) as plain text: line-break, paragraph-end and block-end
// tags become line breaks, every other tag goes, then five entities are decoded. Tags are removed
// before entities are decoded, so an escaped tag stays visible as text; nothing of the server's
// markup is ever rendered.
QString plainHelp(const QString &content);

// The avatar letters of the profile editor's preview: the first user-perceived character of the
// first word, followed by that of the last word when there are several, upper-cased; "?" for none.
QString previewInitials(const QString &name);

// "跟随系统", "浅色", "深色".
QString themeName(ThemeMode mode);

// A wallet history amount: "+" above 0, otherwise the plain amount (a negative keeps its minus).
QString signedAmount(double yuan);
// The second line of a wallet history row: its subtitle, or its time as "MM-dd HH:mm" without one.
QString transactionSubtitle(const WalletTransaction &tx);

} // namespace account_text
