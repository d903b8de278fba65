#pragma once

#include "message_list_model.h"
#include "mobile/providers/change_set.h"
#include "mobile/models/message.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class ImProvider;
class QTimer;

// The behaviour that both views of one open conversation share: opening and closing, the poll while
// the realtime channel is down, typing reports, paging back, counting new messages below, the jump to
// the first message unread at entry, the rows, sending and the message menu. The screen owns the
// layout and the scrolling; it reports scroll positions here and follows the requests this model
// emits (go to the end, reveal a row). What differs between the screens is set through properties.
//
// The screen creates one model per conversation and lets it go when the conversation closes, so
// "the view is still shown" is "this model is alive".
class ConversationViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // ---- set by the screen ----
    // Fixed once the model is complete.
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // Paging starts when the position is this close to the top.
    Q_PROPERTY(qreal pagingThreshold MEMBER _pagingThreshold NOTIFY settingsChanged)
    // Paging only while the list is away from its end (the full page); the desktop pages also at the
    // end of a short list.
    Q_PROPERTY(bool pageOnlyAwayFromEnd MEMBER _pageOnlyAwayFromEnd NOTIFY settingsChanged)
    Q_PROPERTY(SearchRule searchRule MEMBER _searchRule NOTIFY settingsChanged)
    // The question before deleting for everyone, in a group and in a private conversation.
    Q_PROPERTY(QString deleteEveryoneGroupText MEMBER _deleteEveryoneGroupText NOTIFY settingsChanged)
    Q_PROPERTY(QString deleteEveryonePrivateText MEMBER _deleteEveryonePrivateText NOTIFY settingsChanged)
    // That question is titled and confirmed with the entry's own label instead of "删除消息"/"删除".
    Q_PROPERTY(bool deleteEveryoneLabelled MEMBER _deleteEveryoneLabelled NOTIFY settingsChanged)
    // Deleting the quoted message for oneself also drops the quote (the full page; the desktop keeps it).
    Q_PROPERTY(bool dropQuoteOnDeleteForMe MEMBER _dropQuoteOnDeleteForMe NOTIFY settingsChanged)
    // A call without a peer to ring says which kind of call could not start.
    Q_PROPERTY(bool callRefusalNamesMedia MEMBER _callRefusalNamesMedia NOTIFY settingsChanged)

    // ---- state of the view ----
    Q_PROPERTY(int entryUnread READ entryUnread CONSTANT)
    Q_PROPERTY(bool entryUnreadConsumed READ entryUnreadConsumed NOTIFY viewChanged)
    Q_PROPERTY(int pendingNew READ pendingNew NOTIFY viewChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY viewChanged)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY viewChanged)
    // A scroll that the screen itself started is running; scroll reports are ignored meanwhile.
    Q_PROPERTY(bool adjustingScroll READ adjustingScroll WRITE setAdjustingScroll NOTIFY viewChanged)
    Q_PROPERTY(bool typingSent READ typingSent NOTIFY viewChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY viewChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY viewChanged)
    Q_PROPERTY(QString quotedMessageId READ quotedMessageId NOTIFY viewChanged)
    Q_PROPERTY(QString quoteText READ quoteText NOTIFY viewChanged)
    // The draft restored when the view opened; the screen puts it into the composer, caret at the end.
    Q_PROPERTY(QString initialDraft READ initialDraft CONSTANT)

    // ---- what the screen shows ----
    Q_PROPERTY(MessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool chatExists READ chatExists NOTIFY chatChanged)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY chatChanged)
    Q_PROPERTY(QString title READ title NOTIFY chatChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY chatChanged)
    Q_PROPERTY(QColor avatarColor READ avatarColor NOTIFY chatChanged)
    Q_PROPERTY(bool hasPresence READ hasPresence NOTIFY chatChanged)
    Q_PROPERTY(bool online READ online NOTIFY chatChanged)
    Q_PROPERTY(QString presenceText READ presenceText NOTIFY chatChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY chatChanged)
    Q_PROPERTY(bool voiceCallsOn READ voiceCallsOn NOTIFY chatChanged)
    Q_PROPERTY(bool videoCallsOn READ videoCallsOn NOTIFY chatChanged)
    Q_PROPERTY(bool peerTyping READ peerTyping NOTIFY chatChanged)
    Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY viewChanged)
    // The list is empty and that is known: the first page has been asked for (or a search found
    // nothing). Before that an empty list only means that nothing has arrived yet.
    Q_PROPERTY(bool emptyShown READ emptyShown NOTIFY viewChanged)
    // The list is empty while the first page is still on its way.
    Q_PROPERTY(bool loadingFirstPage READ loadingFirstPage NOTIFY viewChanged)
    Q_PROPERTY(bool hintShown READ hintShown NOTIFY viewChanged)
    Q_PROPERTY(bool hintUp READ hintUp NOTIFY viewChanged)
    Q_PROPERTY(int hintCount READ hintCount NOTIFY viewChanged)
    Q_PROPERTY(bool downButtonShown READ downButtonShown NOTIFY viewChanged)

