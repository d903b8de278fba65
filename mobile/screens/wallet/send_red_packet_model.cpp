/*
 * Connects the send sheet to the provider: it reports the balance and conversation kind, filters
 * edits, and carries one send at a time from the field texts to the server. A send passes through
 * the rules' check first, and its outcome comes back as a signal, either sent or notice. The
 * provider must be in place before completion, because that is when the change subscription is
 * made.
 */
#include "send_red_packet_model.h"

#include "mobile/core/api/async.h"
#include "mobile/providers/im_provider.h"
#include "mobile/widgets/im_provider_qml.h"
#include "wallet_input.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {
QVariantMap editMap(const walletinput::Edit &edit)
{
    return {{u"text"_s, edit.text}, {u"caret"_s, int(edit.caret)}};
}
} // namespace

SendRedPacketModel::SendRedPacketModel(QObject *parent)
    : QObject(parent)
{
}

SendRedPacketModel::SendRedPacketModel(ImProvider *provider, const QString &chatId, QObject *parent)
    : QObject(parent)
    , _provider(provider)
    , _chatId(chatId)
{
    componentComplete();
}

// QML calls this after the initial properties are set; the constructor that takes a provider calls
// it itself. It should run once per model, since each run adds another connection to the provider.
void SendRedPacketModel::componentComplete()
{
    _completed = true;
    if (!_provider) {
        if (QQmlEngine *engine = qmlEngine(this))
            _provider = ImProviderQml::create(engine, engine);
    }
    _attach();
}

void SendRedPacketModel::_attach()
{
    if (!_provider)
        return;
    // The balance line follows every wallet refresh while the sheet is open.
    connect(_provider, &ImProvider::changedParts, this, [this](const ChangeSet &what) {
        // Chats matter as well as the wallet because isGroup looks the conversation up on each
        // read, and the chat may arrive after the sheet opens.
        if (what.hasAny({ChangeSet::wallet, ChangeSet::chats, ChangeSet::session}))
            emit stateChanged();
    });
    emit stateChanged();
}

void SendRedPacketModel::setChatId(const QString &id)
{
    if (_completed || id == _chatId)
        return;
    _chatId = id;
    emit chatIdChanged();
}

bool SendRedPacketModel::isGroup() const
{
    if (!_provider)
        return false;
    const std::optional<Chat> chat = _provider->chatById(_chatId);
    return chat && chat->type == ChatType::group;
}

QString SendRedPacketModel::balanceLine() const
{
    return redpacketrules::balanceLine(_provider ? _provider->walletBalance() : 0.0);
}

QVariantMap SendRedPacketModel::filterAmount(const QString &text, int caret)
{
    return editMap(walletinput::keepLeadingAmount(text, caret));
}

QVariantMap SendRedPacketModel::filterCount(const QString &text, int caret)
{
    return editMap(walletinput::keepDigits(text, caret));
}

void SendRedPacketModel::send(const QString &amountText, const QString &countText, const QString &greetingText)
{
    fireAndForget(sendNow(amountText, countText, greetingText), "sendRedPacket");
}

// The texts are taken by value because the coroutine outlives the call that started it, and
// references could dangle once it suspends.
QCoro::Task<void> SendRedPacketModel::sendNow(QString amountText, QString countText, QString greetingText)
{
    // A second tap while the first is on its way would put the money in twice.
    if (_sending || !_provider)
        co_return;
    // A private conversation has no count field; whatever the text, it sends one part.
    const QString count = isGroup() ? countText : initialCount();
    const redpacketrules::SendCheck check
        = redpacketrules::checkSend(amountText, count, greetingText, _provider->walletBalance());
    if (check.error) {
        emit notice(*check.error);
        co_return;
    }
    // Set before the await, so a second call made while this one is suspended stops at the guard
    // above.
    _sending = true;
    emit sendingChanged();
    QPointer<SendRedPacketModel> self(this);
    const std::optional<QString> error = co_await _provider->sendRedPacket(
        _chatId, check.values.amount, _token.value(), check.values.count, check.values.greeting);
    // The sheet may have closed during the await, destroying the model; no member may be touched
    // before this test.
    if (!self)
        co_return;
    _sending = false;
    if (!error) {
        emit sendingChanged();
        emit sent();
        co_return;
    }
    // The token changes before sendingChanged goes out because clientToken is announced by that
    // same signal; the other order would let bindings keep the old value.
    _token.afterFailure(*error);
    emit sendingChanged();
    emit notice(*error);
}
