/*
 * Turns one conversation held by the provider into rows, header values and signals for a chat
 * screen, and carries the screen's actions back. The provider constructor or componentComplete
 * opens it, reading the draft and the unread count on entry; start() then marks it as viewed and
 * fetches the first page. Provider changes arrive in _onChanged, which picks between a row rebuild
 * and a plain chatChanged. Longer work runs in coroutines that hold a QPointer to the model and
 * check it after waiting, since the screen may close meanwhile. _atEnd, _pendingNew and
 * _lastMessageCount together decide when to scroll and what the hint shows.
 */
#include "conversation_view_model.h"

#include "mobile/core/api/async.h"
#include "mobile/core/io/picked_picture.h"
#include "mobile/models/clock.h"
#include "mobile/models/color.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "mobile/widgets/file_picker.h"
#include "mobile/widgets/im_provider_qml.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>
#include <algorithm>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {
// The value string is what confirmationFor and runMenuEntryNow compare against, so a renamed value
// has to change there too.
QVariantMap entry(const QString &value, const QString &text, const QString &icon, bool danger = false)
{
    return {{u"value"_s, value}, {u"text"_s, text}, {u"icon"_s, icon}, {u"danger"_s, danger}};
}

QVariantMap question(const QString &title, const QString &message, const QString &confirmText, bool danger)
{
    return {
        {u"title"_s, title}, {u"message"_s, message}, {u"confirmText"_s, confirmText}, {u"danger"_s, danger}};
}
} // namespace

ConversationViewModel::ConversationViewModel(QObject *parent)
    : QObject(parent)
{
}

ConversationViewModel::ConversationViewModel(ImProvider *provider, const QString &chatId, QObject *parent)
    : QObject(parent)
    , _provider(provider)
    , _chatId(chatId)
{
    // An object built directly from C++ gets no componentComplete call from QML, so the
    // constructor completes the model itself.
    componentComplete();
}

ConversationViewModel::~ConversationViewModel()
{
    _close();
}

void ConversationViewModel::setChatId(const QString &id)
{
    // The conversation is fixed for the life of the view; another one gets a new model.
    if (_completed || id == _chatId)
        return;
    _chatId = id;
    emit chatIdChanged();
}

// Waits until QML has assigned the properties, so that _open sees the final chat id. A provider
// passed in is kept; otherwise the one of the QML engine is taken. With neither, the model stays
// unopened and its accessors give their defaults.
void ConversationViewModel::componentComplete()
{
    _completed = true;
    if (!_provider) {
        if (QQmlEngine *engine = qmlEngine(this))
            _provider = ImProviderQml::create(engine, engine);
    }
    _open();
}

// A missing provider or a second call leaves everything as it is, so the signal is connected once
// per opening. The first fetch of messages is left to start().
void ConversationViewModel::_open()
{
    if (!_provider || _opened)
        return;
    _opened = true;
    _seenSocketConnects = _provider->socketConnects();
    const std::optional<Chat> chat = _provider->chatById(_chatId);
    // Copied before start() marks the conversation as viewed, so the hint keeps the count from
    // entry even if the chat's own count drops. A chat that is not in the list counts as 0, which
    // consumes the hint at once.
    _entryUnread = chat ? chat->unreadCount : 0;
    _entryUnreadConsumed = _entryUnread < 1;
    _initialDraft = _provider->draftFor(_chatId);
    _composerText = _initialDraft;
    connect(_provider, &ImProvider::changedParts, this, &ConversationViewModel::_onChanged);
    _rebuild();
    _syncPoll();
}

// Names the viewed conversation before its page is asked for. startNow uses the provider without a
// check of its own and relies on the one made here.
void ConversationViewModel::start()
{
    if (!_provider)
        return;
    _provider->setViewingChat(_chatId);
    fireAndForget(startNow(), "openChat");
}

QCoro::Task<void> ConversationViewModel::startNow()
{
    QPointer<ConversationViewModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const QString chatId = _chatId;
    co_await provider->openChat(chatId);
    if (!self || !provider)
        co_return;
    // The provider's notification comes on a later turn; the rows are brought in now so that the
    // list is never declared empty while the page it waited for is already there. They go through
    // the same bookkeeping as notified rows, or the late notification would take them for new ones.
    _firstPageLoaded = true;
    _onRowsChanged();
    if (_jumpWaiting) {
        _jumpWaiting = false;
        jumpToEntryUnread();
    }
}