public:
    enum SearchRule {
        // Any message whose content contains the query (a picture matches on its address).
        searchContent,
        // Text and sticker contents and file names only.
        searchTextAndFileNames,
        // QML looks enum keys up only when they start with a capital.
        SearchContent = searchContent,
        SearchTextAndFileNames = searchTextAndFileNames,
    };
    Q_ENUM(SearchRule)

    // Intervals of the view's own timers; tests shorten them.
    static inline std::chrono::milliseconds pollInterval{3000};
    static inline std::chrono::milliseconds typingOffDelay{2000};
    static inline std::chrono::milliseconds loadBackPause{40};
    static constexpr qreal kEndDistance = 80;
    static constexpr int kLoadBackPasses = 24;
    static constexpr qint64 kRecallWindowMs = 120000;

    explicit ConversationViewModel(QObject *parent = nullptr);
    // For C++ users (tests, benchmarks) that are not inside a QML engine.
    ConversationViewModel(ImProvider *provider, const QString &chatId, QObject *parent = nullptr);
    ~ConversationViewModel() override;

    void classBegin() override { }
    void componentComplete() override;

    QString chatId() const { return _chatId; }
    void setChatId(const QString &id);

    int entryUnread() const { return _entryUnread; }
    bool entryUnreadConsumed() const { return _entryUnreadConsumed; }
    int pendingNew() const { return _pendingNew; }
    bool atEnd() const { return _atEnd; }
    bool loadingOlder() const { return _loadingOlder; }
    bool adjustingScroll() const { return _adjustingScroll; }
    void setAdjustingScroll(bool on);
    bool typingSent() const { return _typingSent; }
    QString searchQuery() const { return _searchQuery; }
    void setSearchQuery(const QString &text);
    bool searching() const { return !_searchQuery.trimmed().isEmpty(); }
    QString quotedMessageId() const { return _quoted ? _quoted->id : QString(); }
    QString quoteText() const;
    QString initialDraft() const { return _initialDraft; }
    std::optional<QString> lastSeenMessageId() const { return _lastSeenMessageId; }
    bool polling() const { return _pollTimer != nullptr; }

    MessageListModel *messages() { return &_model; }
    bool chatExists() const;
    bool isGroup() const;
    QString title() const;
    QString initials() const;
    QColor avatarColor() const;
    bool hasPresence() const;
    bool online() const;
    QString presenceText() const;
    bool canSend() const;
    bool voiceCallsOn() const;
    bool videoCallsOn() const;
    bool peerTyping() const;
    bool listEmpty() const { return _model.messageCount() == 0; }
    bool firstPageLoaded() const { return _firstPageLoaded; }
    bool emptyShown() const { return listEmpty() && (_firstPageLoaded || searching()); }
    bool loadingFirstPage() const { return listEmpty() && !_firstPageLoaded && !searching(); }
    bool hintShown() const;
    bool hintUp() const;
    int hintCount() const;
    bool downButtonShown() const { return !searching() && !_atEnd; }

    // After the view's first frame: tells the provider this conversation is on screen and opens it.
    Q_INVOKABLE void start();
    QCoro::Task<void> startNow();
    // The composer's value changed (text, caret or selection).
    Q_INVOKABLE void draftEdited(const QString &text);
    // Sends the composer text with the current quote. A text that is already being sent is not sent
    // a second time.
    Q_INVOKABLE void send(const QString &text);
    QCoro::Task<void> sendNow(QString text);

    // The scroll listener: distances of the position from the greatest extent and from the top.
    Q_INVOKABLE void scrolled(qreal distanceToEnd, qreal distanceToTop);
    // The screen's own scroll has ended: the end of the list is measured again, so that a jump away
    // from the end (the first-unread jump) is not taken back by the next rebuild.
    Q_INVOKABLE void finishAdjusting(qreal distanceToEnd);
    // The screen went to the end of the list itself.
    Q_INVOKABLE void markAtEnd();
    Q_INVOKABLE void loadOlder();
    QCoro::Task<void> loadOlderNow();
    // Before the first page has arrived the jump waits for it: paging back from an empty list would
    // find no message to page before and take the history for complete.
    Q_INVOKABLE void jumpToEntryUnread();
    QCoro::Task<void> jumpToEntryUnreadNow();
    Q_INVOKABLE void hintTapped();

    Q_INVOKABLE void quote(const QString &messageId);
    Q_INVOKABLE void clearQuote();

    // The menu of one message: a list of {value, text, icon, danger}, in order.
    Q_INVOKABLE QVariantList menuEntries(const QString &messageId) const;
    // The question to ask before an entry runs ({title, message, confirmText, danger}); empty for
    // entries that run at once.
    Q_INVOKABLE QVariantMap confirmationFor(const QString &value, const QString &messageId) const;
    // Runs a chosen (and, where asked, confirmed) entry; "forward" is the screen's own dialog.
    Q_INVOKABLE void runMenuEntry(const QString &value, const QString &messageId);
    QCoro::Task<void> runMenuEntryNow(QString value, QString messageId);
    bool canRecall(const Message &message) const;

    // The conversations a message can be forwarded to: {chatId, title}.
    Q_INVOKABLE QVariantList forwardTargets() const;
    Q_INVOKABLE void forward(const QString &messageId, const QString &targetChatId);
    QCoro::Task<void> forwardNow(QString messageId, QString targetChatId);

    // An entry of the attachment menu: "packet", "image", "camera", "file", "location".
    Q_INVOKABLE void attach(const QString &value);
    QCoro::Task<void> sendImageNow(bool camera);
    QCoro::Task<void> sendFileNow();
    Q_INVOKABLE void startCall(bool video);
    QCoro::Task<void> startCallNow(bool video);

    // The composer text after an emoji goes in at the remembered selection: {text, caret}. A start
    // outside the text goes to its end; an end outside start..length goes to the end (UTF-16 units).
    Q_INVOKABLE static QVariantMap insertEmoji(const QString &text, int start, int end, const QString &emoji);
    // A page of the application exists at this qrc address; a page this build lacks opens nothing.
    Q_INVOKABLE static bool pageExists(const QString &qrcUrl);

    // The messages shown (reduced while searching).
    QList<Message> shownMessages() const;

