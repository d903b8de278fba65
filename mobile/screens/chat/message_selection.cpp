/*
 * Holds the ids chosen in a conversation's selection mode and forwards or deletes those messages.
 * The actions take their messages from selectedInOrder, which filters the conversation's shown
 * messages by the id set, so they follow the list's order and skip ids that are no longer shown.
 * Checks return a refusal or the question for a dialog, and the coroutines test their conditions
 * again before they act. Since the object may be destroyed while a request is waiting, each
 * coroutine checks a QPointer to itself before it touches members again.
 */
#include "message_selection.h"

#include "mobile/core/api/async.h"
#include "mobile/models/current_user.h"

using namespace Qt::StringLiterals;

namespace {
const QString kNothingSelected = u"请先选择消息"_s;

// The delete questions answer with one of two map shapes: this one holds only `refusal`, while
// question() holds the dialog texts and never that key. deleteEveryoneNow tells them apart by this
// key, so it must not appear in both.
QVariantMap refusal(const QString &text)
{
    return {{u"refusal"_s, text}};
}

QVariantMap question(const QString &title, const QString &message, const QString &confirmText)
{
    return {{u"title"_s, title}, {u"message"_s, message}, {u"confirmText"_s, confirmText}, {u"danger"_s, true}};
}

QList<QString> idsOf(const QList<Message> &messages)
{
    QList<QString> ids;
    ids.reserve(messages.size());
    for (const Message &m : messages)
        ids.append(m.id);
    return ids;
}
} // namespace

MessageSelection::MessageSelection(QObject *parent)
    : QObject(parent)
{
}

void MessageSelection::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    // Without this a replaced provider would go on triggering the lambda below, and setting it
    // again later would connect it twice.
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    // Whether the shown selection is all one's own follows the list (a message may leave it).
    if (_provider)
        connect(_provider, &ImProvider::changedParts, this, [this] {
            if (_active)
                emit changed();
        });
    emit changed();
}

void MessageSelection::setConversation(ConversationViewModel *conversation)
{
    if (_conversation == conversation)
        return;
    _conversation = conversation;
    emit changed();
}

QString MessageSelection::_chatId() const
{
    return _conversation ? _conversation->chatId() : QString();
}

// Without a provider, or when it does not know the chat, the answer is false, so the texts fall
// back to those of a private conversation.
bool MessageSelection::_isGroup() const
{
    const auto chat = _provider ? _provider->chatById(_chatId()) : std::nullopt;
    return chat && chat->type == ChatType::group;
}

// Sorted by id text, so the same selection gives the same list whatever the order of the set. This
// is not the order of the conversation; selectedInOrder gives that.
QStringList MessageSelection::selectedIds() const
{
    QStringList ids(_selected.cbegin(), _selected.cend());
    ids.sort();
    return ids;
}

QString MessageSelection::title() const
{
    return u"已选 %1 条"_s.arg(_selected.size());
}

QString MessageSelection::everyoneButtonText() const
{
    return _isGroup() ? u"对所有人"_s : u"对双方"_s;
}

// Walks the shown messages and not the set: with a, b, c shown and c, a, x selected the result is
// a, c. It is empty without a conversation.
QList<Message> MessageSelection::selectedInOrder() const
{
    QList<Message> out;
    if (!_conversation)
        return out;
    for (const Message &m : _conversation->shownMessages()) {
        if (_selected.contains(m.id))
            out.append(m);
    }
    return out;
}

bool MessageSelection::canDeleteEveryone() const
{
    const QList<Message> chosen = selectedInOrder();
    // std::all_of is true for an empty range, so without this test an empty selection would count
    // as deletable.
    if (chosen.isEmpty())
        return false;
    const QString me = currentUserId();
    return std::all_of(chosen.cbegin(), chosen.cend(), [&me](const Message &m) { return m.senderId == me; });
}

void MessageSelection::enter(const QString &messageId)
{
    // Replaces an earlier selection with this one message. The state is set before the signals go
    // out, so their receivers find the mode already active. Clearing the search brings
    // shownMessages back to the full list, from which selectedInOrder draws.
    _active = true;
    _selected = {messageId};
    if (_conversation) {
        _conversation->clearQuote();
        _conversation->setSearchQuery(QString());
    }
    emit changed();
    emit entered();
}

void MessageSelection::toggle(const QString &messageId)
{
    if (!_active)
        return;
    // remove returns false when the id was not selected, and then it is added. Taking out the last
    // id leaves the mode active with nothing selected, which the actions answer with
    // kNothingSelected.
    if (!_selected.remove(messageId))
        _selected.insert(messageId);
    emit changed();
}

void MessageSelection::exit()
{
    if (!_active && _selected.isEmpty())
        return;
    _active = false;
    _selected.clear();
    emit changed();
}

// Takes the ids that were deleted and not the current selection, which may have changed during the
// wait. A quote of another message stays.
void MessageSelection::_dropQuoteAmong(const QList<QString> &ids)
{
    if (_conversation && ids.contains(_conversation->quotedMessageId()))
        _conversation->clearQuote();
}

// ---- forwarding ----

QString MessageSelection::forwardRefusal() const
{
    // An empty result means that forwarding may go ahead. One red packet among the chosen messages
    // refuses the whole batch; it is not skipped.
    const QList<Message> chosen = selectedInOrder();
    if (chosen.isEmpty())
        return kNothingSelected;
    if (std::any_of(chosen.cbegin(), chosen.cend(), [](const Message &m) { return m.type == MessageType::redPacket; }))
        return u"选中内容含红包，不能转发"_s;
    return QString();
}