// The _opened flag makes this a no-op for a model that never opened. Disconnecting before the last
// two provider calls keeps changes they cause from coming back into an object that is being
// destroyed.
void ConversationViewModel::_close()
{
    if (!_opened)
        return;
    _opened = false;
    delete _pollTimer;
    _pollTimer = nullptr;
    delete _typingOffTimer;
    _typingOffTimer = nullptr;
    if (!_provider)
        return;
    disconnect(_provider, nullptr, this, nullptr);
    _provider->notifyTyping(_chatId, false);
    _provider->saveDraft(_chatId, _composerText);
}

// ---- staying current ----

void ConversationViewModel::_syncPoll()
{
    if (!_provider)
        return;
    const QString backend = _provider->realtimeProvider();
    // Just the link of the backend in use counts: a working link of another backend does not stop
    // the polling.
    const bool live = (backend == ImProvider::kLocalBackend && _provider->socketUp())
        || (backend == ImProvider::kTencentBackend && _provider->tencentUp())
        || (backend == ImProvider::kAmazonBackend && _provider->amazonUp());
    // A live link makes polling needless, so the timer goes. When the link drops, the next
    // realtime or session change comes through here again and starts a new one.
    if (live) {
        delete _pollTimer;
        _pollTimer = nullptr;
        return;
    }
    // A running timer is left alone, because restarting it on each notification would keep putting
    // off the next poll.
    if (_pollTimer)
        return;
    _pollTimer = new QTimer(this);
    _pollTimer->setInterval(pollInterval);
    connect(_pollTimer, &QTimer::timeout, this, [this] {
        if (_provider)
            fireAndForget(_provider->refreshMessages(_chatId), "poll");
    });
    _pollTimer->start();
}

void ConversationViewModel::_onChanged(const ChangeSet &what)
{
    if (!_provider)
        return;
    if (what.hasAny({ChangeSet::realtime, ChangeSet::session})) {
        // Comparing counts catches a drop and reconnect that both fell between two notifications,
        // which an up-or-down state would miss. Going from 3 to 5 leads to one refetch, which
        // brings in what may have been missed while the link was down.
        if (_provider->socketConnects() != _seenSocketConnects) {
            _seenSocketConnects = _provider->socketConnects();
            fireAndForget(_provider->refreshMessages(_chatId), "refetch");
        }
        _syncPoll();
    }
    // The rows show this conversation's messages, its typing row and their senders' names and faces;
    // news of other conversations, of presence or of settings leaves them alone.
    const bool rows = what.touchesMessagesOf(_chatId) || what.touchesTypingOf(_chatId)
        || what.hasAny({ChangeSet::users, ChangeSet::groups, ChangeSet::session})
        || (what.has(ChangeSet::chats) && _rowShapeChanged());
    if (rows) {
        // The rebuild inside this call emits chatChanged as well, so the header needs no second
        // signal and the method can end here.
        _onRowsChanged();
        return;
    }
    if (what.hasAny({ChangeSet::chats, ChangeSet::presence, ChangeSet::settings, ChangeSet::realtime}))
        emit chatChanged();
}

// Compares the chat with what the last _rebuild recorded. A chats change by itself rebuilds the
// rows when the group flag or the typing row differs; a new title or unread count does not.
bool ConversationViewModel::_rowShapeChanged() const
{
    return _shownGroup != isGroup() || _shownTypingRow != (!searching() && peerTyping());
}

void ConversationViewModel::_onRowsChanged()
{
    const QList<Message> list = _provider->messagesForChat(_chatId);
    // Counted before the rebuild, because _rebuild emits viewChanged and the hint must have its
    // new number by then.
    _noteIncoming(list);
    _rebuild();
    // For a reader at the end, going from 0 to 20 messages jumps there, 20 to 21 asks to follow,
    // and 21 to 20 after a deletion just records the count. Away from the end nothing scrolls.
    if (list.size() != _lastMessageCount) {
        const bool grew = list.size() > _lastMessageCount;
        const bool first = _lastMessageCount == 0;
        _lastMessageCount = int(list.size());
        // The first messages are not followed but shown from the end at once: an animation from the
        // top would draw the beginning of the history first.
        if (grew && _atEnd && !searching()) {
            if (first)
                emit scrollToEndRequested(true);
            else
                emit followEndRequested();
        }
    }
}

