#pragma once

#include "mobile/models/red_packet.h"

#include <QString>
#include <optional>

// The rules of the red packet send sheet and the open dialog.
namespace redpacketrules {

// --- send sheet ----------------------------------------------------------------------------------------

QString defaultGreeting(); // "恭喜发财，大吉大利", also what an empty greeting sends
QString initialCount(); // "1"
QString balanceLine(double balance); // "余额 ¥" and the balance

struct SendValues {
    double amount = 0.0;
    int count = 1;
    QString greeting;
    bool operator==(const SendValues &) const = default;
};
struct SendCheck {
    std::optional<QString> error;
    SendValues values;
};
// Reads the three fields and runs the sheet's own checks in their order: a readable amount above 0,
// then the balance, compared in fen (an amount equal to the balance is sent). The count is 1 when its
// text does not read as a whole number; the count itself is the server's to judge.
SendCheck checkSend(
    const QString &amountText, const QString &countText, const QString &greetingText, double balance);

// The client token of one sheet: the server recognises a retried send by it and sends the packet
// once. It stays across failed attempts and is renewed only after a failure that asks to send again,
// and then it always changes, even when the clock has not moved on.
class ClientToken {
public:
    static qint64 currentMicros(); // microseconds since the epoch
    explicit ClientToken(qint64 nowMicros = currentMicros());
    QString value() const { return QString::number(_micros); }
    // True when the token was renewed.
    bool afterFailure(const QString &error, qint64 nowMicros = currentMicros());

private:
    qint64 _micros;
};

// --- open dialog ---------------------------------------------------------------------------------------

// What the dialog knows at a redraw.
struct DialogFacts {
    std::optional<RedPacketData> data; // the live state of the packet, else the tapped message's own
    QString me; // the signed-in user
    QString senderId; // the message's sender
    bool groupChat = false; // the conversation is known and is a group
    bool opening = false; // a claim is running
    bool opened = false; // this dialog made its claim, whatever came of it
    std::optional<double> claimedAmount; // what the claim returned
    std::optional<QString> claimError;
};

bool iAmSender(const DialogFacts &f);
bool claimedByMe(const DialogFacts &f);
// The sender of a packet in a private conversation cannot claim it; in a group he can.
bool canOpen(const DialogFacts &f);
QString resultText(const DialogFacts &f);
// A check mark for money received, an information mark otherwise.
bool showsCheckMark(const DialogFacts &f);
// "红包已被领完" under the result, for a packet that is all claimed and not expired.
bool showsAllClaimedLine(const DialogFacts &f);
QString senderLine(const QString &senderName); // the name and " 的红包"

// A row of the claim list: the trimmed nickname the server gives, else the name the client knows
// for the user, else "用户".
QString claimName(const RedPacketClaim &claim, const QString &knownName);
QString claimAmountText(const RedPacketClaim &claim); // "¥" and the amount

} // namespace redpacketrules
