/*
 * Decides what the wallet, recharge and withdrawal pages show and which typed amounts they accept.
 * Both money forms read their field through parseTypedAmount and return either an error text or
 * the checked values, so a caller has to look at the error first. The functions are stateless
 * apart from OlderPagingGate, which remembers a running fetch and the end of the hold after a
 * failure, and relies on every successful begin being followed by finish.
 */
#include "wallet_rules.h"

#include "mobile/models/clock.h"
#include "mobile/models/money.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace walletrules {

std::optional<double> parseTypedAmount(const QString &text)
{
    // Anchoring makes the whole text match, so "12.", ".5" and "1.234" are refused rather than
    // read in part. The pattern is static so that it is built once.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(u"[0-9]+(\\.[0-9]{1,2})?"_s));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double amount = trimmed.toDouble(&ok);
    // The form sets no limit on the number of digits, so a very long number can still overflow a
    // double and fail here.
    if (!ok)
        return std::nullopt;
    return amount;
}

// --- wallet page ---------------------------------------------------------------------------------------

QString rowTime(const QDateTime &time)
{
    return Clock::toLocal(time).toString(u"M月d日 HH:mm"_s);
}

bool isCredit(const WalletTransaction &tx)
{
    return money::isPositive(tx.amount);
}

QString transactionAmountText(const WalletTransaction &tx)
{
    return isCredit(tx) ? u"+"_s + money::format(tx.amount) : money::format(tx.amount);
}

QString transactionSublineLead(const WalletTransaction &tx)
{
    return tx.subtitle.isEmpty() ? QString() : tx.subtitle + u" · "_s;
}

WithdrawStatusView withdrawStatusView(int status, int payoutStatus)
{
    // The icon follows the payout state for an approved request and for a status this client does
    // not know; only the two review outcomes have icons of their own.
    const auto payoutIcon = [payoutStatus] {
        if (payoutStatus == 1 || payoutStatus == 2)
            return WithdrawIcon::sync;
        if (payoutStatus == 4)
            return WithdrawIcon::error;
        return WithdrawIcon::check;
    };
    switch (status) {
    case 1:
        return {u"审核中"_s, WithdrawIcon::hourglass};
    case 3:
        return {u"已拒绝"_s, WithdrawIcon::cross};
    // The payout state changes the words only once a request is approved; 0 and 3 both read as
    // arrived.
    case 2:
        switch (payoutStatus) {
        case 0:
        case 3:
            return {u"已到账"_s, WithdrawIcon::check};
        case 1:
        case 2:
            return {u"打款中"_s, WithdrawIcon::sync};
        case 4:
            return {u"出款失败"_s, WithdrawIcon::error};
        default:
            return {u"已通过"_s, WithdrawIcon::check};
        }
    default:
        // With an unknown review status the payout state still picks the icon: payout status 4,
        // for example, gives "未知" with the error icon.
        return {u"未知"_s, payoutIcon()};
    }
}

QString withdrawTitle(const WithdrawRequest &request)
{
    return u"提现"_s + withdrawStatusView(request.status, request.payoutStatus).text;
}

QString withdrawSublineLead(const WithdrawRequest &request)
{
    QStringList parts;
    if (!request.payoutSnapshot.isEmpty())
        parts.append(request.payoutSnapshot);
    if (request.status == 3 && !request.rejectReason.isEmpty())
        parts.append(request.rejectReason);
    // Tested apart from the review status, so a rejected request whose payout status is 4 shows
    // both reasons.
    if (request.payoutStatus == 4 && !request.payoutError.isEmpty())
        parts.append(request.payoutError);
    // The closing separator is there because the time is drawn right after this lead: parts "A"
    // and "B" give "A · B · ".
    return parts.isEmpty() ? QString() : parts.join(u" · "_s) + u" · "_s;
}

QString withdrawAmountText(const WithdrawRequest &request)
{
    return u"-"_s + money::format(request.amount);
}

std::optional<QString> frozenLine(double frozen)
{
    if (!money::isPositive(frozen))
        return std::nullopt;
    return u"冻结中 ¥"_s + money::format(frozen);
}

QString payoutAccountsLine(qsizetype count)
{
    if (count <= 0)
        return u"绑定支付宝、微信、银行卡或 USDT"_s;
    return u"已绑定 "_s + QString::number(count) + u" 个"_s;
}

