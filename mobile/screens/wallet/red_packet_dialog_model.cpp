#include "red_packet_dialog_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/occurrence_keys.h"
#include "mobile/providers/change_set.h"
#include "mobile/providers/im_provider.h"
#include "mobile/widgets/im_provider_qml.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

QHash<int, QByteArray> RedPacketClaimModel::roleNames() const
{
    return {{NameRole, "name"}, {AmountTextRole, "amountText"}};
}

QVariant RedPacketClaimModel::roleData(const RedPacketClaimRow &row, int role) const
{
    switch (role) {
    case NameRole:
        return row.name;
    case AmountTextRole:
        return row.amountText;
    default:
        return {};
    }
}

void RedPacketClaimModel::sync(const QList<RedPacketClaimRow> &rows)
{
    const int before = rowCount();
    setRows(rows);
    if (rowCount() != before)
        emit countChanged();
}

RedPacketDialogModel::RedPacketDialogModel(QObject *parent)
    : QObject(parent)
{
}

RedPacketDialogModel::RedPacketDialogModel(
    ImProvider *provider, const QString &chatId, const Message &tapped, QObject *parent)
    : QObject(parent)
    , _provider(provider)
    , _chatId(chatId)
    , _messageId(tapped.id)
    , _tapped(tapped)
{
    componentComplete();
}

void RedPacketDialogModel::setChatId(const QString &id)
{
    if (_completed || id == _chatId)
        return;
    _chatId = id;
    emit idsChanged();
}

void RedPacketDialogModel::setMessageId(const QString &id)
{
    if (_completed || id == _messageId)
        return;
    _messageId = id;
    emit idsChanged();
}

void RedPacketDialogModel::componentComplete()
{
    _completed = true;
    if (!_provider) {
        if (QQmlEngine *engine = qmlEngine(this))
            _provider = ImProviderQml::create(engine, engine);
    }
    // The message as tapped: what the dialog shows should the message leave the list meanwhile.
    if (!_tapped)
        _tapped = _liveMessage();
    _attach();
}

void RedPacketDialogModel::_attach()
{
    if (!_provider)
        return;
    connect(_provider, &ImProvider::changedParts, this, &RedPacketDialogModel::_onChanged);
    _refresh();
}

void RedPacketDialogModel::_onChanged(const ChangeSet &what)
{
    if (what.touchesMessagesOf(_chatId) || what.hasAny({ChangeSet::users, ChangeSet::session, ChangeSet::chats}))
        _refresh();
}

void RedPacketDialogModel::_refresh()
{
    QList<RedPacketClaimRow> rows;
    const std::optional<RedPacketData> data = facts().data;
    if (data && _provider) {
        keyed_rows::OccurrenceKeys keys;
        for (const RedPacketClaim &claim : data->claims) {
            // The same person listed twice still gets two rows.
            rows.append({keys.next(claim.userId),
                redpacketrules::claimName(claim, _provider->displayNameOf(claim.userId)),
                redpacketrules::claimAmountText(claim)});
        }
    }
    _claims.sync(rows);
    emit changed();
}

std::optional<Message> RedPacketDialogModel::_liveMessage() const
{
    if (!_provider)
        return std::nullopt;
    for (const Message &m : _provider->messagesForChat(_chatId)) {
        if (m.id == _messageId)
            return m;
    }
    return std::nullopt;
}

QString RedPacketDialogModel::_senderId() const
{
    return _tapped ? _tapped->senderId : QString();
}

redpacketrules::DialogFacts RedPacketDialogModel::facts() const
{
    redpacketrules::DialogFacts f;
    const std::optional<Message> live = _liveMessage();
    if (live && live->redPacket)
        f.data = live->redPacket;
    else if (_tapped)
        f.data = _tapped->redPacket;
    f.senderId = _senderId();
    if (_provider) {
        f.me = _provider->currentUser().id;
        const std::optional<Chat> chat = _provider->chatById(_chatId);
        f.groupChat = chat && chat->type == ChatType::group;
    }
    f.opening = _opening;
    f.opened = _opened;
    f.claimedAmount = _claimedAmount;
    f.claimError = _claimError;
    return f;
}

QString RedPacketDialogModel::senderInitials() const
{
    if (!_provider || !_provider->userById(_senderId()))
        return u"?"_s;
    return _provider->userInitials(_senderId());
}

QString RedPacketDialogModel::senderLine() const
{
    const QString name
        = _provider && _provider->userById(_senderId()) ? _provider->displayNameOf(_senderId()) : QString();
    return redpacketrules::senderLine(name);
}

QString RedPacketDialogModel::greeting() const
{
    return _tapped ? _tapped->content : QString();
}

void RedPacketDialogModel::start()
{
    fireAndForget(startNow(), "loadRedPacket");
}

QCoro::Task<void> RedPacketDialogModel::startNow()
{
    if (!_provider)
        co_return;
    QPointer<RedPacketDialogModel> self(this);
    co_await _provider->loadRedPacket(_chatId, _messageId);
    if (!self)
        co_return;
    // Also after a failed load, which the load never reports: the list then shows what is known.
    _detailLoaded = true;
    _refresh();
}

void RedPacketDialogModel::open()
{
    fireAndForget(openNow(), "claimRedPacket");
}

QCoro::Task<void> RedPacketDialogModel::openNow()
{
    if (_opening || !_provider || !canOpen())
        co_return;
    _opening = true;
    emit changed();
    QPointer<RedPacketDialogModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const QString chatId = _chatId;
    const QString messageId = _messageId;
    const ClaimResult result = co_await provider->claimRedPacket(chatId, messageId);
    if (!self)
        co_return;
    // A refused claim says nothing of the packet's state: the dialog shows it as it is now.
    if (result.error && provider) {
        co_await provider->loadRedPacket(chatId, messageId);
        if (!self)
            co_return;
    }
    _opening = false;
    _opened = true;
    _claimError = result.error;
    _claimedAmount = result.amount;
    _detailLoaded = true;
    _refresh();
}
