#pragma once

#include "mobile/models/payout_account.h"
#include "mobile/models/wallet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// The rules of the wallet, recharge and withdrawal pages: what they show and what they let through.
// Every amount is checked and compared in whole fen (money.h), so that an amount equal to the balance
// is equal, whatever binary fraction the double holds.
namespace walletrules {

// --- amounts typed on the recharge and withdrawal pages ------------------------------------------------

// Digits, optionally a point and one or two digits, nothing else (no sign, no leading or trailing
// point); ASCII digits only. None when the trimmed text does not read so.
std::optional<double> parseTypedAmount(const QString &text);

// A typed amount once the page's own check has run: the amount, or the text to show.
struct AmountCheck {
    std::optional<QString> error;
    double amount = 0.0;
};

// --- wallet page ---------------------------------------------------------------------------------------

// "M月d日 HH:mm" in local time, as the history and withdrawal rows show it.
QString rowTime(const QDateTime &time);

// A transaction above 0 (in fen) is a credit: "+" and green; anything else keeps its own sign.
bool isCredit(const WalletTransaction &tx);
QString transactionAmountText(const WalletTransaction &tx);
// The second line of a history row is the subtitle and " · " when there is one (this lead), then
// `rowTime`. The row draws the two apart, so that a long lead is cut and the time always shows.
QString transactionSublineLead(const WalletTransaction &tx);

enum class WithdrawIcon { hourglass, cross, check, sync, error };
struct WithdrawStatusView {
    QString text;
    WithdrawIcon icon = WithdrawIcon::check;
    bool operator==(const WithdrawStatusView &) const = default;
};
// The words and the icon for a review status and a payout status.
WithdrawStatusView withdrawStatusView(int status, int payoutStatus);
QString withdrawTitle(const WithdrawRequest &request); // "提现" and the status words
// The second line of a withdrawal row: the snapshot, the reject reason (rejected requests only), the
// payout error (failed payouts only) and `rowTime`, joined with " · "; empty parts leave no
// separator. This is the lead, all before the time, which the row draws apart as for the history.
QString withdrawSublineLead(const WithdrawRequest &request);
QString withdrawAmountText(const WithdrawRequest &request); // "-" and the amount

// "冻结中 ¥" and the frozen amount, shown only while something is frozen.
std::optional<QString> frozenLine(double frozen);
// The second line of the payout accounts row.
QString payoutAccountsLine(qsizetype count);

// When the history fetches its next older page. The page calls `shouldFetch` on every scroll change
// and once after its first frame; `begin` before the request and `finish` with its result. A failure
// holds further fetches for `kRetryHold`, so a list at its end does not hammer a failing server.
class OlderPagingGate {
public:
    static constexpr double kNearEnd = 160.0; // logical pixels from the end of the list
    static constexpr std::chrono::milliseconds kRetryHold{2000};

    // Whether the list, `remaining` pixels from its end, should fetch now.
    bool shouldFetch(bool attached, double remaining, const QDateTime &now) const;
    // Marks a fetch as running; false (and nothing changes) while one runs or the history is at its end.
    bool begin(bool atEnd);
    enum class After { nothing, showError, checkAgain };
    // `checkAgain`: something was added, so after the next frame the page asks `shouldFetch` again,
    // and pages keep coming while the end is near.
    After finish(int added, const std::optional<QString> &error, const QDateTime &now);

    bool loading() const { return _loading; }
    std::optional<QDateTime> retryAt() const { return _retryAt; }

private:
    bool _loading = false;
    std::optional<QDateTime> _retryAt;
};

// --- recharge page -------------------------------------------------------------------------------------

// The preset amounts in yuan, in their order.
const QList<int> &rechargePresets();
QString presetLabel(int yuan); // "¥50"
QString presetText(int yuan); // what choosing the chip puts into the field: "50"
// A chip is selected while the trimmed field text is exactly its amount without decimals, so
// "1000.00" selects none.
bool isPresetSelected(const QString &fieldText, int yuan);
// The page's own check of "确认充值"; "请输入有效金额，最多两位小数" when the text does not read.
AmountCheck checkRecharge(const QString &fieldText);
QString rechargeSuccessText(double amount); // "充值 ¥100.00 成功"

// --- withdrawal page -----------------------------------------------------------------------------------

// The account chosen at each build: the current choice while it still exists, else the first default
// account, else the first account, else none.
std::optional<QString> chooseWithdrawAccount(
    const QList<PayoutAccount> &accounts, const std::optional<QString> &selected);

bool canFillAll(double balance); // "全部" is enabled while the balance is above 0
QString fillAllText(double balance); // the balance with two decimals

struct WithdrawCheck {
    std::optional<QString> error;
    PayoutAccount account{};
    double amount = 0.0;
};
// The checks of "提交审核" in their order: accounts bound, one selected, the selection still known,
// the amount's form, the minimum of 1 yuan, the balance (an amount equal to it passes).
WithdrawCheck checkWithdraw(const QList<PayoutAccount> &accounts, const std::optional<QString> &selected,
    const QString &fieldText, double balance);
// The confirmation text, with the second sentence on its own line.
QString withdrawConfirmText(double amount, const PayoutAccount &account);
QString withdrawSuccessText(double amount); // "已提交审核 ¥" and the amount

} // namespace walletrules