bool OlderPagingGate::shouldFetch(bool attached, double remaining, const QDateTime &now) const
{
    if (!attached || _loading)
        return false;
    // The hold ends at the stored moment itself: after a failure at 12:00:00 a fetch is refused
    // until 12:00:02 and allowed from then on.
    if (_retryAt && now < *_retryAt)
        return false;
    return remaining <= kNearEnd;
}

bool OlderPagingGate::begin(bool atEnd)
{
    // The running fetch is tested again here, so two calls that both passed shouldFetch still
    // start only one request. After a true result, finish has to follow even on failure, or no
    // further page is ever fetched.
    if (_loading || atEnd)
        return false;
    _loading = true;
    return true;
}

OlderPagingGate::After OlderPagingGate::finish(
    int added, const std::optional<QString> &error, const QDateTime &now)
{
    _loading = false;
    if (error) {
        // Only ever moved forward: a later success leaves the passed hold alone.
        const QDateTime until = now.addMSecs(kRetryHold.count());
        // If the clock was set back between two failures, the new moment can be earlier than the
        // stored one; the later one is kept.
        if (!_retryAt || until > *_retryAt)
            _retryAt = until;
        return After::showError;
    }
    // A page that added nothing ends the chain of automatic fetches, which would otherwise repeat
    // while the end stays near.
    return added > 0 ? After::checkAgain : After::nothing;
}

// --- recharge page -------------------------------------------------------------------------------------

const QList<int> &rechargePresets()
{
    static const QList<int> presets{50, 100, 200, 500, 1000, 2000};
    return presets;
}

QString presetLabel(int yuan)
{
    return u"¥"_s + QString::number(yuan);
}

QString presetText(int yuan)
{
    return QString::number(yuan);
}

bool isPresetSelected(const QString &fieldText, int yuan)
{
    // The comparison is on text, not value, so "050" does not select the chip for 50.
    return fieldText.trimmed() == presetText(yuan);
}

AmountCheck checkRecharge(const QString &fieldText)
{
    const std::optional<double> amount = parseTypedAmount(fieldText);
    if (!amount)
        return {u"请输入有效金额，最多两位小数"_s};
    return {std::nullopt, *amount};
}

QString rechargeSuccessText(double amount)
{
    return u"充值 ¥"_s + money::format(amount) + u" 成功"_s;
}

// --- withdrawal page -----------------------------------------------------------------------------------

std::optional<QString> chooseWithdrawAccount(
    const QList<PayoutAccount> &accounts, const std::optional<QString> &selected)
{
    // A selection whose account has since been removed is not an error here; it falls through to
    // the defaults below.
    if (selected) {
        for (const PayoutAccount &a : accounts) {
            if (a.id == *selected)
                return selected;
        }
    }
    for (const PayoutAccount &a : accounts) {
        if (a.isDefault)
            return a.id;
    }
    if (!accounts.isEmpty())
        return accounts.first().id;
    return std::nullopt;
}

bool canFillAll(double balance)
{
    return money::isPositive(balance);
}

QString fillAllText(double balance)
{
    return money::format(balance);
}

WithdrawCheck checkWithdraw(const QList<PayoutAccount> &accounts, const std::optional<QString> &selected,
    const QString &fieldText, double balance)
{
    // The first failing check gives the message, so the order is visible to the user: "0.5"
    // against a balance of 0.20 reports the minimum, not the balance.
    if (accounts.isEmpty())
        return {u"请先绑定收款账户"_s};
    if (!selected)
        return {u"请选择收款账户"_s};
    const PayoutAccount *account = nullptr;
    for (const PayoutAccount &a : accounts) {
        if (a.id == *selected) {
            account = &a;
            break;
        }
    }
    // The selection can name an account that is no longer in the list, which is a different case
    // from having chosen none.
    if (!account)
        return {u"收款账户不存在"_s};
    const std::optional<double> amount = parseTypedAmount(fieldText);
    if (!amount || !money::isExact(*amount))
        return {u"请输入有效金额，最多两位小数"_s};
    if (money::less(*amount, 1.0))
        return {u"最低提现 1 元"_s};
    if (money::greater(*amount, balance))
        return {u"余额不足"_s};
    // The account is copied into the result, so the result stays valid after the list that the
    // pointer refers to is gone.
    return {std::nullopt, *account, *amount};
}

QString withdrawConfirmText(double amount, const PayoutAccount &account)
{
    return u"提现 ¥"_s + money::format(amount) + u" 至 "_s + account.destinationLabel()
        + u"？\n提交后进入审核，通过前金额将冻结。"_s;
}

QString withdrawSuccessText(double amount)
{
    return u"已提交审核 ¥"_s + money::format(amount);
}

} // namespace walletrules
