/*
 * Runs the conversation list's server requests and the message search dialog. Both models start a
 * coroutine from a plain method, wait for the provider, check that they still exist and only then
 * emit signals. The workspace model keeps no result of its own, whereas the search model holds the
 * text, busy, error and searched state that its dialog shows. While searched is set, the
 * conversation list is empty, and the hits travel separately through found().
 */
#include "chat_workspace_model.h"

#include "mobile/core/api/async.h"
#include "mobile/screens/profile/people_format.h"

#include <QColor>
#include <QVariantMap>

ChatWorkspaceModel::ChatWorkspaceModel(QObject *parent)
    : QObject(parent)
{
}

void ChatWorkspaceModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    _provider = provider;
    emit providerChanged();
}

void ChatWorkspaceModel::setRows(ChatListModel *rows)
{
    if (_rows == rows)
        return;
    _rows = rows;
    emit rowsChanged();
}

void ChatWorkspaceModel::toggleMute(const QString &chatId)
{
    if (_provider)
        fireAndForget(_toggleMute(chatId), "toggleMute");
}

// Takes the id by value, so the coroutine owns its copy after the caller's string is gone; the
// other coroutines here do the same.
QCoro::Task<void> ChatWorkspaceModel::_toggleMute(QString chatId)
{
    QPointer<ChatWorkspaceModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const std::optional<QString> error = co_await provider->toggleMute(chatId);
    // Success is silent here, since only a failure needs a message.
    if (!self || !error)
        co_return;
    // The toast is dropped when the list no longer shows the conversation. With no list set there
    // is nothing to check against, and the toast is sent.
    if (_rows && _rows->indexOf(chatId) < 0)
        co_return;
    emit toast(*error);
}

void ChatWorkspaceModel::startPrivateChat(const QString &userId)
{
    if (_provider)
        fireAndForget(_startPrivateChat(userId), "openPrivateChat");
}

QCoro::Task<void> ChatWorkspaceModel::_startPrivateChat(QString userId)
{
    // Guards against this object being destroyed during the wait; emitting a signal afterwards
    // would otherwise touch freed memory.
    QPointer<ChatWorkspaceModel> self(this);
    const people::PrivateChatOpen opened = co_await people::openPrivateChat(_provider, userId);
    if (!self)
        co_return;
    if (opened.error)
        emit toast(*opened.error);
    else
        emit showChat(opened.chatId);
}

// Builds a fresh snapshot on each call and has no change signal, so a caller has to ask again to
// see later changes. Without a provider it is empty.
QVariantList ChatWorkspaceModel::contacts() const
{
    QVariantList out;
    if (!_provider)
        return out;
    for (const User &u : _provider->contacts()) {
        out.append(QVariantMap{
            {QStringLiteral("userId"), u.id},
            {QStringLiteral("name"), _provider->displayNameOf(u.id)},
            {QStringLiteral("imNumber"), u.imNumber},
            {QStringLiteral("initials"), _provider->userInitials(u.id)},
            {QStringLiteral("avatarColor"), QVariant::fromValue(QColor::fromRgba(u.avatarColor))},
            {QStringLiteral("avatar"), u.avatar.value_or(QString())},
            {QStringLiteral("online"), u.isOnline},
        });
    }
    return out;
}

// ---- message search ----

// The list shows conversation titles, which for a private conversation are the peer's name.
MessageSearchModel::MessageSearchModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::chats, ChangeSet::users, ChangeSet::session}, parent)
{
}

void MessageSearchModel::setText(const QString &text)
{
    // The same text still goes through after a search: setting "abc" again once "abc" was searched
    // clears the flag and brings the conversations back.
    if (_text == text && !_searched)
        return;
    _text = text;
    _searched = false;
    emit stateChanged();
    emit conversationsChanged();
}

QVariantList MessageSearchModel::conversations() const
{
    QVariantList out;
    if (!_provider || _searched)
        return out;
    // Matching ignores case and surrounding blanks, so " Bob " finds "bobby". A text of blanks
    // only counts as empty and lists the conversations that are not archived.
    const QString q = _text.trimmed().toLower();
    for (const Chat &chat : _provider->chats()) {
        const QString title = _provider->chatDisplayTitle(chat);
        // A title search reaches the archive too; the plain list leaves it out.
        if (q.isEmpty() ? chat.isArchived : !title.toLower().contains(q))
            continue;
        out.append(QVariantMap{
            {QStringLiteral("chatId"), chat.id},
            {QStringLiteral("title"), title},
            {QStringLiteral("initials"), _provider->chatInitials(chat)},
            {QStringLiteral("avatarColor"), QVariant::fromValue(QColor::fromRgba(chat.avatarColor))},
            {QStringLiteral("isGroup"), chat.type == ChatType::group},
        });
    }
    return out;
}

void MessageSearchModel::run()
{
    const QString q = _text.trimmed();
    _busy = true;
    _error.clear();
    // Set before the signals below, so that conversations() already returns an empty list when it
    // is read again.
    _searched = !q.isEmpty();
    if (q.isEmpty() || !_provider) {
        _busy = false;
        // Needed for a non-blank text without a provider, where the flag was set just above
        // although no search starts.
        _searched = false;
        emit stateChanged();
        emit conversationsChanged();
        return;
    }
    // The busy state is announced before the request starts, so the end of the search always comes
    // after its beginning.
    emit stateChanged();
    emit conversationsChanged();
    fireAndForget(_run(q), "searchMessages");
}

QCoro::Task<void> MessageSearchModel::_run(QString query)
{
    QPointer<MessageSearchModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const MessageSearchResult result = co_await provider->searchMessages(query);
    if (!self)
        co_return;
    _busy = false;
    // A successful answer carries no error and leaves the text empty.
    _error = result.error.value_or(QString());
    emit stateChanged();
    // After a failure searched stays set, so the conversations remain hidden until the text is set
    // again or a blank search is run.
    if (result.error)
        co_return;
    QVariantList hits;
    for (const MessageSearchHit &hit : result.items) {
        hits.append(QVariantMap{
            {QStringLiteral("conversationId"), hit.conversationId},
            {QStringLiteral("conversationTitle"), hit.conversationTitle},
            {QStringLiteral("snippet"), hit.snippet},
        });
    }
    // Hands back the query that was sent, because the text may have been edited during the wait.
    emit found(query, hits);
}
