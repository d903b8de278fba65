/*
 * Turns the raw field texts of the send sheet into checked values, and a snapshot of the open
 * dialog into its texts and yes-or-no answers. The functions hold no state, so the dialog ones can
 * be asked in any order and agree as long as they get the same DialogFacts. Only ClientToken
 * remembers something between calls: one number, which a failed send may replace depending on the
 * wording of its error.
 */
#include "red_packet_rules.h"

#include "mobile/models/money.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace redpacketrules {

namespace {

// At least one digit is required, so an empty text and a lone "." are refused, while "5." and ".5"
// pass when a point is allowed.
bool isAsciiNumber(const QString &text, bool allowPoint)
{
    bool digit = false;
    bool point = false;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
        } else if (allowPoint && c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

std::optional<double> readAmount(const QString &text)
{
    if (!isAsciiNumber(text, true))
        return std::nullopt;
    bool ok = false;
    const double amount = text.toDouble(&ok);
    return ok ? std::optional<double>(amount) : std::nullopt;
}

bool expired(const RedPacketData &data)
{
    return data.status == 3 || data.status == 4;
}

QString yuan(double amount)
{
    return u"¥"_s + money::format(amount);
}

} // namespace

// --- send sheet ----------------------------------------------------------------------------------------

QString defaultGreeting()
{
    return u"恭喜发财，大吉大利"_s;
}

QString initialCount()
{
    return u"1"_s;
}

QString balanceLine(double balance)
{
    return u"余额 "_s + yuan(balance);
}

SendCheck checkSend(
    const QString &amountText, const QString &countText, const QString &greetingText, double balance)
{
    SendCheck check;
    const std::optional<double> amount = readAmount(amountText.trimmed());
    const QString count = countText.trimmed();
    bool countOk = isAsciiNumber(count, false);
    // toInt writes back into countOk, so a run of digits too large for an int, such as
    // "99999999999", falls back to 1 like unreadable text; "0" is readable and stays 0.
    const int countValue = countOk ? count.toInt(&countOk) : 1;
    check.values.count = countOk ? countValue : 1;
    const QString greeting = greetingText.trimmed();
    check.values.greeting = greeting.isEmpty() ? defaultGreeting() : greeting;
    if (!amount || !money::isSendable(*amount)) {
        check.error = u"请输入有效金额"_s;
        return check;
    }
    // Reached only with a sendable amount; after the amount error above, values.amount is still
    // 0.0, whereas a balance error leaves every value filled in.
    check.values.amount = *amount;
    if (money::greater(*amount, balance))
        check.error = u"余额不足，请先充值"_s;
    return check;
}

qint64 ClientToken::currentMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

ClientToken::ClientToken(qint64 nowMicros)
    : _micros(nowMicros)
{
}

bool ClientToken::afterFailure(const QString &error, qint64 nowMicros)
{
    // The decision hangs on this phrase in the error text; an error worded differently keeps the
    // token, so the retry is recognised as the same send.
    if (!error.contains(u"重新发送"_s))
        return false;
    // The server has refused this token for good: a repeat of it would be refused again.
    _micros = nowMicros > _micros ? nowMicros : _micros + 1;
    return true;
}

// --- open dialog ---------------------------------------------------------------------------------------

bool iAmSender(const DialogFacts &f)
{
    return f.senderId == f.me;
}

bool claimedByMe(const DialogFacts &f)
{
    return f.data && f.data->isClaimedBy(f.me);
}

bool canOpen(const DialogFacts &f)
{
    // An attempt that failed also counts as opened, so one dialog never offers a second claim.
    if (f.opened || f.opening || claimedByMe(f))
        return false;
    if (iAmSender(f) && !f.groupChat)
        return false;
    return f.data && f.data->status == 1 && !f.data->isFullyClaimed();
}

QString resultText(const DialogFacts &f)
{
    // What this dialog's claim returned, else what the claim list says I received earlier.
    std::optional<double> amount = f.claimedAmount;
    if (!amount && f.data)
        amount = f.data->amountFor(f.me);
    // Expiry takes precedence over being fully claimed, so a packet that is both goes to the
    // branch below.
    const bool allClaimed = f.data && f.data->isFullyClaimed() && !expired(*f.data);
    if (allClaimed) {
        if (amount)
            return yuan(*amount);
    } else {
        // The order decides which text wins: an expired packet reads as expired even to someone
        // who received a share, and a claim error hides an amount.
        if (f.data && expired(*f.data))
            return u"红包已过期"_s;
        if (f.claimError == u"红包已退回"_s)
            return u"红包已过期"_s;
        if (f.claimError)
            return *f.claimError;
        if (amount)
            return yuan(*amount);
        if (iAmSender(f) && f.data && f.data->status == 1)
            return u"已发送 "_s + yuan(f.data->totalAmount);
    }
    // Reached when no branch above had a text, for instance a fully claimed packet of which this
    // user got nothing.
    return claimedByMe(f) ? u"已领取"_s : u"红包已领完"_s;
}

bool showsCheckMark(const DialogFacts &f)
{
    return f.claimedAmount.has_value() || claimedByMe(f);
}

bool showsAllClaimedLine(const DialogFacts &f)
{
    return f.data && f.data->isFullyClaimed() && !expired(*f.data);
}

QString senderLine(const QString &senderName)
{
    return senderName + u" 的红包"_s;
}

QString claimName(const RedPacketClaim &claim, const QString &knownName)
{
    const QString nickname = claim.nickname.trimmed();
    if (!nickname.isEmpty())
        return nickname;
    if (!knownName.isEmpty())
        return knownName;
    return u"用户"_s;
}

QString claimAmountText(const RedPacketClaim &claim)
{
    return yuan(claim.amount);
}

} // namespace redpacketrules