// Brings rows in without asking for a scroll. Recording the count is what keeps the later
// notification quiet: after a page takes the list from 30 to 50, _onRowsChanged finds 50 equal to
// 50. _noteIncoming is not run here, so the notification still does that part.
void ConversationViewModel::_takeRowsQuietly()
{
    if (!_provider)
        return;
    _rebuild();
    _lastMessageCount = int(_provider->messagesForChat(_chatId).size());
}

// Counts messages from others that arrived after the last seen one while the reader is away from
// the end. With a, b, c, d in the list, b last seen, c one's own and d from a peer, _pendingNew
// rises by 1. The list must run from oldest to newest.
void ConversationViewModel::_noteIncoming(const QList<Message> &list)
{
    if (searching() || list.isEmpty())
        return;
    const QString newest = list.constLast().id;
    // The first list that is not empty just sets the mark: its messages are history, not news.
    if (!_lastSeenMessageId) {
        _lastSeenMessageId = newest;
        return;
    }
    if (*_lastSeenMessageId == newest)
        return;
    qsizetype seen = -1;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i].id == *_lastSeenMessageId) {
            seen = i;
            break;
        }
    }
    // The mark moves even when nothing is counted; otherwise messages read at the end would be
    // counted once the reader has scrolled up. If the old mark is no longer in the list, the
    // number of new messages cannot be told and none is added.
    _lastSeenMessageId = newest;
    if (seen < 0 || _atEnd)
        return;
    const QString me = currentUserId();
    for (qsizetype i = seen + 1; i < list.size(); ++i) {
        if (list[i].senderId != me)
            ++_pendingNew;
    }
}

// Handed to the row model as its lookup. An unknown user gives the default sender, without known
// being set; a later change to the users rebuilds the rows and asks again. In a group the name
// comes from the membership, so it can differ from the one used in a private chat.
MessageSender ConversationViewModel::_sender(const QString &senderId) const
{
    MessageSender out;
    if (!_provider)
        return out;
    const std::optional<User> user = _provider->userById(senderId);
    if (!user)
        return out;
    out.known = true;
    out.name = isGroup() ? _provider->chatMemberName(_chatId, senderId) : _provider->displayNameOf(senderId);
    out.initials = _provider->userInitials(senderId);
    out.avatarColor = user->avatarColor;
    out.avatar = user->avatar.value_or(QString());
    return out;
}

void ConversationViewModel::_rebuild()
{
    if (!_provider)
        return;
    // This and _shownTypingRow are the record that _rowShapeChanged reads. They must be updated in
    // each rebuild, or a later chats change would be compared with rows that are no longer shown.
    _shownGroup = isGroup();
    _model.setGroup(_shownGroup);
    const bool typingRow = !searching() && peerTyping();
    _shownTypingRow = typingRow;
    _model.sync(shownMessages(), typingRow, [this](const QString &id) { return _sender(id); });
    emit chatChanged();
    emit viewChanged();
    emit rowsRebuilt();
}

// Expects a query already in lower case. Under searchContent the content of every message type is
// searched. Otherwise the type decides: a file is found by its name, so "pdf" finds "Report.PDF",
// and types such as red packets never match.
bool ConversationViewModel::_matches(const Message &m, const QString &lowerQuery) const
{
    if (_searchRule == searchContent)
        return m.content.toLower().contains(lowerQuery);
    switch (m.type) {
    case MessageType::text:
    case MessageType::sticker:
        return m.content.toLower().contains(lowerQuery);
    case MessageType::file:
        return m.fileName.value_or(QString()).toLower().contains(lowerQuery);
    default:
        return false;
    }
}

QList<Message> ConversationViewModel::shownMessages() const
{
    if (!_provider)
        return {};
    QList<Message> list = _provider->messagesForChat(_chatId);
    if (!searching())
        return list;
    // Prepared once for the whole list, since _matches lowers just the message's side. The removal
    // below works on a local list and leaves the provider's messages untouched.
    const QString query = _searchQuery.trimmed().toLower();
    list.removeIf([&](const Message &m) { return !_matches(m, query); });
    return list;
}

void ConversationViewModel::setSearchQuery(const QString &text)
{
    if (text == _searchQuery)
        return;
    // The filter changes the rows but not the number of messages in the conversation, so _rebuild
    // is called directly; _lastMessageCount stays as it is and no scroll is requested.
    _searchQuery = text;
    _rebuild();
}

// ---- what the screen shows ----

bool ConversationViewModel::chatExists() const
{
    return _provider && _provider->chatById(_chatId).has_value();
}

bool ConversationViewModel::isGroup() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    return chat && chat->type == ChatType::group;
}

