/*
 * Supplies the full conversation page with what it adds to a ConversationViewModel: title, notice
 * and hint texts, the composer's panels, quote jumps, the row tint, and menu and forwarding lists.
 * The texts are computed from the provider at each read, so an update is just the changed signal,
 * after which QML reads them again. Provider and conversation are set separately, in either order,
 * and start() has no effect until both are there. Requests to the page, such as a row to reveal or
 * a text to show, leave as signals.
 */
#include "chat_detail_model.h"

#include "conversation_handoff.h"
#include "conversation_view_model.h"
#include "mobile/core/api/async.h"
#include "mobile/providers/im_provider.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
const QString kQuoteMissing = u"找不到原消息"_s;
// jumpToReply() compares a message's content with this text to detect a recalled one, so it must
// stay equal to what such a message holds.
const QString kRecalled = u"消息已撤回"_s;
} // namespace

ChatDetailModel::ChatDetailModel(QObject *parent)
    : QObject(parent)
{
    // Every screen listens to the shared handoff, because another screen opening or closing can
    // change whether this one is on top.
    connect(&ConversationHandoff::instance(), &ConversationHandoff::screensChanged, this, &ChatDetailModel::onTopChanged);
}

bool ChatDetailModel::onTop() const
{
    return ConversationHandoff::instance().topScreen() == this;
}

ChatDetailModel::~ChatDetailModel()
{
    // Runs even if start() never claimed the conversation, so release() has to accept a screen
    // without a claim.
    ConversationHandoff::instance().release(this);
}

void ChatDetailModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    // Without this, a replaced provider that is still alive would go on triggering changed here.
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    if (_provider)
        connect(_provider, &ImProvider::changedParts, this, &ChatDetailModel::_onChanged);
    emit providerChanged();
    emit changed();
}

void ChatDetailModel::setConversation(ConversationViewModel *conversation)
{
    if (_conversation == conversation)
        return;
    if (_conversation)
        disconnect(_conversation, nullptr, this, nullptr);
    _conversation = conversation;
    if (_conversation) {
        // The texts are looked up by chatId(), so a new id in the conversation makes them all out
        // of date.
        connect(_conversation, &ConversationViewModel::chatIdChanged, this, &ChatDetailModel::changed);
        connect(_conversation, &ConversationViewModel::chatChanged, this, &ChatDetailModel::changed);
    }
    // This signal also announces the conversation property, not only the provider.
    emit providerChanged();
    emit changed();
}

QString ChatDetailModel::chatId() const
{
    return _conversation ? _conversation->chatId() : QString();
}

void ChatDetailModel::_onChanged(const ChangeSet &what)
{
    // The title, the notice and the hint read conversations, groups, users, settings and the typing
    // marks; news of messages, presence or other families leaves them alone.
    if (what.hasAny({ChangeSet::chats, ChangeSet::groups, ChangeSet::users, ChangeSet::session, ChangeSet::settings})
        || what.touchesTypingOf(chatId()))
        emit changed();
}

void ChatDetailModel::start()
{
    // _started is set only when both parts are present, so a call that comes too early can be
    // repeated later, while calls after a successful one do nothing.
    if (_started || !_provider || !_conversation)
        return;
    _started = true;
    _conversation->start();
    // The claim uses the chat id as it stands after the conversation has started.
    ConversationHandoff::instance().claim(this, _provider, chatId());
}

bool ChatDetailModel::titleTyping() const
{
    const auto chat = _provider ? _provider->chatById(chatId()) : std::nullopt;
    return chat && chat->isTyping;
}

