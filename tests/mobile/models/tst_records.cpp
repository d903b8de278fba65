/*
 * Pins down how the user, chat and message records and their free helper functions derive labels,
 * shorten text, map wire codes and copy themselves. Qt Test runs the private slots in declaration
 * order; a slot ending in _data fills a table, and the slot of the same name without the suffix
 * then runs once per row, reading the columns by name with QFETCH. The slots build their own
 * records as locals, so nothing passes between them except the current user id, which is held
 * outside the records and which one slot changes and then puts back.
 */
#include "mobile/models/bounded_text.h"
#include "mobile/models/chat.h"
#include "mobile/models/current_user.h"
#include "mobile/models/message.h"
#include "mobile/models/user.h"

#include <QtTest>
#include <limits>

using namespace Qt::StringLiterals;

// Test columns travel through Qt's meta-type system, so the optional types used as columns are
// declared to it here, at namespace scope and ahead of the class that uses them.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<MessageType>)

// Derived values and copies of the user, conversation and message records.
class TstRecords : public QObject {
    Q_OBJECT
private slots:
    void initials_data()
    {
        // Column names must match the variable names given to QFETCH in initials(), and each row
        // must stream its values in column order.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three words: first and last") << "ada byron lovelace"
                                                     << "AL";
        // Runs of spaces and tabs, also at the ends, must not count as empty words: the words here
        // are just "bob" and "smith", giving B and S.
        QTest::newRow("two words, runs of blanks") << "  bob \t  smith "
                                                   << "BS";
        QTest::newRow("one word") << "alice"
                                  << "A";
        QTest::newRow("CJK one word") << "张三"
                                      << "张";
        // U+3000 separates words just as an ASCII space does, so the second initial comes from 小明.
        QTest::newRow("CJK two words, ideographic space") << QString::fromUtf8("王\u3000小明") << "王小";
        // The thumb and its skin tone are two code points in four UTF-16 units. Taking just the
        // first unit would leave half a surrogate pair, and taking the first code point would lose
        // the tone.
        QTest::newRow("emoji with skin tone is one character")
            << QString::fromUtf8("👍🏽 team") << "👍🏽T";
        QTest::newRow("flag is one character") << QString::fromUtf8("🇨🇳") << "🇨🇳";
        // Upper-casing applies to the whole character: e plus U+0301 becomes E plus U+0301, with
        // the accent kept.
        QTest::newRow("combining accent stays with its letter")
            << QString::fromUtf8("e\u0301clair") << QString::fromUtf8("E\u0301");
        // A name without any word still yields something to draw, so empty and all-blank names
        // both give "?".
        QTest::newRow("empty") << ""
                               << "?";
        QTest::newRow("blank") << " \t\n "
                               << "?";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The user's nickname and the chat's title go through the same rows, so the two initials()
        // methods have to stay in agreement.
        User u;
        u.nickname = name;
        QCOMPARE(u.initials(), expected);
        Chat c;
        c.title = name;
        QCOMPARE(c.initials(), expected);
    }