// Like the other header values, this looks the chat up on each call, so a chat that has left the
// list gives an empty title instead of an old one.
QString ConversationViewModel::title() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    return chat ? _provider->chatDisplayTitle(*chat) : QString();
}

QString ConversationViewModel::initials() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    return chat ? _provider->chatInitials(*chat) : QString();
}

QColor ConversationViewModel::avatarColor() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    return QColor::fromRgba(chat ? chat->avatarColor : argb::kDefault);
}

// Presence can be missing even for a known chat. This tells that case apart from being offline, as
// online() answers false to both.
bool ConversationViewModel::hasPresence() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    return chat && _provider->chatPresence(*chat).has_value();
}

bool ConversationViewModel::online() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    const auto presence = chat ? _provider->chatPresence(*chat) : std::nullopt;
    return presence && presence->online;
}

QString ConversationViewModel::presenceText() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    const auto presence = chat ? _provider->chatPresence(*chat) : std::nullopt;
    return presence ? presence->text : QString();
}

bool ConversationViewModel::canSend() const
{
    return _provider && _provider->canSendMessage(_chatId);
}

bool ConversationViewModel::voiceCallsOn() const
{
    if (!_provider)
        return false;
    return isGroup() ? _provider->settings().groupVoiceCallsOn : _provider->settings().privateVoiceCallsOn;
}

bool ConversationViewModel::videoCallsOn() const
{
    if (!_provider)
        return false;
    return isGroup() ? _provider->settings().groupVideoCallsOn : _provider->settings().privateVideoCallsOn;
}

bool ConversationViewModel::peerTyping() const
{
    const auto chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    return chat && chat->isTyping;
}

bool ConversationViewModel::hintShown() const
{
    if (searching())
        return false;
    return (_pendingNew > 0 && !_atEnd) || (!_entryUnreadConsumed && _entryUnread > 0);
}

// New messages below win over unread ones above. With 5 unread on entry and 2 new ones while
// scrolled up, the hint points down and shows 2; back at the end _pendingNew is 0, and it points
// up with 5 until that jump is done.
bool ConversationViewModel::hintUp() const
{
    return !(_pendingNew > 0 && !_atEnd);
}

int ConversationViewModel::hintCount() const
{
    return hintUp() ? _entryUnread : _pendingNew;
}

QString ConversationViewModel::quoteText() const
{
    return _quoted ? messageQuoteText(*_quoted) : QString();
}

// ---- typing ----

void ConversationViewModel::draftEdited(const QString &text)
{
    // Kept current on each edit, because _close saves it as the draft and sendNow compares it with
    // the text that was sent.
    _composerText = text;
    if (!text.trimmed().isEmpty()) {
        _emitTyping(true);
        if (!_typingOffTimer) {
            _typingOffTimer = new QTimer(this);
            _typingOffTimer->setSingleShot(true);
            connect(_typingOffTimer, &QTimer::timeout, this, [this] { _emitTyping(false); });
        }
        // Restarting the single-shot timer on each edit holds the typing state until
        // typingOffDelay passes without one. If the text is emptied meanwhile, the timer may still
        // fire; _emitTyping then drops the repeated false.
        _typingOffTimer->start(typingOffDelay);
    } else {
        _emitTyping(false);
    }
}

void ConversationViewModel::_emitTyping(bool typing)
{
    // Just changes of state go out, so a run of keystrokes sends one notice instead of one per
    // key.
    if (typing == _typingSent)
        return;
    _typingSent = typing;
    if (_provider)
        _provider->notifyTyping(_chatId, typing);
    emit viewChanged();
}

// ---- scrolling and paging ----

void ConversationViewModel::setAdjustingScroll(bool on)
{
    if (on == _adjustingScroll)
        return;
    _adjustingScroll = on;
    emit viewChanged();
}

void ConversationViewModel::scrolled(qreal distanceToEnd, qreal distanceToTop)
{
    // While the view itself moves the list, its positions say nothing about the reader: they must
    // not clear the new messages or load a page. finishAdjusting takes up the final position.
    if (_adjustingScroll)
        return;
    const bool end = distanceToEnd < kEndDistance;
    if (end != _atEnd) {
        _atEnd = end;
        if (end)
            _pendingNew = 0;
        emit viewChanged();
    }
    // _atEnd has been brought up to date above, and the test relies on that. A short list can be
    // near both edges at once; with _pageOnlyAwayFromEnd set it loads nothing until the reader
    // leaves the end.
    if (distanceToTop < _pagingThreshold && !(_pageOnlyAwayFromEnd && _atEnd))
        loadOlder();
}