QString ChatDetailModel::title() const
{
    const auto chat = _provider ? _provider->chatById(chatId()) : std::nullopt;
    if (!chat)
        return QString();
    // Typing takes precedence over the name and the member count, in step with titleTyping().
    if (chat->isTyping)
        return _provider->typingLabel(*chat);
    const QString name = _provider->chatDisplayTitle(*chat);
    if (chat->type != ChatType::group)
        return name;
    // Until the group's profile has loaded, its member ids stand in, plus the signed-in user.
    const auto profile = _provider->groupProfileFor(chat->id);
    // With 4 member ids and no profile the title ends in "(5)"; a loaded profile listing 5 members
    // gives the same.
    const qsizetype count = profile ? profile->members.size() : chat->memberIds.size() + 1;
    return u"%1(%2)"_s.arg(name).arg(count);
}

QString ChatDetailModel::groupNotice() const
{
    const auto chat = _provider ? _provider->chatById(chatId()) : std::nullopt;
    if (!chat || chat->type != ChatType::group)
        return QString();
    const auto profile = _provider->groupProfileFor(chat->id);
    return profile ? profile->description.trimmed() : QString();
}

QString ChatDetailModel::composerHint() const
{
    const QString id = chatId();
    if (!_provider || _provider->canSendMessage(id))
        return QString();
    const auto chat = _provider->chatById(id);
    // The muted text needs a known group in which the user is muted; any other refusal, an unknown
    // chat included, gets the general text.
    if (chat && chat->type == ChatType::group && _provider->isMutedInGroup(id))
        return u"你已被禁言，无法发送消息"_s;
    return u"无法发送消息"_s;
}

void ChatDetailModel::jumpToReply(const QString &messageId)
{
    if (!_provider || !_conversation)
        return;
    // Kept in a local list for the whole method, because find() returns pointers into it.
    const QList<Message> loaded = _provider->messagesForChat(chatId());
    const auto find = [&loaded](const QString &id) -> const Message * {
        for (const Message &m : loaded) {
            if (m.id == id)
                return &m;
        }
        return nullptr;
    };
    const Message *message = find(messageId);
    const std::optional<ReplyPreview> reply = message ? message->reply : std::nullopt;
    const Message *quoted = reply && !reply->unavailable && !reply->id.isEmpty() ? find(reply->id) : nullptr;
    // Only what is loaded can be shown; no older page is fetched to look for it.
    const int row = quoted && quoted->content != kRecalled ? _conversation->messages()->indexOfId(quoted->id) : -1;
    // A negative row covers each way to fail: the tapped message is not loaded or has no usable
    // reply, the quoted one is not loaded or was recalled, or it has no row in the conversation.
    if (row < 0) {
        emit notice(kQuoteMissing);
        return;
    }
    emit revealRowRequested(row, quoted->id);
}

void ChatDetailModel::highlight(const QString &messageId)
{
    if (!_highlightTimer) {
        _highlightTimer = new QTimer(this);
        _highlightTimer->setSingleShot(true);
        connect(_highlightTimer, &QTimer::timeout, this, [this] {
            _highlightedId.clear();
            emit highlightChanged();
        });
    }
    // Starting a running timer restarts it, and this comes before the check for the same id so
    // that a repeat prolongs the tint: with 1600 ms, a second call after 1000 ms keeps it until
    // 2600 ms.
    _highlightTimer->start(highlightDuration);
    if (_highlightedId == messageId)
        return;
    _highlightedId = messageId;
    emit highlightChanged();
}

QVariantList ChatDetailModel::menuEntries(const QString &messageId) const
{
    if (!_conversation)
        return {};
    QVariantList entries = _conversation->menuEntries(messageId);
    // An empty menu stays empty instead of offering selection alone.
    if (entries.isEmpty())
        return entries;
    // After quoting, copying and forwarding, before the entries that take the message away.
    qsizetype at = 0;
    // Counts only the leading run of these values. For quote, copy, delete it stops at 2, so the
    // new entry lands between copy and delete; if all entries match, it is appended at the end.
    while (at < entries.size()) {
        const QString value = entries[at].toMap().value(u"value"_s).toString();
        if (value != "quote"_L1 && value != "copy"_L1 && value != "forward"_L1)
            break;
        ++at;
    }
    entries.insert(at,
        QVariantMap{{u"value"_s, u"select"_s}, {u"text"_s, u"多选"_s}, {u"icon"_s, u"checklist"_s}, {u"danger"_s, false}});
    return entries;
}