signals:
    void chatIdChanged();
    void settingsChanged();
    void viewChanged();
    void chatChanged();
    // The rows were brought to the provider's state again (a message, the typing row, a page, a
    // sender); a screen that follows the end of its list decides here whether to go there.
    void rowsRebuilt();
    // A short text for the user (the desktop shows a toast, the full page a snack bar).
    void notice(const QString &text);
    // The screen goes to the end of the list: at once, or animated.
    void scrollToEndRequested(bool jump);
    // A message arrived while the list was at its end: the screen follows it (after the next frame).
    void followEndRequested();
    // The screen reveals the row of this message.
    void revealRequested(int row, int count);
    // An older page was added above.
    void olderPageAdded(int added);
    // The composer still holds exactly the text that was just sent: the screen empties it.
    void composerResetRequested();
    void sendSucceeded();
    // A picked picture or file has been sent, or its send has failed.
    void attachmentSent();
    // Hosted pages that the screen opens its own way.
    void redPacketSheetRequested();
    void redPacketRequested(const QString &messageId);
    // A call was placed from this conversation: the screen opens the call screen for it.
    void callScreenRequested(const QString &sessionId);

private:
    void _open();
    void _onChanged(const ChangeSet &what);
    // The conversation's type or its typing row differ from what the rows show.
    bool _rowShapeChanged() const;
    // Shows the provider's rows now, ahead of its notification, and counts them as seen without
    // following the end: for rows whose scrolling the caller settles itself.
    void _takeRowsQuietly();
    void _onRowsChanged();
    void _syncPoll();
    void _noteIncoming(const QList<Message> &list);
    void _emitTyping(bool typing);
    void _rebuild();
    void _close();
    std::optional<Message> _message(const QString &id) const;
    bool _matches(const Message &m, const QString &lowerQuery) const;
    MessageSender _sender(const QString &senderId) const;

    QPointer<ImProvider> _provider;
    QString _chatId;
    bool _opened = false;
    // The opening fetch has ended (with or without messages).
    bool _firstPageLoaded = false;
    // The first-unread jump was asked for before the first page arrived.
    bool _jumpWaiting = false;
    bool _completed = false;
    qreal _pagingThreshold = 80;
    bool _pageOnlyAwayFromEnd = false;
    SearchRule _searchRule = searchContent;
    QString _deleteEveryoneGroupText = QStringLiteral("这条消息会从所有成员的会话里消失。");
    QString _deleteEveryonePrivateText = QStringLiteral("这条消息会从双方会话里消失。");
    bool _deleteEveryoneLabelled = false;
    bool _dropQuoteOnDeleteForMe = false;
    bool _callRefusalNamesMedia = false;

    int _entryUnread = 0;
    bool _entryUnreadConsumed = true;
    int _pendingNew = 0;
    bool _atEnd = true;
    bool _loadingOlder = false;
    bool _adjustingScroll = false;
    std::optional<QString> _lastSeenMessageId;
    int _seenSocketConnects = 0;
    bool _typingSent = false;
    QTimer *_typingOffTimer = nullptr;
    QTimer *_pollTimer = nullptr;
    std::optional<Message> _quoted;
    QString _searchQuery;
    QString _initialDraft;
    QString _composerText;
    int _lastMessageCount = 0;
    // What the rows were last built for.
    bool _shownGroup = false;
    bool _shownTypingRow = false;
    // Texts whose send is still waiting for the server.
    QSet<QString> _sending;
    MessageListModel _model;
};