// Ends the pause in scroll tracking with a position measured afterwards. viewChanged goes out even
// if _atEnd stays the same, because the adjusting flag has changed. Paging waits for the next call
// of scrolled.
void ConversationViewModel::finishAdjusting(qreal distanceToEnd)
{
    _adjustingScroll = false;
    const bool end = distanceToEnd < kEndDistance;
    if (end != _atEnd) {
        _atEnd = end;
        if (end)
            _pendingNew = 0;
    }
    emit viewChanged();
}

void ConversationViewModel::markAtEnd()
{
    if (_atEnd && _pendingNew == 0)
        return;
    _atEnd = true;
    _pendingNew = 0;
    emit viewChanged();
}

void ConversationViewModel::loadOlder()
{
    fireAndForget(loadOlderNow(), "loadOlder");
}

QCoro::Task<void> ConversationViewModel::loadOlderNow()
{
    // scrolled can ask again on each movement near the top, so a request already running absorbs
    // the others. A search shows filtered rows and loads no history.
    if (_loadingOlder || !_provider || searching())
        co_return;
    _loadingOlder = true;
    emit viewChanged();
    QPointer<ConversationViewModel> self(this);
    const QString chatId = _chatId;
    const PageResult result = co_await _provider->loadOlderMessages(chatId);
    if (!self)
        co_return;
    // Cleared before the result is looked at, so that after a failure scrolling up can try again.
    _loadingOlder = false;
    if (result.error) {
        emit notice(*result.error);
    } else if (result.added > 0) {
        // The provider notifies on a later turn; whoever hears of the page must find its rows. Rows
        // added above are not news at the end: the late notification must not follow the end for them.
        _takeRowsQuietly();
        emit olderPageAdded(result.added);
    }
    emit viewChanged();
}

void ConversationViewModel::jumpToEntryUnread()
{
    // Counting back needs the first page. An early tap is remembered, and startNow carries it out
    // once the rows are in.
    if (!_firstPageLoaded) {
        _jumpWaiting = true;
        return;
    }
    fireAndForget(jumpToEntryUnreadNow(), "jumpToEntryUnread");
}

QCoro::Task<void> ConversationViewModel::jumpToEntryUnreadNow()
{
    if (!_provider)
        co_return;
    QPointer<ConversationViewModel> self(this);
    QPointer<ImProvider> provider = _provider;
    const QString chatId = _chatId;
    // Loads history until the list holds the unread count. With 45 unread, 20 messages present and
    // pages of 20, two passes give 60. A page that adds nothing ends the loop, and so does the
    // pass limit; the jump then goes back as far as the loaded messages allow.
    for (int pass = 0; pass < kLoadBackPasses; ++pass) {
        if (!self || !provider)
            co_return;
        if (provider->messagesForChat(_chatId).size() >= _entryUnread)
            break;
        const PageResult page = co_await provider->loadOlderMessages(chatId);
        if (!self || !provider)
            co_return;
        if (page.added <= 0)
            break;
        // Spaces the requests out without blocking: the event loop keeps running while the
        // coroutine waits.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(loadBackPause);
        co_await pause;
    }
    if (!self || !provider)
        co_return;
    // Set before the rebuild, whose viewChanged then lets the hint disappear.
    _entryUnreadConsumed = true;
    _rebuild();
    const qsizetype n = provider->messagesForChat(_chatId).size();
    if (n == 0)
        co_return;
    // Counts back from the newest message: 60 messages with 45 unread give index 15, the first
    // unread one. If just 30 could be loaded, 30 - 45 is negative and the clamp gives index 0.
    const qsizetype i = std::clamp<qsizetype>(n - _entryUnread, 0, n - 1);
    // The model's rows are the unfiltered list here: the hint is never shown while searching.
    emit revealRequested(int(i), int(n));
}

void ConversationViewModel::hintTapped()
{
    if (hintUp()) {
        jumpToEntryUnread();
        return;
    }
    _pendingNew = 0;
    emit viewChanged();
    emit scrollToEndRequested(true);
}

// ---- sending ----

void ConversationViewModel::send(const QString &text)
{
    fireAndForget(sendNow(text), "send");
}