QVariantList ChatDetailModel::forwardTargets() const
{
    QVariantList out;
    if (!_provider)
        return out;
    const QString self = chatId();
    for (const Chat &c : _provider->activeChats()) {
        if (c.id == self)
            continue;
        out.append(QVariantMap{{u"chatId"_s, c.id}, {u"title"_s, _provider->chatDisplayTitle(c)}});
    }
    return out;
}

// ---- the composer's panels ----

void ChatDetailModel::setPanel(Panel panel)
{
    if (_panel == panel)
        return;
    _panel = panel;
    emit panelChanged();
}

void ChatDetailModel::togglePanel(Panel panel)
{
    setPanel(_panel == panel ? None : panel);
}

void ChatDetailModel::sendEmoji(const QString &emoji)
{
    fireAndForget(sendEmojiNow(emoji), "sendEmoji");
}

// The text is taken by value so the coroutine owns it across the wait, when the reference given to
// sendEmoji() may no longer be valid.
QCoro::Task<void> ChatDetailModel::sendEmojiNow(QString emoji)
{
    if (!_provider || emoji.isEmpty())
        co_return;
    // The screen can close while the message is being sent; after that neither the panel nor the
    // signals may be touched.
    const QPointer<ChatDetailModel> self(this);
    const QString id = chatId();
    const std::optional<QString> error = co_await _provider->sendEmoji(id, emoji);
    if (!self)
        co_return;
    // A failed sticker leaves the panel open for another try.
    if (error) {
        emit notice(*error);
        co_return;
    }
    setPanel(None);
    emit sentFromPanel();
}

QVariantList ChatDetailModel::attachmentCells() const
{
    const auto cell = [](const QString &type, const QString &label, const QString &icon, const QString &color) {
        return QVariantMap{{u"type"_s, type}, {u"label"_s, label}, {u"icon"_s, icon}, {u"color"_s, color}};
    };
    // The type strings are the keys handleAttachment() matches, so renaming one here without
    // changing it there leaves a cell that only closes the panel.
    QVariantList cells{
        cell(u"redPacket"_s, u"红包"_s, u"card_giftcard"_s, u"#FA5151"_s),
        cell(u"gallery"_s, u"相册"_s, u"image"_s, QString()),
        cell(u"camera"_s, u"拍摄"_s, u"photo_camera"_s, QString()),
        cell(u"file"_s, u"文件"_s, u"insert_drive_file"_s, QString()),
    };
    // The server switches calls on per kind of conversation; a location is never offered here.
    if (_conversation && _conversation->voiceCallsOn())
        cells.append(cell(u"voiceCall"_s, u"语音通话"_s, u"call"_s, QString()));
    if (_conversation && _conversation->videoCallsOn())
        cells.append(cell(u"videoCall"_s, u"视频通话"_s, u"videocam"_s, QString()));
    return cells;
}

void ChatDetailModel::handleAttachment(const QString &type)
{
    // Happens before the checks, so the panel closes even without a conversation or for an unknown
    // type.
    setPanel(None);
    if (!_conversation)
        return;
    // Maps cell types to the names attach() is given, which differ in places: "redPacket" becomes
    // "packet" and "gallery" becomes "image". The two call types go to startCall() instead, with
    // true for video.
    if (type == "redPacket"_L1)
        _conversation->attach(u"packet"_s);
    else if (type == "gallery"_L1)
        _conversation->attach(u"image"_s);
    else if (type == "camera"_L1)
        _conversation->attach(u"camera"_s);
    else if (type == "file"_L1)
        _conversation->attach(u"file"_s);
    else if (type == "location"_L1)
        _conversation->attach(u"location"_s);
    else if (type == "voiceCall"_L1 || type == "videoCall"_L1)
        _conversation->startCall(type == "videoCall"_L1);
}
