/*
 * Runs the wallet operations against the server and keeps the wallet part of `_session` in step
 * with the answers. Each request is made under a session guard taken beforehand and checked again
 * once the answer is in, before any state is touched. Refresh, recharge and withdraw all hand
 * their answer to `_applyWallet`, while `loadOlderWallet` appends to the held history instead.
 * Changes to payout accounts are followed by a full refresh. Exceptions end in `failureOf`, and an
 * empty optional means success.
 */
#include "mobile/core/api/api_path.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/money.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// The object entries of a list; a list entry of another kind is skipped, an object of the wrong
// shape throws.
template <typename T, typename Reader> QList<T> readEntries(const QJsonArray &entries, Reader read)
{
    QList<T> out;
    out.reserve(entries.size());
    for (const QJsonValue &v : entries) {
        if (v.isObject())
            out.append(read(v.toObject()));
    }
    return out;
}

// An account id as the withdrawal request carries it: a whole decimal number in ASCII digits.
std::optional<qint64> accountNumber(const QString &id)
{
    // The anchors make the whole id count. `toLongLong` alone would also take a sign or
    // surrounding spaces, so "+12" and " 12" have to be turned away here.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    if (!digits.match(id).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Digits alone don't ensure that the number fits: "9223372036854775808" is one past the
    // largest qint64, clears `ok` and gives nullopt.
    const qint64 n = id.toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// What the wallet requests send as an amount: the yuan value of whole fen, so a typed 0.1 + 0.2 goes
// as 0.3 and not as its binary neighbour.
double wireAmount(double yuan)
{
    return money::fromFen(money::toFen(yuan));
}

quint64 nextHistoryRevision()
{
    // One event loop: a plain counter is enough, and it never repeats within a run.
    static quint64 last = 0;
    // Counting up before returning makes 1 the first revision handed out, never 0.
    return ++last;
}

} // namespace

// Lays a wallet answer over the held state part by part. A part that reads as nullopt leaves the
// held value alone, whereas a list that is present but empty does replace the held one.
void ImProvider::_applyWallet(const QJsonObject &wallet)
{
    // Everything is read before anything is kept, so an answer of the wrong shape changes nothing.
    const std::optional<double> balance = json::optReal(wallet, QLatin1String("balance"));
    const std::optional<double> frozen = json::optReal(wallet, QLatin1String("frozen"));
    std::optional<QList<WalletTransaction>> transactions;
    if (const auto list = json::arrayOrIgnored(wallet, QLatin1String("transactions")))
        transactions = readEntries<WalletTransaction>(*list, txFromJson);
    std::optional<QList<WithdrawRequest>> withdrawals;
    if (const auto list = json::arrayOrIgnored(wallet, QLatin1String("withdrawals")))
        withdrawals = readEntries<WithdrawRequest>(*list, withdrawFromJson);
    std::optional<QList<PayoutAccount>> accounts;
    if (const auto list = json::arrayOrIgnored(wallet, QLatin1String("accounts")))
        accounts = readEntries<PayoutAccount>(*list, accountFromJson);

    WalletState &w = _session.wallet;
    if (balance)
        w.walletBalance = *balance;
    if (frozen)
        w.walletFrozen = *frozen;
    if (transactions) {
        w.transactionList = std::move(*transactions);
        // A new revision marks the history as replaced as a whole; `loadOlderWallet` only appends
        // and leaves the revision as it is.
        w.transactionRevision = nextHistoryRevision();
        w.transactionIds.clear();
        for (const WalletTransaction &t : std::as_const(w.transactionList))
            w.transactionIds.insert(t.id);
        // A list shorter than a page has nothing older behind it. Exactly `kWalletPageSize`
        // entries leave the question open, and the next `loadOlderWallet` settles it.
        w.walletAtEnd = w.transactionList.size() < kWalletPageSize;
    }
    if (withdrawals)
        w.withdrawalList = std::move(*withdrawals);
    if (accounts)
        w.payoutAccountList = std::move(*accounts);
    _notify(ChangeSet::wallet);
}

// Returns a copy, so the result stays valid when a later answer replaces the account list.
std::optional<PayoutAccount> ImProvider::payoutAccountById(const QString &id) const
{
    for (const PayoutAccount &a : _session.wallet.payoutAccountList) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

// Drops the failure text, so a caller that awaits this can't tell whether the refresh succeeded.
QCoro::Task<void> ImProvider::refreshWallet()
{
    (void)co_await pullRefreshWallet();
}

QCoro::Task<std::optional<QString>> ImProvider::pullRefreshWallet()
{
    // Has to be taken before the first suspension: the session may change while the request is
    // under way, and the check after it compares against this moment.
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("wallet"));
        _ensureLive(guard);
        if (!answer.isObject())
            co_return kRefreshFailed;
        _applyWallet(answer.toObject());
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kRefreshFailed, "pullRefreshWallet");
    }
}