void MessageSelection::forwardTo(const QString &targetChatId)
{
    fireAndForget(forwardNow(targetChatId), "batchForward");
}

// The target id is taken by value, so the coroutine keeps its own copy across each co_await; a
// reference could outlive the caller's string.
QCoro::Task<void> MessageSelection::forwardNow(QString targetChatId)
{
    const QString refused = forwardRefusal();
    if (!refused.isEmpty()) {
        emit notice(refused);
        co_return;
    }
    // Everything the loop needs is copied out first: it goes on to its end after the page has closed.
    const QList<Message> chosen = selectedInOrder();
    const QPointer<ImProvider> provider = _provider;
    const QPointer<MessageSelection> self(this);
    int sent = 0;
    std::optional<QString> lastError;
    // Each send is awaited before the next starts, so the requests go out in conversation order. A
    // failed message does not stop the loop, but a destroyed provider does, and the remaining
    // messages then count as not sent.
    for (const Message &message : chosen) {
        if (!provider)
            break;
        const std::optional<QString> error = co_await provider->forwardMessage(targetChatId, message);
        if (error)
            lastError = error;
        else
            ++sent;
    }
    if (!self)
        co_return;
    // When nothing got through, the selection and the mode stay, so the user can try again.
    if (sent == 0) {
        emit notice(lastError.value_or(u"转发失败"_s));
        co_return;
    }
    exit();
    // With 5 chosen and 3 sent, the notice gives 3 and the last error only. The fallback text is
    // for a loop that ended early because the provider was gone, with no error returned.
    if (sent == chosen.size())
        emit notice(u"已转发 %1 条"_s.arg(sent));
    else
        emit notice(u"已转发 %1 条，部分失败：%2"_s.arg(sent).arg(lastError.value_or(u"未知错误"_s)));
}

// ---- deleting ----

QVariantMap MessageSelection::deleteLocalQuestion() const
{
    const qsizetype n = selectedInOrder().size();
    if (n == 0)
        return refusal(kNothingSelected);
    return question(u"删除消息"_s, u"将删除选中的 %1 条消息。只从自己这边消失，对方仍能看到。"_s.arg(n), u"删除"_s);
}

void MessageSelection::deleteLocal()
{
    fireAndForget(deleteLocalNow(), "batchDeleteLocal");
}

QCoro::Task<void> MessageSelection::deleteLocalNow()
{
    const QList<QString> ids = idsOf(selectedInOrder());
    if (ids.isEmpty() || !_provider) {
        emit notice(kNothingSelected);
        co_return;
    }
    const QPointer<MessageSelection> self(this);
    // The chat and the ids are fixed before the wait, so a change of conversation or selection
    // meanwhile does not alter what is deleted.
    const QString chatId = _chatId();
    const std::optional<QString> error = co_await _provider->deleteMessages(chatId, ids, u"self"_s);
    if (!self)
        co_return;
    // Confirmed is done: the mode ends whether or not the server took it.
    _dropQuoteAmong(ids);
    exit();
    if (error)
        emit notice(*error);
}

QVariantMap MessageSelection::deleteEveryoneQuestion() const
{
    const QList<Message> chosen = selectedInOrder();
    if (chosen.isEmpty())
        return refusal(kNothingSelected);
    const bool group = _isGroup();
    // In a group an admin may delete other members' messages, so the ownership test below is
    // skipped for one. A group whose profile is not available gives false, and then a single
    // message from someone else refuses the whole batch.
    bool manager = false;
    if (group && _provider) {
        const auto profile = _provider->groupProfileFor(_chatId());
        manager = profile && profile->isAdmin(_provider->currentUser().id);
    }
    const QString me = currentUserId();
    if (!manager && std::any_of(chosen.cbegin(), chosen.cend(), [&me](const Message &m) { return m.senderId != me; }))
        return refusal(u"只能删除自己发出的消息"_s);
    const QString label = group ? u"删除对所有人"_s : u"对双方删除"_s;
    const QString message = group ? u"将删除选中的 %1 条消息，群内所有成员都看不到。"_s : u"将删除选中的 %1 条消息，双方都看不到。"_s;
    return question(label, message.arg(chosen.size()), label);
}

void MessageSelection::deleteEveryone()
{
    fireAndForget(deleteEveryoneNow(), "batchDeleteEveryone");
}

QCoro::Task<void> MessageSelection::deleteEveryoneNow()
{
    // Runs the same test as the dialog once more, because the list or the admin role may have
    // changed while the question was open. A map without the key gives an empty string, which
    // means not refused.
    const QString refused = deleteEveryoneQuestion().value(u"refusal"_s).toString();
    if (!refused.isEmpty() || !_provider) {
        emit notice(refused.isEmpty() ? kNothingSelected : refused);
        co_return;
    }
    const QList<QString> ids = idsOf(selectedInOrder());
    const QPointer<MessageSelection> self(this);
    const QString chatId = _chatId();
    const std::optional<QString> error = co_await _provider->deleteMessages(chatId, ids, u"everyone"_s);
    if (!self)
        co_return;
    // A refusal keeps both the quote and the selection, so the user can try again.
    if (error) {
        emit notice(*error);
        co_return;
    }
    _dropQuoteAmong(ids);
    exit();
}
