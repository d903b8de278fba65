/*
 * Turns the provider's call records into display rows and runs the refresh, open-chat and
 * call-back actions. sync() rebuilds the rows and hands them to the keyed list, and the detail
 * getters look the selected id up in those same rows, so the list and the detail pane draw on one
 * set of values. A new selection therefore has to pass through sync() to reach the row flags. The
 * actions are coroutines started by plain invokable methods, and they report their outcome through
 * signals.
 */
#include "calls_workspace_model.h"

#include "call_history_format.h"
#include "mobile/core/api/async.h"
#include "mobile/models/clock.h"
#include "mobile/models/graphemes.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QHash<int, QByteArray> CallHistoryModel::roleNames() const
{
    return {
        {IdRole, "recordId"},
        {PeerIdRole, "peerId"},
        {NameRole, "name"},
        {LettersRole, "letters"},
        {ColorRole, "avatarColor"},
        {AvatarRole, "avatar"},
        {LabelRole, "label"},
        {TimeTextRole, "timeText"},
        {VideoRole, "video"},
        {SelectedRole, "selected"},
    };
}

QVariant CallHistoryModel::roleData(const CallHistoryRow &row, int role) const
{
    switch (role) {
    case IdRole:
        return row.id;
    case PeerIdRole:
        return row.peerId;
    case NameRole:
        return row.name;
    case LettersRole:
        return row.letters;
    case ColorRole:
        return QColor::fromRgba(row.color);
    case AvatarRole:
        return row.avatar;
    case LabelRole:
        return row.label;
    case TimeTextRole:
        return row.timeText;
    case VideoRole:
        return row.video;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

void CallHistoryModel::show(const QList<CallHistoryRow> &rows)
{
    // The count is taken before the rows change, so countChanged is emitted only when the number
    // differs, not when rows merely move or change their data.
    const int before = count();
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

// Names and avatars come from the directory and the remarks as well as the history.
CallsWorkspaceModel::CallsWorkspaceModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::calls, ChangeSet::users, ChangeSet::session}, parent)
{
}

// Reads _provider without a check, so callers must make sure it is set, as sync() does.
CallHistoryRow CallsWorkspaceModel::_rowFor(const CallRecord &record) const
{
    CallHistoryRow row;
    row.id = record.id;
    row.peerId = record.peerId;
    // A peer the provider knows supplies its current name, initials and color; otherwise the
    // values stored in the call record stand in.
    const std::optional<User> user = _provider->userById(record.peerId);
    if (user) {
        row.name = _provider->displayNameOf(user->id);
        row.letters = _provider->userInitials(user->id);
        row.color = user->avatarColor;
    } else {
        // With no nickname in the record either, the peer id keeps the entry identifiable: id 42
        // gives "用户42".
        row.name = record.peerNickname.isEmpty() ? u"用户"_s + record.peerId : record.peerNickname;
        row.letters = graphemes::first(row.name);
        row.color = record.peerAvatarColor;
    }
    // A known user without an avatar still falls back to the one in the record, and to an empty
    // string if that is missing too.
    row.avatar = user && user->avatar ? *user->avatar : record.peerAvatar.value_or(QString());
    row.label = call_history_format::label(record);
    // The text is fixed at this moment, so it ages only when the next sync() builds the row again.
    row.timeText = call_history_format::time(record.startedAt, Clock::now());
    row.startText = QLocale().toString(record.startedAt, u"yyyy-MM-dd HH:mm"_s);
    row.video = record.media == CallMedia::video;
    row.selected = !_selectedId.isEmpty() && record.id == _selectedId;
    return row;
}

void CallsWorkspaceModel::sync()
{
    QList<CallHistoryRow> rows;
    // Without a provider the list stays empty, which clears rows left from an earlier one.
    if (_provider) {
        const QList<CallRecord> history = _provider->calls();
        rows.reserve(history.size());
        for (const CallRecord &record : history)
            rows.append(_rowFor(record));
    }
    // The rows must be replaced before detailChanged, because the detail getters read them when
    // they are asked again.
    _rows.show(rows);
    emit detailChanged();
}

void CallsWorkspaceModel::select(const QString &id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    emit selectionChanged();
    // The selected flag is part of each row, so the rows are rebuilt to move it from the old entry
    // to the new one.
    sync();
}

std::optional<CallHistoryRow> CallsWorkspaceModel::_detail() const
{
    if (_selectedId.isEmpty())
        return std::nullopt;
    // Looked up by id each time, since a refresh can move the entry to another position or drop
    // it.
    const int at = _rows.indexOfKey(_selectedId);
    if (at < 0)
        return std::nullopt;
    // Returns a copy, which stays valid when the rows change later, for instance while an action
    // is waiting for the server.
    return *_rows.rowAt(at);
}

QString CallsWorkspaceModel::detailName() const
{
    const auto d = _detail();
    return d ? d->name : QString();
}

QString CallsWorkspaceModel::detailLetters() const
{
    const auto d = _detail();
    return d ? d->letters : QString();
}

QColor CallsWorkspaceModel::detailColor() const
{
    const auto d = _detail();
    // Without a detail this is the same color a row has by default.
    return QColor::fromRgba(d ? d->color : 0xFF3390EC);
}

QString CallsWorkspaceModel::detailAvatar() const
{
    const auto d = _detail();
    return d ? d->avatar : QString();
}

QString CallsWorkspaceModel::detailStart() const
{
    const auto d = _detail();
    return d ? d->startText : QString();
}

bool CallsWorkspaceModel::detailVideo() const
{
    const auto d = _detail();
    return d && d->video;
}

void CallsWorkspaceModel::refresh()
{
    fireAndForget(refreshNow(), "call history refresh");
}

QCoro::Task<void> CallsWorkspaceModel::refreshNow()
{
    // The model or the provider may be destroyed while the coroutine is suspended; these pointers
    // then become null, which the code can test after the wait.
    const QPointer<CallsWorkspaceModel> self(this);
    const QPointer<ImProvider> provider = _provider;
    if (!provider)
        co_return;
    _refreshing = true;
    emit refreshingChanged();
    const std::optional<QString> error = co_await provider->refreshCalls();
    if (!self)
        co_return;
    // Cleared before the error is looked at, so a failed refresh ends the busy state as well.
    _refreshing = false;
    emit refreshingChanged();
    if (error)
        emit toast(*error);
}

void CallsWorkspaceModel::openChat()
{
    fireAndForget(openChatNow(), "open chat from the call history");
}

QCoro::Task<void> CallsWorkspaceModel::openChatNow()
{
    const QPointer<CallsWorkspaceModel> self(this);
    const QPointer<ImProvider> provider = _provider;
    // The entry is fixed before the wait, so selecting another one meanwhile does not change whose
    // chat is opened.
    const auto detail = _detail();
    if (!provider || !detail)
        co_return;
    const ChatOpenResult result = co_await provider->openPrivateChat(detail->peerId);
    if (!self)
        co_return;
    // An answer can carry neither an error nor a chat id, and that case gets a message of its own.
    if (result.error)
        emit toast(*result.error);
    else if (!result.chatId)
        emit toast(u"无法打开会话"_s);
    else
        emit showChat(*result.chatId);
}

void CallsWorkspaceModel::redial()
{
    fireAndForget(redialNow(), "call back");
}

QCoro::Task<void> CallsWorkspaceModel::redialNow()
{
    const QPointer<CallsWorkspaceModel> self(this);
    const QPointer<ImProvider> provider = _provider;
    const auto detail = _detail();
    if (!provider || !detail)
        co_return;
    // Two statements: g++ 12 miscompiles co_await on a conditional of two tasks.
    std::optional<QString> error;
    if (detail->video)
        error = co_await provider->startVideoCall(detail->peerId);
    else
        error = co_await provider->startVoiceCall(detail->peerId);
    // The provider is tested again here because activeCall() is read from it after the wait.
    if (!self || !provider)
        co_return;
    if (error)
        emit toast(*error);
    else if (const auto &call = provider->activeCall())
        emit callScreenRequested(call->sessionId);
}