QCoro::Task<PageResult> ImProvider::loadOlderWallet()
{
    if (_session.wallet.walletAtEnd)
        co_return PageResult{};
    if (_session.wallet.transactionList.isEmpty()) {
        // With no transaction held there is no id to page back from, so the history counts as
        // ended until `_applyWallet` brings a new list.
        _session.wallet.walletAtEnd = true;
        _notify(ChangeSet::wallet);
        co_return PageResult{};
    }
    const SessionGuard guard = _guard();
    // Copied before the request, since a refresh that finishes meanwhile may replace the list this
    // id comes from.
    const QString before = _session.wallet.transactionList.last().id;
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("wallet").query("before", before));
        _ensureLive(guard);
        if (!answer.isObject())
            co_return PageResult{0, kOlderWalletFailed};
        // Only the older transactions count; the page's balance and lists are of no later moment
        // than what is held.
        QList<WalletTransaction> page;
        if (const auto list = json::arrayOrIgnored(answer.toObject(), QLatin1String("transactions")))
            page = readEntries<WalletTransaction>(*list, txFromJson);
        WalletState &w = _session.wallet;
        if (page.size() < kWalletPageSize)
            w.walletAtEnd = true;
        QSet<QString> &held = w.transactionIds;
        // The id set must mirror the list, and a difference in size shows that it doesn't, so it
        // is rebuilt. A list holding the same id twice always differs and is rebuilt on every
        // call.
        if (held.size() != w.transactionList.size()) {
            held.clear();
            for (const WalletTransaction &t : std::as_const(w.transactionList))
                held.insert(t.id);
        }
        int added = 0;
        for (const WalletTransaction &t : std::as_const(page)) {
            if (held.contains(t.id))
                continue;
            // Recording the id at once also catches repeats inside the page: with 9 and 8 held, a
            // page of 8, 7, 7 appends a single 7 and `added` is 1.
            held.insert(t.id);
            w.transactionList.append(t);
            ++added;
        }
        // A page without anything new leaves the last id unchanged, so the next call would ask for
        // the same page again and again.
        if (added == 0)
            w.walletAtEnd = true;
        _notify(ChangeSet::wallet);
        co_return PageResult{added, std::nullopt};
    } catch (...) {
        co_return PageResult{0, failureOf(std::current_exception(), kOlderWalletFailed, "loadOlderWallet")};
    }
}

QCoro::Task<std::optional<QString>> ImProvider::rechargeWallet(double amount)
{
    // Past 2^53 fen the double would no longer hold the typed amount: the request would credit another.
    if (!money::isSendable(amount))
        co_return kInvalidAmount;
    const SessionGuard guard = _guard();
    try {
        const QJsonObject body{{QStringLiteral("amount"), wireAmount(amount)}};
        const QJsonValue answer = co_await _api.post(ApiPath("wallet/recharge"), body);
        _ensureLive(guard);
        if (answer.isObject())
            _applyWallet(answer.toObject());
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kNetworkFailed, "rechargeWallet");
    }
}

// The parameters are taken by value because the coroutine still needs them after suspending, when
// a caller's reference could be gone. Both checks come before the request, so refused input sends
// nothing.
QCoro::Task<std::optional<QString>> ImProvider::withdrawWallet(QString payoutAccountId, double amount)
{
    const std::optional<qint64> account = accountNumber(payoutAccountId);
    if (!account)
        co_return kPickPayoutAccount;
    if (!money::isExact(amount))
        co_return kInvalidAmount;
    const SessionGuard guard = _guard();
    try {
        const QJsonObject body{{QStringLiteral("amount"), wireAmount(amount)},
            {QStringLiteral("payout_account_id"), QJsonValue(*account)}};
        const QJsonValue answer = co_await _api.post(ApiPath("wallet/withdraw"), body);
        _ensureLive(guard);
        if (answer.isObject())
            _applyWallet(answer.toObject());
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kNetworkFailed, "withdrawWallet");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::savePayoutAccount(PayoutAccount input)
{
    // Cleaning comes first, so that validation judges the very values that are sent.
    PayoutAccount account = cleanedPayoutInput(std::move(input));
    if (const std::optional<QString> error = validatePayout(account))
        co_return error;
    const SessionGuard guard = _guard();
    try {
        const QString picture = account.qrImage.value_or(QString());
        // Only a WeChat code picture that isn't remote media yet is uploaded; editing an account
        // whose picture is already remote skips this step.
        if (account.type == PayoutMethodType::wechatQr && !picture.isEmpty()
            && !ApiClient::isRemoteMedia(picture)) {
            const QJsonObject stored = co_await _api.upload(ApiPath("upload/image"), picture);
            _ensureLive(guard);
            // An upload that names no picture stored nothing the server could show: saving the
            // account without one would report success for a payee code that is not there.
            const QJsonValue url = stored.value(QLatin1String("url"));
            if (!url.isString() || url.toString().trimmed().isEmpty())
                co_return kQrUploadFailed;
            // Must happen before the body is built, which would otherwise carry the local picture.
            account.qrImage = url.toString();
        }
        const OrderedJsonObject body = payoutAccountBody(account);
        // An empty id means the account is new and is created; any other id updates that account.
        if (account.id.isEmpty())
            co_await _api.post(ApiPath("payout-accounts"), body);
        else
            co_await _api.put(ApiPath("payout-accounts").id(account.id), body);
        _ensureLive(guard);
        // The held list changes only through this refresh. Should it fail, the account is still
        // saved, so the operation reports success.
        co_await refreshWallet();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kNetworkFailed, "savePayoutAccount");
    }
}

// Nothing is taken out of the held list directly: the account disappears from it once the refresh
// brings the server's list.
QCoro::Task<std::optional<QString>> ImProvider::removePayoutAccount(QString id)
{
    const SessionGuard guard = _guard();
    try {
        co_await _api.del(ApiPath("payout-accounts").id(id));
        _ensureLive(guard);
        co_await refreshWallet();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kNetworkFailed, "removePayoutAccount");
    }
}