// The text is taken by value because the coroutine can outlive the string that send() was given.
// The other coroutines with string arguments do the same.
QCoro::Task<void> ConversationViewModel::sendNow(QString text)
{
    if (!_provider || text.trimmed().isEmpty())
        co_return;
    // Enter pressed again before the server answered: the same text is on its way already.
    if (_sending.contains(text))
        co_return;
    // While "ok" is on its way a second "ok" is dropped, but "yes" goes out beside it. The entry
    // is removed after success and failure alike, so the same text can be sent again later.
    _sending.insert(text);
    // A copy, since another message may be quoted during the wait. The comparison of ids further
    // down clears the quote that went out and keeps a newer one.
    const std::optional<Message> quoted = _quoted;
    QPointer<ConversationViewModel> self(this);
    const QString chatId = _chatId;
    const std::optional<QString> replyTo = quoted ? std::optional<QString>(quoted->id) : std::nullopt;
    const std::optional<QString> error = co_await _provider->sendMessage(chatId, text, replyTo);
    if (!self)
        co_return;
    _sending.remove(text);
    if (error) {
        emit notice(*error);
        co_return;
    }
    // The provider notifies on a later turn; the sent row is brought in now, so that whoever hears of
    // the send (and the scroll to the end below) finds it.
    _takeRowsQuietly();
    emit sendSucceeded();
    // What was typed while the send ran stays in the composer (and so in the draft).
    if (_composerText == text) {
        emit composerResetRequested();
        // Both the composer text and the stored draft are emptied; otherwise _close would save the
        // sent text as a draft again.
        _composerText.clear();
        if (_provider)
            _provider->saveDraft(_chatId, QString());
    }
    if (_quoted && quoted && _quoted->id == quoted->id)
        _quoted.reset();
    _atEnd = true;
    _pendingNew = 0;
    emit viewChanged();
    emit scrollToEndRequested(true);
}

// ---- the message menu ----

std::optional<Message> ConversationViewModel::_message(const QString &id) const
{
    if (!_provider)
        return std::nullopt;
    for (const Message &m : _provider->messagesForChat(_chatId)) {
        if (m.id == id)
            return m;
    }
    return std::nullopt;
}

void ConversationViewModel::quote(const QString &messageId)
{
    // A copy of the message is kept, so the quote text does not depend on later changes to the
    // list. An unknown id leaves an earlier quote in place.
    if (const auto m = _message(messageId)) {
        _quoted = m;
        emit viewChanged();
    }
}

void ConversationViewModel::clearQuote()
{
    if (!_quoted)
        return;
    _quoted.reset();
    emit viewChanged();
}

bool ConversationViewModel::canRecall(const Message &message) const
{
    if (message.senderId != currentUserId())
        return false;
    // A message exactly as old as the window can still be recalled. One dated ahead of the clock
    // has a negative age and passes too.
    return message.createdAt.msecsTo(Clock::now()) <= kRecallWindowMs;
}

QVariantList ConversationViewModel::menuEntries(const QString &messageId) const
{
    const auto m = _message(messageId);
    if (!m)
        return {};
    QVariantList out;
    out.append(entry(u"quote"_s, u"引用"_s, u"quote"_s));
    if (m->type == MessageType::text || m->type == MessageType::sticker)
        out.append(entry(u"copy"_s, u"复制"_s, u"copy"_s));
    if (m->type != MessageType::redPacket)
        out.append(entry(u"forward"_s, u"转发"_s, u"forward"_s));
    if (canRecall(*m))
        out.append(entry(u"recall"_s, u"撤回"_s, u"undo"_s));
    out.append(entry(u"delete"_s, u"删除"_s, u"delete"_s, true));
    // One's own messages can be deleted for everyone in both kinds of chat. Those of others need a
    // group in which the current user is an admin; without a group profile the entry is left out.
    bool everyone = m->senderId == currentUserId();
    if (!everyone && isGroup() && _provider) {
        const auto profile = _provider->groupProfileFor(_chatId);
        everyone = profile && profile->isAdmin(_provider->currentUser().id);
    }
    if (everyone)
        out.append(entry(
            u"deleteEveryone"_s, isGroup() ? u"删除对所有人"_s : u"对双方删除"_s, u"delete_sweep"_s, true));
    return out;
}