    void userCopyChangesOnlyPresence()
    {
        User u;
        u.id = QStringLiteral("7");
        u.nickname = QStringLiteral("Kim");
        const QDateTime seen(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
        u.lastSeen = seen;

        // Without a second argument the copy keeps the old lastSeen; going online does not clear
        // it.
        const User online = u.copyWith(true);
        QVERIFY(online.isOnline);
        QCOMPARE(online.lastSeen, std::optional<QDateTime>(seen));
        QCOMPARE(online.nickname, u.nickname);

        const QDateTime later = seen.addSecs(60);
        // A time that is passed replaces the stored one, here 08:00 by 08:01.
        const User offline = online.copyWith(false, later);
        QVERIFY(!offline.isOnline);
        QCOMPARE(offline.lastSeen, std::optional<QDateTime>(later));
    }

    void placeholders()
    {
        const QDateTime seen(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
        const User p = User::presencePlaceholder(QStringLiteral("42"), seen);
        // The nickname is built from the id, "用户" followed by "42", since this placeholder is
        // given no name.
        QCOMPARE(p.nickname, QStringLiteral("用户42"));
        QCOMPARE(p.avatarColor, 0xFF3390ECu);
        QCOMPARE(p.lastSeen, std::optional<QDateTime>(seen));
        QVERIFY(!p.isOnline && !p.avatar && p.imNumber.isEmpty() && p.username.isEmpty() && p.bio.isEmpty()
            && p.phone.isEmpty());

        const User c = User::chatPeerPlaceholder(QStringLiteral("12"), QStringLiteral("Lin"), 0xFF4CAF50);
        QCOMPARE(c.id, QStringLiteral("12"));
        QCOMPARE(c.nickname, QStringLiteral("Lin"));
        QCOMPARE(c.avatarColor, 0xFF4CAF50u);
        // The chat peer placeholder takes no time, so lastSeen has to be empty here, unlike in the
        // presence placeholder above.
        QVERIFY(!c.lastSeen && !c.isOnline && !c.avatar);
    }

    void chatCopyReplacesOnlyWhatIsGiven()
    {
        Chat c;
        c.id = QStringLiteral("c1");
        c.unreadCount = 4;
        c.isPinned = true;
        Message last;
        last.id = QStringLiteral("m1");
        c.lastMessage = last;

        // An empty change set must give an equal chat. This also relies on Chat's equality
        // operator, so a field left out of that operator would escape the check.
        QCOMPARE(c.copyWith({}), c);

        // A given 0 has to be told apart from a field that was not given: unreadCount goes from 4
        // to 0, while isPinned, left unnamed, stays true. Designated initializers must follow the
        // declaration order of the fields.
        const Chat read = c.copyWith({.unreadCount = 0, .isTyping = true});
        QCOMPARE(read.unreadCount, 0);
        QVERIFY(read.isTyping);
        QVERIFY(read.isPinned);
        QCOMPARE(read.lastMessage, c.lastMessage);

        Message next;
        next.id = QStringLiteral("m2");
        const Chat moved
            = c.copyWith({.lastMessage = next, .isPinned = false, .isMuted = true, .isArchived = true});
        // Here false is the given value, so the pin is removed, and the unread count of 4 survives
        // because it was not named.
        QCOMPARE(moved.lastMessage->id, QStringLiteral("m2"));
        QVERIFY(!moved.isPinned && moved.isMuted && moved.isArchived);
        QCOMPARE(moved.unreadCount, 4);
    }

    void messageCopyCountsReplaceWheneverPassed()
    {
        Message m;
        m.id = QStringLiteral("m1");
        m.readCount = 2;
        m.memberCount = 5;
        m.reply = ReplyPreview{QStringLiteral("q"), MessageType::text, QStringLiteral("hi"), false};

        // Only the status is named, so both counts and the reply must come through unchanged.
        const Message kept = m.copyWith({.status = MessageStatus::read});
        QCOMPARE(kept.status, MessageStatus::read);
        QCOMPARE(kept.readCount, std::optional<int>(2));
        QCOMPARE(kept.memberCount, std::optional<int>(5));
        QCOMPARE(kept.reply, m.reply);

        // An empty optional that is passed is itself a value and clears the count, whereas leaving
        // the field out keeps it. Each count is handled separately, as the next copy shows:
        // readCount becomes 3 and memberCount stays 5.
        const Message cleared
            = m.copyWith({.readCount = std::optional<int>(), .memberCount = std::optional<int>()});
        QVERIFY(!cleared.readCount);
        QVERIFY(!cleared.memberCount);
        QCOMPARE(cleared.status, m.status);

        const Message counted = m.copyWith({.readCount = std::optional<int>(3)});
        QCOMPARE(counted.readCount, std::optional<int>(3));
        QCOMPARE(counted.memberCount, std::optional<int>(5));

        // The reply is replaced as a whole, not merged: the new preview has no type or content and
        // is marked unavailable, although the old one held "hi".
        const Message gone = m.copyWith({.reply = ReplyPreview{QStringLiteral("q"), {}, {}, true},
            .redPacket = RedPacketData::bareReference(QStringLiteral("p1"))});
        QVERIFY(gone.reply->unavailable);
        QCOMPARE(gone.redPacket->packetId, QStringLiteral("p1"));
    }

    void isOutgoingFollowsTheCurrentUser()
    {
        Message mine;
        mine.senderId = QStringLiteral("me");
        QVERIFY(mine.isOutgoing());

        // The message stores only its sender; isOutgoing() compares that with the current id at
        // the time of the call. The same object therefore changes its answer here without being
        // touched.
        setCurrentUserId(QStringLiteral("42"));
        QVERIFY(!mine.isOutgoing());
        Message signedIn;
        signedIn.senderId = QStringLiteral("42");
        QVERIFY(signedIn.isOutgoing());

        // The reset returns to the default id "me", which was in force when this slot began, so
        // later slots see the same state.
        resetCurrentUserId();
        QCOMPARE(currentUserId(), QStringLiteral("me"));
        QVERIFY(mine.isOutgoing());
        QVERIFY(!signedIn.isOutgoing());
    }

    void groupReadLabel_data()
    {
        QTest::addColumn<std::optional<int>>("readCount");
        QTest::addColumn<std::optional<int>>("memberCount");
        QTest::addColumn<std::optional<QString>>("expected");
        // A row value must have exactly the type of its column, hence a typed empty optional and
        // not std::nullopt.
        const std::optional<int> none;
        // Without a read count there is no label at all, even when the member count is known.
        QTest::newRow("no read count") << none << std::optional<int>(5) << std::optional<QString>();
        QTest::newRow("0 of 5") << std::optional<int>(0) << std::optional<int>(5)
                                << std::optional<QString>("0/5");
        QTest::newRow("2 of 10") << std::optional<int>(2) << std::optional<int>(10)
                                 << std::optional<QString>("2/10");
        QTest::newRow("3 without members")
            << std::optional<int>(3) << none << std::optional<QString>("已读 3");
        // Zero members is treated like an unknown member count, so the label falls back from
        // "read/members" to the count alone and "3/0" never appears.
        QTest::newRow("3 with zero members")
            << std::optional<int>(3) << std::optional<int>(0) << std::optional<QString>("已读 3");
        // Zero reads has its own wording when no member count is known; with five members it is
        // still "0/5".
        QTest::newRow("0 without members") << std::optional<int>(0) << none << std::optional<QString>("未读");
    }
    void groupReadLabel()
    {
        QFETCH(std::optional<int>, readCount);
        QFETCH(std::optional<int>, memberCount);
        QFETCH(std::optional<QString>, expected);
        Message m;
        m.readCount = readCount;
        m.memberCount = memberCount;
        QCOMPARE(m.groupReadLabel(), expected);
    }

    void quoteLabel_data()
    {
        QTest::addColumn<std::optional<MessageType>>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("expected");
        using T = std::optional<MessageType>;
        // The unavailable flag is tested before type and content, so the quoted "hi" must not show
        // through.
        QTest::newRow("unavailable wins") << T(MessageType::text) << "hi" << true << "引用内容已不可见";
        QTest::newRow("text") << T(MessageType::text) << "hi" << false << "hi";
        // Empty text falls back to the same generic word as a quote without a type.
        QTest::newRow("empty text") << T(MessageType::text) << "" << false << "消息";
        // For types other than text the label names the kind, and the content, such as a path, is
        // not shown.
        QTest::newRow("image") << T(MessageType::image) << "/u/a.png" << false << "图片";
        QTest::newRow("voice") << T(MessageType::voice) << "/u/a.m4a" << false << "语音";
        QTest::newRow("file") << T(MessageType::file) << "/u/a.pdf" << false << "文件";
        QTest::newRow("sticker") << T(MessageType::sticker) << "😀" << false << "表情";
        QTest::newRow("red packet") << T(MessageType::redPacket) << "恭喜发财" << false << "红包";
        QTest::newRow("no type") << T() << "hi" << false << "消息";
        // The limit counts the text alone: the result is kShownTextLimit units plus one for the
        // ellipsis.
        QTest::newRow("long text is cut") << T(MessageType::text) << QString(20'000, u'x') << false
                                          << QString(kShownTextLimit, u'x') + QChar(0x2026);
    }
    void quoteLabel()
    {
        QFETCH(std::optional<MessageType>, type);
        QFETCH(QString, content);
        QFETCH(bool, unavailable);
        QFETCH(QString, expected);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro argument at the commas inside the braces.
        QCOMPARE((ReplyPreview{QStringLiteral("q"), type, content, unavailable}.label()), expected);
    }

    void messageQuoteText_data()
    {
        QTest::addColumn<MessageType>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        // A text message counts as a location when a pin is followed by coordinates. The words
        // between them become the title, and the coordinates are dropped.
        QTest::newRow("location with title")
            << MessageType::text << QString::fromUtf8("📍 人民广场 31.230416,121.473701") << "[位置] 人民广场";
        // With nothing between pin and coordinates, the generic word takes the place of the title.
        QTest::newRow("location without title")
            << MessageType::text << QString::fromUtf8("📍31.230416,121.473701") << "[位置] 位置";
        QTest::newRow("plain text") << MessageType::text << "see you"
                                    << "see you";
        QTest::newRow("empty text") << MessageType::text << ""
                                    << "消息";
        QTest::newRow("long text is cut") << MessageType::text << QString(kShownTextLimit + 1, u'y')
                                          << QString(kShownTextLimit, u'y') + QChar(0x2026);
        // The type is decided before the content is parsed, so a pin in the content of an image
        // has no effect.
        QTest::newRow("location text on a picture is a picture")
            << MessageType::image << QString::fromUtf8("📍31.2,121.4") << "图片";
    }
    void messageQuoteText()
    {
        QFETCH(MessageType, type);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        Message m;
        m.id = QStringLiteral("m1");
        m.type = type;
        m.content = content;
        // The leading :: is required: inside the class the plain name finds this slot and hides
        // the free function.
        QCOMPARE(::messageQuoteText(m), expected);
    }

    // The cut of a long text: at most the limit, never inside a character, then "…".
    void boundedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        const QString ell = QString(QChar(0x2026));
        QTest::newRow("shorter") << u"abc"_s << 5 << u"abc"_s;
        // Only text longer than the limit is cut; at exactly 5 units it comes back without an
        // ellipsis.
        QTest::newRow("exactly the limit") << u"abcde"_s << 5 << u"abcde"_s;
        QTest::newRow("one over") << u"abcdef"_s << 5 << (u"abcde"_s + ell);
        QTest::newRow("CJK") << u"一二三四五六"_s << 3 << (u"一二三"_s + ell);
        // 😀 is two UTF-16 units; a cut between them would leave half a character.
        QTest::newRow("pair across the cut") << (u"abcd"_s + u"😀"_s + u"xyz"_s) << 5 << (u"abcd"_s + ell);
        // Three letters and one pair make exactly 5 units, so the emoji still fits whole.
        QTest::newRow("pair just before the cut")
            << (u"abc"_s + u"😀"_s + u"xyz"_s) << 5 << (u"abc"_s + u"😀"_s + ell);
        // Limit 3 falls inside the second pair, so the cut moves back to 2 units and one emoji
        // remains.
        QTest::newRow("emoji only") << (u"😀😀😀"_s) << 3 << (u"😀"_s + ell);
        // A heart with its variation selector and a family joined by zero-width joiners are one
        // character each.
        QTest::newRow("variation selector") << (u"ab\u2764\uFE0Fcd"_s) << 3 << (u"ab"_s + ell);
        // The family takes 8 units after the "a". Limit 4 lands right after the first joiner, and
        // the cut has to go back to 1, not merely to the nearest whole code point.
        QTest::newRow("joined family") << (u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b"_s) << 4 << (u"a"_s + ell);
        // This row needs é in the source as e plus a separate combining mark; limit 4 then falls
        // between the two and both go. In composed form é is a single unit and would fit.
        QTest::newRow("combining mark") << (u"cafés"_s) << 4 << (u"caf"_s + ell);
        QTest::newRow("flag") << (u"x\U0001F1E8\U0001F1F3y"_s) << 2 << (u"x"_s + ell);
        // A limit of 0 is valid and leaves the ellipsis alone.
        QTest::newRow("nothing allowed") << u"abc"_s << 0 << ell;
    }
    void boundedText()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(::boundedText(text, limit), expected);
    }

    // A text of megabytes: cut far from both ends of the segmenting window, and quickly.
    void boundedTextOfAHugeMessage()
    {
        // The loop builds 2.5 million UTF-16 units. The clock starts only afterwards, so the 50 ms
        // cover the cut and not the construction.
        QString text;
        for (int i = 0; i < 250'000; ++i)
            text += u"消息😀测试abc "_s; // 10 units a round, with a pair at odd offsets
        QElapsedTimer clock;
        clock.start();
        const QString shown = ::boundedText(text);
        QVERIFY(clock.elapsed() < 50);
        QVERIFY(shown.size() <= kShownTextLimit + 1);
        // The longest character here has two units, so stepping back to a boundary costs at most
        // one unit. The lower bound catches a cut that throws away far more than it has to.
        QVERIFY(shown.size() > kShownTextLimit - 4);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The unit before the ellipsis is the last one kept; a high surrogate there would mean a
        // split pair.
        QVERIFY(!shown.at(shown.size() - 2).isHighSurrogate());
        // Once the ellipsis is removed, the rest must be an unchanged prefix of the input.
        QVERIFY(text.startsWith(shown.chopped(1)));
    }

    void wireCodes_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<MessageType>("type");
        QTest::addColumn<MessageStatus>("status");
        QTest::addColumn<std::optional<MessageType>>("exact");
        using E = std::optional<MessageType>;
        // Codes start at 1, and anything below that clamps to the first type and status while the
        // exact lookup stays empty. At this extreme, subtracting 1 before the range check would
        // overflow.
        QTest::newRow("lowest int64")
            << std::numeric_limits<qint64>::min() << MessageType::text << MessageStatus::sending << E();
        QTest::newRow("0") << qint64(0) << MessageType::text << MessageStatus::sending << E();
        QTest::newRow("1") << qint64(1) << MessageType::text << MessageStatus::sending
                           << E(MessageType::text);
        QTest::newRow("2") << qint64(2) << MessageType::image << MessageStatus::sent << E(MessageType::image);
        QTest::newRow("4") << qint64(4) << MessageType::file << MessageStatus::read << E(MessageType::file);
        // The two enums end at different codes: 6 is still an exact message type but already lies
        // beyond the statuses, so it clamps to read.
        QTest::newRow("6") << qint64(6) << MessageType::redPacket << MessageStatus::read
                           << E(MessageType::redPacket);
        // One past the last type shows the difference between the lookups: messageTypeFromCode
        // gives redPacket, exactMessageType gives nothing.
        QTest::newRow("7") << qint64(7) << MessageType::redPacket << MessageStatus::read << E();
        QTest::newRow("9") << qint64(9) << MessageType::redPacket << MessageStatus::read << E();
        QTest::newRow("highest int64")
            << std::numeric_limits<qint64>::max() << MessageType::redPacket << MessageStatus::read << E();
    }
    void wireCodes()
    {
        QFETCH(qint64, code);
        QFETCH(MessageType, type);
        QFETCH(MessageStatus, status);
        QFETCH(std::optional<MessageType>, exact);
        QCOMPARE(wire::messageTypeFromCode(code), type);
        QCOMPARE(wire::messageStatusFromCode(code), status);
        QCOMPARE(wire::exactMessageType(code), exact);
    }

    void wireCodesRoundTrip()
    {
        // The loop assumes enumerators numbered from 0 without gaps and redPacket as the last. A
        // type added after it would go untested until this bound is moved; the status loop depends
        // on read in the same way.
        for (int i = 0; i <= static_cast<int>(MessageType::redPacket); ++i) {
            const auto t = static_cast<MessageType>(i);
            QCOMPARE(wire::code(t), i + 1);
            QCOMPARE(wire::messageTypeFromCode(wire::code(t)), t);
        }
        for (int i = 0; i <= static_cast<int>(MessageStatus::read); ++i) {
            const auto s = static_cast<MessageStatus>(i);
            QCOMPARE(wire::code(s), i + 1);
            QCOMPARE(wire::messageStatusFromCode(wire::code(s)), s);
        }
        QCOMPARE(wire::chatTypeFromCode(2), ChatType::group);
        QCOMPARE(wire::chatTypeFromCode(1), ChatType::privateChat);
        // Chat types do not clamp to the nearest end as message types do: 3 becomes a private
        // chat, not a group, and so does an absent code.
        QCOMPARE(wire::chatTypeFromCode(3), ChatType::privateChat);
        QCOMPARE(wire::chatTypeFromCode(std::nullopt), ChatType::privateChat);
        QCOMPARE(wire::code(ChatType::group), 2);
        QCOMPARE(wire::code(ChatType::privateChat), 1);
    }
};

// The generated main needs no display, as the tests use no GUI application. The .moc include must
// follow the class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code that
// way.
QTEST_GUILESS_MAIN(TstRecords)
#include "tst_records.moc"
