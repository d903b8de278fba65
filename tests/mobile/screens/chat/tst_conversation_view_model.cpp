#include "support/provider_probe.h"
#include "mobile/models/clock.h"
#include "mobile/screens/chat/conversation_view_model.h"
#include "mobile/widgets/file_picker.h"
#include "support/conversation_fixture.h"

#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
const QDateTime kNow(QDate(2026, 3, 9), QTime(12, 0), Qt::LocalTime);

Message message(
    const QString &id, const QString &sender, MessageType type = MessageType::text, int ageSecs = 3600)
{
    Message m;
    m.id = id;
    m.conversationId = u"c1"_s;
    m.senderId = sender;
    m.content = type == MessageType::image ? u"/uploads/a.png"_s : u"你好"_s;
    m.type = type;
    m.createdAt = kNow.addSecs(-ageSecs);
    return m;
}

// A provider with one conversation put straight into its state, nobody signed in but "1".
struct LocalState {
    LocalState(ChatType type = ChatType::privateChat, int unread = 0)
    {
        setCurrentUserId(u"1"_s);
        Chat c;
        c.id = u"c1"_s;
        c.title = u"会话"_s;
        c.type = type;
        c.unreadCount = unread;
        if (type == ChatType::privateChat)
            c.memberIds = {u"2"_s};
        sessionOf(im).chats.list = {c};
    }
    ~LocalState() { resetCurrentUserId(); }
    ImProvider im;
};

QStringList values(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &e : entries)
        out.append(e.toMap().value(u"value"_s).toString());
    return out;
}

// Answers the composer's pickers as a test scripts them: a path, none (cancelled), or a failure.
class ScriptedPicker : public FilePicker {
public:
    enum Answer { cancel, fail, choose };
    Answer answer = cancel;
    QString path;
    QList<Source> asked;
    QCoro::Task<std::optional<QString>> pick(Source source) override
    {
        asked.append(source);
        if (answer == fail)
            throw std::runtime_error("the dialog cannot be shown");
        co_return answer == choose ? std::optional<QString>(path) : std::nullopt;
    }
};

// Hands out one fixed path, as if the user had chosen it in the dialog.
class FixedPicker : public FilePicker {
public:
    explicit FixedPicker(QString path)
        : _path(std::move(path))
    {
    }
    QCoro::Task<std::optional<QString>> pick(Source) override { co_return std::optional<QString>(_path); }

private:
    QString _path;
};

// A camera-sized picture: red on the right, on the left transparent or green.
QImage testPicture(bool transparentLeft)
{
    QImage image(640, 480, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 0, 320, 480, transparentLeft ? QColor(Qt::transparent) : QColor(30, 160, 30));
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1,
    QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setTransformation(transform);
    writer.write(image);
    return bytes;
}

// The quantisation tables of a JPEG: they are what its quality setting chose.
QByteArray quantisationTables(const QByteArray &jpeg)
{
    QByteArray out;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg.at(at)) == 0xFF) {
        const uchar marker = uchar(jpeg.at(at + 1));
        const int length = (uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3));
        if (marker == 0xDB)
            out += jpeg.mid(at + 4, length - 2);
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return out;
}

// Two frames of 2 x 2 pixels, red then blue.
const QByteArray kAnimatedGif = QByteArray::fromHex(
    "47494638396102000200f00000ff000000000021f904000000000021ff0b4e45545343415045322e30030100000"
    "02c000000000200020000020284510021f90400000000002c0000000002000200800000ff00000002028451003b");
} // namespace

class TstConversationViewModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ConversationViewModel::pollInterval = 60ms;
        ConversationViewModel::typingOffDelay = 150ms;
        ConversationViewModel::loadBackPause = 1ms;
    }

    // ---- entry unread and the hint ----
    void entryUnread_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<bool>("hint");
        QTest::newRow("none") << 0 << true << true << false;
        QTest::newRow("seven") << 7 << true << false << true;
        QTest::newRow("conversation gone") << 7 << false << true << false;
    }
    void entryUnread()
    {
        QFETCH(int, unread);
        QFETCH(bool, known);
        QFETCH(bool, consumed);
        QFETCH(bool, hint);
        LocalState s(ChatType::privateChat, unread);
        ConversationViewModel vm(&s.im, known ? u"c1"_s : u"c9"_s);
        QCOMPARE(vm.entryUnread(), known ? unread : 0);
        QCOMPARE(vm.entryUnreadConsumed(), consumed);
        QCOMPARE(vm.hintShown(), hint);
        if (hint) {
            QVERIFY(vm.hintUp());
            QCOMPARE(vm.hintCount(), unread);
        }
    }

    // New messages below count only while scrolled up, only from others, and not at all once the
    // last seen message is gone.
    void pendingNew_data()
    {
        QTest::addColumn<bool>("scrolledUp");
        QTest::addColumn<bool>("recallSeen");
        QTest::addColumn<int>("pending");
        QTest::newRow("scrolled up") << true << false << 2;
        QTest::newRow("at the end") << false << false << 0;
        QTest::newRow("last seen recalled") << true << true << 0;
    }
    void pendingNew()
    {
        QFETCH(bool, scrolledUp);
        QFETCH(bool, recallSeen);
        QFETCH(int, pending);
        LocalState s;
        sessionOf(s.im).messages.byChat[u"c1"_s] = {message(u"a"_s, u"2"_s)};
        ConversationViewModel vm(&s.im, u"c1"_s);
        s.im._notify();
        QTest::qWait(5);
        QCOMPARE(vm.lastSeenMessageId(), std::optional<QString>(u"a"_s));
        if (scrolledUp)
            vm.scrolled(500, 900);
        QList<Message> list = recallSeen ? QList<Message>() : sessionOf(s.im).messages.byChat[u"c1"_s];
        list << message(u"b"_s, u"2"_s) << message(u"c"_s, u"1"_s) << message(u"d"_s, u"3"_s);
        sessionOf(s.im).messages.byChat[u"c1"_s] = list;
        s.im._notify();
        QTest::qWait(5);
        QCOMPARE(vm.pendingNew(), pending);
        if (pending > 0) {
            QVERIFY(vm.hintShown());
            QVERIFY(!vm.hintUp());
            QCOMPARE(vm.hintCount(), pending);
            vm.scrolled(10, 900);
            QCOMPARE(vm.pendingNew(), 0);
        }
    }

    // ---- the end of the list ----
    void ownScrollIsIgnoredThenMeasuredAgain()
    {
        LocalState s;
        sessionOf(s.im).messages.byChat[u"c1"_s] = {message(u"a"_s, u"2"_s)};
        ConversationViewModel vm(&s.im, u"c1"_s);
        s.im._notify();
        QTest::qWait(5);
        QSignalSpy follow(&vm, &ConversationViewModel::followEndRequested);
        vm.setAdjustingScroll(true);
        vm.scrolled(600, 600);
        QVERIFY(vm.atEnd());
        // The reveal animation has left the list far from its end; that is what counts from now on,
        // so the next message does not pull the list back down.
        vm.finishAdjusting(600);
        QVERIFY(!vm.atEnd());
        sessionOf(s.im).messages.byChat[u"c1"_s].append(message(u"b"_s, u"2"_s));
        s.im._notify();
        QTest::qWait(5);
        QCOMPARE(follow.size(), 0);
        QCOMPARE(vm.pendingNew(), 1);
    }

    void followsNewMessagesOnlyAtTheEnd()
    {
        LocalState s;
        sessionOf(s.im).messages.byChat[u"c1"_s] = {message(u"a"_s, u"2"_s)};
        ConversationViewModel vm(&s.im, u"c1"_s);
        // The first notification shows the rows from the end at once; followers come after it.
        s.im._notify();
        QTest::qWait(5);
        QSignalSpy follow(&vm, &ConversationViewModel::followEndRequested);
        sessionOf(s.im).messages.byChat[u"c1"_s].append(message(u"b"_s, u"2"_s));
        s.im._notify();
        QTRY_COMPARE(follow.size(), 1);
        vm.scrolled(300, 300);
        sessionOf(s.im).messages.byChat[u"c1"_s].append(message(u"c"_s, u"2"_s));
        s.im._notify();
        QTest::qWait(5);
        QCOMPARE(follow.size(), 1);
    }

    // ---- the message menu ----
    void menu_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("ageSecs");
        QTest::addColumn<QString>("role"); // the signed-in user's group role: "", "owner", "admin"
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("everyoneText");

        const int text = int(MessageType::text);
        const int privateChat = int(ChatType::privateChat);
        const int group = int(ChatType::group);
        QTest::newRow("own text, just sent")
            << privateChat << u"1"_s << text << 120 << QString()
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"recall"_s, u"delete"_s, u"deleteEveryone"_s}
            << u"对双方删除"_s;
        QTest::newRow("own text, 121 s old")
            << privateChat << u"1"_s << text << 121 << QString()
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s, u"deleteEveryone"_s}
            << u"对双方删除"_s;
        QTest::newRow("own, dated ahead")
            << privateChat << u"1"_s << text << -30 << QString()
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"recall"_s, u"delete"_s, u"deleteEveryone"_s}
            << u"对双方删除"_s;
        QTest::newRow("peer's text") << privateChat << u"2"_s << text << 10 << QString()
                                     << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s}
                                     << QString();
        QTest::newRow("picture") << privateChat << u"2"_s << int(MessageType::image) << 10 << QString()
                                 << QStringList{u"quote"_s, u"forward"_s, u"delete"_s} << QString();
        QTest::newRow("sticker") << privateChat << u"2"_s << int(MessageType::sticker) << 10 << QString()
                                 << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s}
                                 << QString();
        QTest::newRow("red packet") << privateChat << u"2"_s << int(MessageType::redPacket) << 10 << QString()
                                    << QStringList{u"quote"_s, u"delete"_s} << QString();
        QTest::newRow("group, member, other's")
            << group << u"2"_s << text << 10 << u"member"_s
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s} << QString();
        QTest::newRow("group, member, own")
            << group << u"1"_s << text << 500 << u"member"_s
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s, u"deleteEveryone"_s}
            << u"删除对所有人"_s;
        QTest::newRow("group, admin, other's")
            << group << u"2"_s << text << 10 << u"admin"_s
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s, u"deleteEveryone"_s}
            << u"删除对所有人"_s;
        QTest::newRow("group, owner, other's")
            << group << u"2"_s << text << 10 << u"owner"_s
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s, u"deleteEveryone"_s}
            << u"删除对所有人"_s;
        QTest::newRow("group without profile, other's")
            << group << u"2"_s << text << 10 << QString()
            << QStringList{u"quote"_s, u"copy"_s, u"forward"_s, u"delete"_s} << QString();
    }
    void menu()
    {
        QFETCH(int, chatType);
        QFETCH(QString, sender);
        QFETCH(int, type);
        QFETCH(int, ageSecs);
        QFETCH(QString, role);
        QFETCH(QStringList, entries);
        QFETCH(QString, everyoneText);
        ScopedClock clock(kNow);
        LocalState s{ChatType(chatType)};
        User me;
        me.id = u"1"_s;
        sessionOf(s.im).signedInUser = me;
        if (!role.isEmpty()) {
            GroupProfile profile;
            profile.ownerId = role == u"owner"_s ? u"1"_s : u"7"_s;
            GroupMember self;
            self.userId = u"1"_s;
            self.role = role == u"admin"_s
                ? GroupMemberRole::admin
                : (role == u"owner"_s ? GroupMemberRole::owner : GroupMemberRole::member);
            profile.members = {self};
            sessionOf(s.im).groups.profiles.insert(u"c1"_s, profile);
        }
        sessionOf(s.im).messages.byChat[u"c1"_s] = {message(u"m"_s, sender, MessageType(type), ageSecs)};
        ConversationViewModel vm(&s.im, u"c1"_s);
        const QVariantList menu = vm.menuEntries(u"m"_s);
        QCOMPARE(values(menu), entries);
        QString shown;
        for (const QVariant &e : menu) {
            if (e.toMap().value(u"value"_s) == u"deleteEveryone"_s)
                shown = e.toMap().value(u"text"_s).toString();
        }
        QCOMPARE(shown, everyoneText);
    }

    void confirmations_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("danger");
        QTest::newRow("recall") << u"recall"_s << 0 << u"撤回后双方都不再显示这条消息。"_s << false;
        QTest::newRow("delete") << u"delete"_s << 0 << u"删除后只从自己这边消失，对方仍能看到。"_s << true;
        QTest::newRow("everyone, private")
            << u"deleteEveryone"_s << 0 << u"这条消息会从双方会话里消失。"_s << true;
        QTest::newRow("everyone, group")
            << u"deleteEveryone"_s << 1 << u"这条消息会从所有成员的会话里消失。"_s << true;
    }
    void confirmations()
    {
        QFETCH(QString, value);
        QFETCH(int, chatType);
        QFETCH(QString, message);
        QFETCH(bool, danger);
        LocalState s{ChatType(chatType)};
        ConversationViewModel vm(&s.im, u"c1"_s);
        const QVariantMap q = vm.confirmationFor(value, u"m"_s);
        QCOMPARE(q.value(u"message"_s).toString(), message);
        QCOMPARE(q.value(u"danger"_s).toBool(), danger);
        QVERIFY(vm.confirmationFor(u"quote"_s, u"m"_s).isEmpty());
    }

    void emojiInsertion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::newRow("caret in the middle") << u"ab"_s << 1 << 1 << u"😀"_s << u"a😀b"_s << 3;
        QTest::newRow("over a selection") << u"abcd"_s << 1 << 3 << u"❤️"_s << u"a❤️d"_s << 3;
        QTest::newRow("beyond a shortened text") << u"ab"_s << 7 << 7 << u"🎉"_s << u"ab🎉"_s << 4;
        QTest::newRow("end before start") << u"abc"_s << 2 << 1 << u"✨"_s << u"ab✨"_s << 3;
    }
    void emojiInsertion()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, emoji);
        QFETCH(QString, result);
        QFETCH(int, caret);
        const QVariantMap out = ConversationViewModel::insertEmoji(text, start, end, emoji);
        QCOMPARE(out.value(u"text"_s).toString(), result);
        QCOMPARE(out.value(u"caret"_s).toInt(), caret);
    }

    // ---- against the fake backend ----
    void pollsOnlyWhileTheChannelIsDown_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("polling");
        QTest::newRow("own socket up") << u"local"_s << false;
        QTest::newRow("amazon, never up here") << u"amazon"_s << true;
        QTest::newRow("tencent, never up here") << u"tencent"_s << true;
    }
    void pollsOnlyWhileTheChannelIsDown()
    {
        QFETCH(QString, backend);
        QFETCH(bool, polling);
        ConversationFixture f;
        f.backend.setCredentials({{u"provider"_s, backend}});
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        QCOMPARE(vm.polling(), polling);
        f.server.clearLog();
        QTest::qWait(400);
        const int fetches = f.requestsOf(u"GET"_s, f.messagesPath());
        if (polling)
            QVERIFY2(fetches >= 3, qPrintable(QString::number(fetches)));
        else
            QCOMPARE(fetches, 0);
    }

    void socketDropStartsThePollAndReconnectRefetches()
    {
        ImProvider::reconnectDelay = 300ms;
        // No poll tick falls inside this test, so every fetch seen is the re-fetch after reconnecting.
        ConversationViewModel::pollInterval = 10s;
        ConversationFixture f;
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        QVERIFY(!vm.polling());
        f.backend.dropAllSockets();
        QTRY_VERIFY(vm.polling());
        f.server.clearLog();
        QTRY_VERIFY(!vm.polling());
        QTRY_COMPARE(f.requestsOf(u"GET"_s, f.messagesPath()), 1);
        ImProvider::reconnectDelay = 2000ms;
        ConversationViewModel::pollInterval = 60ms;
    }

    void typingReports()
    {
        ConversationFixture f;
        QVERIFY(f.signIn());
        auto vm = std::make_unique<ConversationViewModel>(f.im.get(), f.chat);
        vm->draftEdited(u"a"_s);
        vm->draftEdited(u"ab"_s);
        vm->draftEdited(u"abc"_s);
        QTRY_COMPARE(typingFrames(f.server), QStringList{u"on"_s});
        QTRY_COMPARE(typingFrames(f.server), (QStringList{u"on"_s, u"off"_s}));
        QTest::qWait(250);
        QCOMPARE(typingFrames(f.server).size(), 2);
        vm->draftEdited(u"x"_s);
        vm->draftEdited(QString());
        QTRY_COMPARE(typingFrames(f.server), (QStringList{u"on"_s, u"off"_s, u"on"_s, u"off"_s}));
        // Closing with a half-written text keeps it as the draft and reports typing off.
        vm->draftEdited(u"明天见"_s);
        vm.reset();
        QTRY_COMPARE(f.im->draftFor(f.chat), u"明天见"_s);
        ConversationViewModel again(f.im.get(), f.chat);
        QCOMPARE(again.initialDraft(), u"明天见"_s);
        QTRY_COMPARE(typingFrames(f.server).last(), u"off"_s);
    }

    // Another conversation's typing, a presence change and another conversation's message leave the
    // open view's rows alone: no row signal, no re-read of the view.
    void otherConversationsLeaveTheRows_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("typing elsewhere") << u"typing"_s;
        QTest::newRow("presence") << u"presence"_s;
        QTest::newRow("message elsewhere") << u"message"_s;
    }
    void otherConversationsLeaveTheRows()
    {
        QFETCH(QString, what);
        LocalState s;
        Chat other;
        other.id = u"c2"_s;
        other.title = u"别处"_s;
        other.memberIds = {u"3"_s};
        sessionOf(s.im).chats.list.append(other);
        for (const QString &id : {u"2"_s, u"3"_s}) {
            User u;
            u.id = id;
            u.nickname = u"用户 "_s + id;
            sessionOf(s.im).users.knownUsers.insert(id, u);
        }
        sessionOf(s.im).messages.byChat.insert(u"c1"_s, {message(u"m1"_s, u"2"_s), message(u"m2"_s, u"1"_s)});
        ConversationViewModel vm(&s.im, u"c1"_s);
        QCoreApplication::processEvents();
        QAbstractItemModel *rows = vm.messages();
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy viewReads(&vm, &ConversationViewModel::viewChanged);
        QSignalSpy parts(&s.im, &ImProvider::changedParts);

        if (what == u"typing"_s)
            s.im._applyLiveTyping(u"c2"_s, u"3"_s, true);
        else if (what == u"presence"_s)
            s.im._applyPresence(u"2"_s, true);
        else
            s.im._applyLiveMessage({{u"id"_s, u"x1"_s}, {u"conversation_id"_s, u"c2"_s},
                {u"sender_id"_s, u"3"_s}, {u"content"_s, u"别处的消息"_s}});
        QVERIFY(parts.wait(1000));
        QCOMPARE(changed.count() + inserted.count() + removed.count(), 0);
        QCOMPARE(viewReads.count(), 0);
        QCOMPARE(rows->rowCount(), 2);

        // The open conversation's own typing still shows its typing row, and its end takes it away.
        s.im._applyLiveTyping(u"c1"_s, u"2"_s, true);
        QTRY_COMPARE(rows->rowCount(), 3);
        QVERIFY(vm.peerTyping());
        s.im._applyLiveTyping(u"c1"_s, u"2"_s, false);
        QTRY_COMPARE(rows->rowCount(), 2);
    }

    void pagingBack()
    {
        ConversationFixture f;
        f.seed(120);
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QTRY_COMPARE(vm.messages()->messageCount(), 50);
        f.server.clearLog();
        QSignalSpy added(&vm, &ConversationViewModel::olderPageAdded);
        // Two reports near the top while the first page is still on its way fetch one page.
        vm.scrolled(900, 10);
        vm.scrolled(900, 5);
        QVERIFY(vm.loadingOlder());
        QTRY_COMPARE(added.size(), 1);
        QCOMPARE(added.first().first().toInt(), 50);
        QCOMPARE(f.requestsOf(u"GET"_s, f.messagesPath()), 1);
        QCOMPARE(vm.messages()->messageCount(), 100);
        QVERIFY(!vm.loadingOlder());
        // Far from the top nothing is fetched.
        vm.scrolled(900, 500);
        QTest::qWait(50);
        QCOMPARE(f.requestsOf(u"GET"_s, f.messagesPath()), 1);
    }

    void pagingFailureIsShown()
    {
        ConversationFixture f;
        f.seed(60);
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QTRY_COMPARE(vm.messages()->messageCount(), 50);
        f.server.on(u"GET"_s, f.messagesPath(), FakeReply::fail(1, u"服务器忙"_s));
        QSignalSpy notices(&vm, &ConversationViewModel::notice);
        vm.loadOlder();
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"服务器忙"_s);
        QVERIFY(!vm.loadingOlder());
    }

    // Unread at entry, messages on the server, and the row revealed (from the end).
    void jumpToFirstUnread_data()
    {
        QTest::addColumn<int>("onServer");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("fromEnd");
        QTest::newRow("seven of the first page") << 30 << 7 << 30 << 7;
        QTest::newRow("two pages back") << 130 << 120 << 130 << 120;
        QTest::newRow("more unread than exist") << 2 << 3 << 2 << 2;
    }
    void jumpToFirstUnread()
    {
        QFETCH(int, onServer);
        QFETCH(int, unread);
        QFETCH(int, loaded);
        QFETCH(int, fromEnd);
        ConversationFixture f;
        f.seed(onServer);
        QVERIFY(f.signIn());
        for (Chat &c : sessionOf(f.im).chats.list) {
            if (c.id == f.chat)
                c = c.copyWith({.unreadCount = unread});
        }
        ConversationViewModel vm(f.im.get(), f.chat);
        QCOMPARE(vm.entryUnread(), unread);
        vm.start();
        QTRY_VERIFY(vm.messages()->messageCount() > 0);
        QSignalSpy reveal(&vm, &ConversationViewModel::revealRequested);
        vm.hintTapped();
        QTRY_COMPARE(reveal.size(), 1);
        QCOMPARE(vm.messages()->messageCount(), loaded);
        QCOMPARE(reveal.first().at(0).toInt(), loaded - fromEnd);
        QVERIFY(vm.entryUnreadConsumed());
        QVERIFY(!vm.hintShown());
    }

    // Tapping the unread hint before the first page has come waits for it: paging back from an empty
    // list would take the history for complete, and the older pages would never come.
    void jumpBeforeTheFirstPage()
    {
        ConversationFixture f;
        f.seed(120);
        QVERIFY(f.signIn());
        for (Chat &c : sessionOf(f.im).chats.list) {
            if (c.id == f.chat)
                c = c.copyWith({.unreadCount = 60});
        }
        // Opening reports the conversation read before it fetches; a slow report holds the page back.
        f.server.on(u"POST"_s, u"/api/v1/conversations/"_s + f.chat + u"/read"_s, FakeReply::ok().after(200ms));
        ConversationViewModel vm(f.im.get(), f.chat);
        QSignalSpy reveal(&vm, &ConversationViewModel::revealRequested);
        vm.start();
        vm.hintTapped();
        QVERIFY(vm.hintShown());
        QTRY_COMPARE(reveal.size(), 1);
        QCOMPARE(vm.messages()->messageCount(), 100);
        QCOMPARE(reveal.first().at(0).toInt(), 40);
        QVERIFY(!vm.hintShown());
        vm.loadOlder();
        QTRY_COMPARE(vm.messages()->messageCount(), 120);
    }

    // ---- sending ----
    void sendClearsComposerQuoteAndDraft()
    {
        ConversationFixture f;
        const QString quoted = f.seed(1).first();
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QTRY_COMPARE(vm.messages()->messageCount(), 1);
        vm.quote(quoted);
        QCOMPARE(vm.quoteText(), u"消息 1"_s);
        QSignalSpy reset(&vm, &ConversationViewModel::composerResetRequested);
        QSignalSpy toEnd(&vm, &ConversationViewModel::scrollToEndRequested);
        vm.draftEdited(u"  好的  "_s);
        vm.send(u"  好的  "_s);
        QTRY_COMPARE(reset.size(), 1);
        QCOMPARE(toEnd.size(), 1);
        QVERIFY(vm.quotedMessageId().isEmpty());
        const auto posted = f.server.last(u"POST"_s, f.messagesPath());
        QVERIFY(posted);
        QCOMPARE(posted->jsonObject().value(u"content"_s).toString(), u"好的"_s);
        QCOMPARE(posted->jsonObject().value(u"reply_to_id"_s).toString(), quoted);
        QTRY_COMPARE(vm.messages()->messageCount(), 2);
    }

    void sendFailureKeepsTextAndQuote()
    {
        ConversationFixture f;
        const QString quoted = f.seed(1).first();
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QTRY_COMPARE(vm.messages()->messageCount(), 1);
        f.server.on(u"POST"_s, f.messagesPath(), FakeReply::fail(1, u"你已被禁言"_s));
        vm.quote(quoted);
        QSignalSpy notices(&vm, &ConversationViewModel::notice);
        QSignalSpy reset(&vm, &ConversationViewModel::composerResetRequested);
        vm.draftEdited(u"hi"_s);
        vm.send(u"hi"_s);
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"你已被禁言"_s);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(vm.quotedMessageId(), quoted);
    }

    // While the server has not answered yet: Enter again sends nothing more, and what is typed
    // meanwhile survives the answer (it stays in the composer, and so becomes the draft).
    void sendWhileSending()
    {
        ConversationFixture f;
        QVERIFY(f.signIn());
        auto vm = std::make_unique<ConversationViewModel>(f.im.get(), f.chat);
        int n = 0;
        f.server.on(u"POST"_s, f.messagesPath(), [&](const FakeRequest &r) {
            const QString id = u"%1"_s.arg(++n, 24, 10, QLatin1Char('a'));
            return FakeReply::ok(
                QJsonObject{{u"id"_s, id}, {u"conversation_id"_s, f.chat}, {u"sender_id"_s, f.me},
                    {u"content"_s, r.jsonObject().value(u"content"_s)},
                    {u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}})
                .after(200ms);
        });
        QSignalSpy reset(vm.get(), &ConversationViewModel::composerResetRequested);
        QSignalSpy sent(vm.get(), &ConversationViewModel::sendSucceeded);
        vm->draftEdited(u"第一条"_s);
        vm->send(u"第一条"_s);
        vm->send(u"第一条"_s);
        vm->draftEdited(u"第二条还没写完"_s);
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(vm->messages()->messageCount(), 1);
        QCOMPARE(f.server.count(u"POST"_s, f.messagesPath()), 1);
        // The composer is not emptied under the new text.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(f.im->draftFor(f.chat), QString());
        vm.reset();
        QTRY_COMPARE(f.im->draftFor(f.chat), u"第二条还没写完"_s);
        QCOMPARE(f.server.count(u"POST"_s, f.messagesPath()), 1);
    }

    // What each entry of the attachment menu says when it cannot go on, and that a cancelled dialog
    // says nothing.
    void attachmentOutcomes_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("bytes"); // the chosen file's content; null: no such file
        QTest::addColumn<QString>("notice"); // empty: nothing is shown
        QTest::addColumn<int>("posts");
        const QByteArray missing;
        // Pictures are re-encoded before they are sent, so the sent one must really be a picture.
        const QByteArray notPicture("\x89PNG\r\n", 6);
        QByteArray png;
        {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        QTest::newRow("picture, cancelled") << u"image"_s << int(ScriptedPicker::cancel) << missing << QString() << 0;
        QTest::newRow("picture, no dialog") << u"image"_s << int(ScriptedPicker::fail) << missing << u"无法选择图片"_s << 0;
        QTest::newRow("picture, unreadable") << u"image"_s << int(ScriptedPicker::choose) << missing << u"无法选择图片"_s << 0;
        QTest::newRow("picture, not a picture") << u"image"_s << int(ScriptedPicker::choose) << notPicture << u"无法选择图片"_s << 0;
        QTest::newRow("picture, sent") << u"image"_s << int(ScriptedPicker::choose) << png << QString() << 1;
        QTest::newRow("camera") << u"camera"_s << int(ScriptedPicker::fail) << missing << u"无法打开摄像头"_s << 0;
        QTest::newRow("file, cancelled") << u"file"_s << int(ScriptedPicker::cancel) << missing << QString() << 0;
        QTest::newRow("file, empty") << u"file"_s << int(ScriptedPicker::choose) << QByteArray("") << u"无法读取文件"_s << 0;
        QTest::newRow("file, unreadable") << u"file"_s << int(ScriptedPicker::choose) << missing << u"无法读取文件"_s << 0;
        QTest::newRow("file, no dialog") << u"file"_s << int(ScriptedPicker::fail) << missing << u"无法读取文件"_s << 0;
        QTest::newRow("file, sent") << u"file"_s << int(ScriptedPicker::choose) << QByteArray("report") << QString() << 1;
        QTest::newRow("location") << u"location"_s << int(ScriptedPicker::cancel) << missing << u"当前平台不支持选点"_s << 0;
    }
    void attachmentOutcomes()
    {
        QFETCH(QString, entry);
        QFETCH(int, answer);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        QFETCH(int, posts);
        ConversationFixture f;
        QVERIFY(f.signIn());
        QTemporaryDir dir;
        auto picker = std::make_shared<ScriptedPicker>();
        picker->answer = ScriptedPicker::Answer(answer);
        picker->path = dir.filePath(entry == u"image"_s ? u"photo.png"_s : u"report.txt"_s);
        if (!bytes.isNull()) {
            QFile file(picker->path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        FilePicker::install(picker);
        ConversationViewModel vm(f.im.get(), f.chat);
        QSignalSpy notices(&vm, &ConversationViewModel::notice);
        vm.attach(entry);
        if (!notice.isEmpty()) {
            QTRY_COMPARE(notices.size(), 1);
            QCOMPARE(notices.first().first().toString(), notice);
        }
        if (posts > 0)
            QTRY_COMPARE(f.server.count(u"POST"_s, f.messagesPath()), posts);
        QTest::qWait(50);
        QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
        QCOMPARE(f.server.count(u"POST"_s, f.messagesPath()), posts);
        FilePicker::install(nullptr);
    }

    void deleteForEveryoneClearsItsQuote_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("quoteKept");
        QTest::newRow("for everyone") << u"deleteEveryone"_s << false;
        QTest::newRow("for me") << u"delete"_s << true;
    }
    void deleteForEveryoneClearsItsQuote()
    {
        QFETCH(QString, value);
        QFETCH(bool, quoteKept);
        ConversationFixture f;
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QVERIFY(testing::awaitTask(f.im->sendMessage(f.chat, u"要删的"_s)).succeeded());
        QTRY_COMPARE(vm.messages()->messageCount(), 1);
        const QString id = vm.messages()->idAt(0);
        vm.quote(id);
        vm.runMenuEntry(value, id);
        QTRY_COMPARE(vm.messages()->messageCount(), 0);
        QTRY_COMPARE(vm.quotedMessageId().isEmpty(), !quoteKept);
        QTest::qWait(50);
        QCOMPARE(vm.quotedMessageId().isEmpty(), !quoteKept);
    }

    // ---- pictures ----
    // A picked picture goes out as the picker delivers it at quality 85: a JPEG of the same pixel
    // size, upright, with transparency on white; an animation goes as it is.
    void pickedPictureIsReencoded_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QSize>("sentSize");
        QTest::addColumn<QColor>("leftHalf");

        QTest::newRow("png with transparency") << "Beach Day.PNG" << encoded(testPicture(true), "png")
                                               << "Beach Day.jpg" << QSize(640, 480) << QColor(Qt::white);
        QTest::newRow("jpeg at full quality") << "scan.jpeg" << encoded(testPicture(false), "jpeg", 100)
                                              << "scan.jpg" << QSize(640, 480) << QColor(30, 160, 30);
        // Turned a quarter clockwise to stand upright: the left half ends on top.
        QTest::newRow("jpeg tagged as turned")
            << "phone.jpg" << encoded(testPicture(false), "jpeg", 95, QImageIOHandler::TransformationRotate90)
            << "phone.jpg" << QSize(480, 640) << QColor(30, 160, 30);
        QTest::newRow("animated gif, sent as picked")
            << "wave.gif" << kAnimatedGif << "wave.gif" << QSize(2, 2) << QColor();
    }

    void pickedPictureIsReencoded()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, fileBytes);
        QFETCH(QString, sentName);
        QFETCH(QSize, sentSize);
        QFETCH(QColor, leftHalf);

        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileBytes);
        file.close();
        FilePicker::install(std::make_shared<FixedPicker>(path));
        ConversationFixture f;
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QSignalSpy notices(&vm, &ConversationViewModel::notice);
        vm.attach(u"image"_s);
        QTRY_VERIFY(f.server.last(u"POST"_s, f.messagesPath()));
        FilePicker::install(nullptr);
        QCOMPARE(notices.size(), 0);

        const QJsonObject posted = f.server.last(u"POST"_s, f.messagesPath())->jsonObject();
        QCOMPARE(posted.value(u"file_name"_s).toString(), sentName);
        const QByteArray sent = f.backend.uploaded(posted.value(u"content"_s).toString()).value_or(QByteArray());
        QCOMPARE(posted.value(u"file_size"_s).toInteger(), sent.size());
        if (!leftHalf.isValid()) {
            QCOMPARE(sent, fileBytes);
            return;
        }
        QImage shown;
        QVERIFY(shown.loadFromData(sent, "jpeg"));
        QCOMPARE(shown.size(), sentSize);
        QCOMPARE(quantisationTables(sent), quantisationTables(encoded(testPicture(false), "jpeg", 85)));
        const bool upright = sentSize.width() > sentSize.height();
        const QColor left = shown.pixelColor(upright ? QPoint(40, 240) : QPoint(240, 40));
        const QColor right = shown.pixelColor(upright ? QPoint(600, 240) : QPoint(240, 600));
        QVERIFY2(qAbs(left.red() - leftHalf.red()) < 16 && qAbs(left.green() - leftHalf.green()) < 16,
            qPrintable(left.name()));
        QVERIFY2(qAbs(right.red() - 200) < 16 && right.green() < 60, qPrintable(right.name()));
    }

    void unreadablePictureSendsNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notes.png"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no picture in here");
        file.close();
        FilePicker::install(std::make_shared<FixedPicker>(path));
        ConversationFixture f;
        QVERIFY(f.signIn());
        ConversationViewModel vm(f.im.get(), f.chat);
        vm.start();
        QSignalSpy notices(&vm, &ConversationViewModel::notice);
        vm.attach(u"image"_s);
        QTRY_COMPARE(notices.size(), 1);
        FilePicker::install(nullptr);
        QCOMPARE(notices.first().first().toString(), u"无法选择图片"_s);
        QCOMPARE(f.server.count(u"POST"_s, u"/api/v1/upload/image"_s), 0);
    }

    void forwardTargetsSkipThisAndArchived()
    {
        LocalState s;
        Chat other;
        other.id = u"c2"_s;
        other.title = u"设计组"_s;
        other.type = ChatType::group;
        Chat archived = other;
        archived.id = u"c3"_s;
        archived.isArchived = true;
        sessionOf(s.im).chats.list << other << archived;
        ConversationViewModel vm(&s.im, u"c1"_s);
        const QVariantList targets = vm.forwardTargets();
        QCOMPARE(targets.size(), 1);
        QCOMPARE(targets.first().toMap().value(u"chatId"_s).toString(), u"c2"_s);
    }
};

QTEST_MAIN(TstConversationViewModel)
#include "tst_conversation_view_model.moc"