// Recalling and both ways of deleting have a question; other values give an empty map. The wording
// follows isGroup() at the time of the call.
QVariantMap ConversationViewModel::confirmationFor(const QString &value, const QString &) const
{
    if (value == "recall"_L1)
        return question(u"撤回消息"_s, u"撤回后双方都不再显示这条消息。"_s, u"撤回"_s, false);
    if (value == "delete"_L1)
        return question(u"删除消息"_s, u"删除后只从自己这边消失，对方仍能看到。"_s, u"删除"_s, true);
    if (value == "deleteEveryone"_L1) {
        const QString label = isGroup() ? u"删除对所有人"_s : u"对双方删除"_s;
        return question(_deleteEveryoneLabelled ? label : u"删除消息"_s,
            isGroup() ? _deleteEveryoneGroupText : _deleteEveryonePrivateText,
            _deleteEveryoneLabelled ? label : u"删除"_s, true);
    }
    return {};
}

void ConversationViewModel::runMenuEntry(const QString &value, const QString &messageId)
{
    fireAndForget(runMenuEntryNow(value, messageId), "menu");
}

QCoro::Task<void> ConversationViewModel::runMenuEntryNow(QString value, QString messageId)
{
    // Looked up again by id when the entry runs, so a message that has gone since the menu opened
    // ends the action without a notice.
    const auto m = _message(messageId);
    if (!m || !_provider)
        co_return;
    QPointer<ConversationViewModel> self(this);
    const QList<QString> ids{messageId};
    const QString self_ = u"self"_s;
    const QString everyone = u"everyone"_s;
    const QString chatId = _chatId;
    if (value == "quote"_L1) {
        quote(messageId);
    } else if (value == "copy"_L1) {
        QGuiApplication::clipboard()->setText(m->content);
        emit notice(u"已复制"_s);
    } else if (value == "recall"_L1) {
        const auto error = co_await _provider->recallMessage(chatId, messageId);
        if (self && error)
            emit notice(*error);
    } else if (value == "delete"_L1) {
        const auto error = co_await _provider->deleteMessages(chatId, ids, self_);
        if (!self)
            co_return;
        // Whether or not the server took it: a quote of a message the user chose to be rid of goes.
        if (_dropQuoteOnDeleteForMe && _quoted && _quoted->id == messageId) {
            _quoted.reset();
            emit viewChanged();
        }
        if (error)
            emit notice(*error);
    } else if (value == "deleteEveryone"_L1) {
        const auto error = co_await _provider->deleteMessages(chatId, ids, everyone);
        if (!self)
            co_return;
        if (error)
            emit notice(*error);
        // Unlike the branch for deleting on one's own side, this one does not ask
        // _dropQuoteOnDeleteForMe.
        if (_quoted && _quoted->id == messageId) {
            _quoted.reset();
            emit viewChanged();
        }
    }
}

QVariantList ConversationViewModel::forwardTargets() const
{
    QVariantList out;
    if (!_provider)
        return out;
    for (const Chat &c : _provider->chats()) {
        if (c.id == _chatId || c.isArchived)
            continue;
        out.append(QVariantMap{{u"chatId"_s, c.id}, {u"title"_s, _provider->chatDisplayTitle(c)}});
    }
    return out;
}

void ConversationViewModel::forward(const QString &messageId, const QString &targetChatId)
{
    fireAndForget(forwardNow(messageId, targetChatId), "forward");
}

QCoro::Task<void> ConversationViewModel::forwardNow(QString messageId, QString targetChatId)
{
    const auto m = _message(messageId);
    if (!m || !_provider)
        co_return;
    QPointer<ConversationViewModel> self(this);
    const Message forwarded = *m;
    const auto error = co_await _provider->forwardMessage(targetChatId, forwarded);
    if (self)
        emit notice(error.value_or(u"已转发"_s));
}

// ---- attachments and calls ----

void ConversationViewModel::attach(const QString &value)
{
    if (value == "packet"_L1)
        emit redPacketSheetRequested();
    else if (value == "image"_L1)
        fireAndForget(sendImageNow(false), "sendImage");
    else if (value == "camera"_L1)
        fireAndForget(sendImageNow(true), "sendImage");
    else if (value == "file"_L1)
        fireAndForget(sendFileNow(), "sendFile");
    else if (value == "location"_L1)
        emit notice(u"当前平台不支持选点"_s);
}

QCoro::Task<void> ConversationViewModel::sendImageNow(bool camera)
{
    QPointer<ConversationViewModel> self(this);
    const QString failure = camera ? u"无法打开摄像头"_s : u"无法选择图片"_s;
    std::optional<QString> path;
    PickedPicture picture;
    // Picking and encoding share one try block, so a failure in either gives the same notice. A
    // pick without a path ends quietly.
    try {
        const FilePicker::Source source = camera ? FilePicker::Source::camera : FilePicker::Source::album;
        path = co_await FilePicker::current().pick(source);
        if (!self || !path)
            co_return;
        picture = pickedpicture::encode(*path);
    } catch (...) {
        if (self)
            emit notice(failure);
        co_return;
    }
    // Checked after the picker has returned, as the provider may have gone while it was open.
    if (!_provider)
        co_return;
    const QString chatId = _chatId;
    const QString localPath = *path;
    const auto error = co_await _provider->sendImage(chatId, localPath, picture.bytes, picture.fileName);
    if (!self)
        co_return;
    if (error)
        emit notice(*error);
    emit attachmentSent();
}

QCoro::Task<void> ConversationViewModel::sendFileNow()
{
    QPointer<ConversationViewModel> self(this);
    std::optional<QString> path;
    try {
        path = co_await FilePicker::current().pick(FilePicker::Source::file);
    } catch (...) {
        if (self)
            emit notice(u"无法读取文件"_s);
        co_return;
    }
    if (!self || !path)
        co_return;
    // The file goes from its path: a large one is never held whole in memory here. What cannot be
    // sent at all (gone, unreadable, empty) is said before anything is asked of the server.
    const QFileInfo info(*path);
    if (!info.isFile() || !info.isReadable() || info.size() <= 0) {
        emit notice(u"无法读取文件"_s);
        co_return;
    }
    if (!_provider)
        co_return;
    const QString chatId = _chatId;
    const QString localPath = *path;
    const QString name = info.fileName();
    const std::optional<qint64> size = info.size();
    const auto error = co_await _provider->sendFile(chatId, localPath, QByteArray(), name, size);
    if (!self)
        co_return;
    if (error)
        emit notice(*error);
    emit attachmentSent();
}

void ConversationViewModel::startCall(bool video)
{
    fireAndForget(startCallNow(video), "startCall");
}

QCoro::Task<void> ConversationViewModel::startCallNow(bool video)
{
    QPointer<ConversationViewModel> self(this);
    if (!_provider)
        co_return;
    const QPointer<ImProvider> provider = _provider;
    const QString chatId = _chatId;
    const auto chat = provider->chatById(chatId);
    std::optional<QString> error;
    if (chat && chat->type == ChatType::group) {
        // Two statements: g++ 12 miscompiles co_await on a conditional of two tasks.
        if (video)
            error = co_await provider->startGroupVideoCall(chatId);
        else
            error = co_await provider->startGroupVoiceCall(chatId);
    } else {
        // A conversation no longer in the list is called as a private one.
        if (!chat || chat->memberIds.isEmpty()) {
            if (!_callRefusalNamesMedia)
                emit notice(u"无法发起通话"_s);
            else
                emit notice(video ? u"无法发起视频通话"_s : u"无法发起语音通话"_s);
            co_return;
        }
        // The first listed member is taken as the other party; the check above has made sure that
        // there is one.
        const QString peer = chat->memberIds.first();
        if (video)
            error = co_await provider->startVideoCall(peer, chatId);
        else
            error = co_await provider->startVoiceCall(peer, chatId);
    }
    if (!self || !provider)
        co_return;
    if (error) {
        emit notice(*error);
        co_return;
    }
    // The session id comes from the provider's active call. If there is none by now, no call
    // screen is requested.
    if (const auto &call = provider->activeCall())
        emit callScreenRequested(call->sessionId);
}

// Replaces the selection and returns the caret behind the emoji. Positions are UTF-16 units: in
// "abcd" with selection 1 to 3, an emoji of two units leaves "a", the emoji and "d", with the
// caret at 3. A start outside the text becomes its end, so the emoji is appended.
QVariantMap ConversationViewModel::insertEmoji(const QString &text, int start, int end, const QString &emoji)
{
    const int n = int(text.size());
    if (start < 0 || start > n)
        start = n;
    if (end < start || end > n)
        end = n;
    QString out = text;
    out.replace(start, end - start, emoji);
    return {{u"text"_s, out}, {u"caret"_s, start + int(emoji.size())}};
}

bool ConversationViewModel::pageExists(const QString &qrcUrl)
{
    QString path = qrcUrl;
    // QFile knows resources by a leading colon, so three characters are cut, not four:
    // "qrc:/a.qml" becomes ":/a.qml". Other paths are tested as they are.
    if (path.startsWith("qrc:"_L1))
        path = path.mid(3);
    return QFile::exists(path);
}
