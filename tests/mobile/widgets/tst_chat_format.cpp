/*
 * Pins down the texts that chats show for times, message previews, counters, voice lengths, file
 * sizes and red packets. Most rules are driven by tables, with rows placed on both sides of each
 * limit. The time rules depend on the present moment and the local zone, so those tests hold a
 * ScopedClock while they call the formatter, and their results do not change with the day or
 * machine. Previews also depend on who the current user is, which is reset before each test.
 */
#include "mobile/models/bounded_text.h"
#include "mobile/models/clock.h"
#include "mobile/models/current_user.h"
#include "mobile/widgets/chat_format.h"

#include <QTest>

namespace {

// Shanghai serves the cases without clock changes; Berlin and New York supply the 23-hour and
// 25-hour days on which counting hours and counting dates disagree.
const QTimeZone kShanghai("Asia/Shanghai");
const QTimeZone kBerlin("Europe/Berlin");
const QTimeZone kNewYork("America/New_York");

// Takes wall-clock time in the given zone, so a row states what a user there would read on the
// clock, whatever the zone of the test machine.
QDateTime at(const QTimeZone &zone, int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
}

// Leaves fileName unset, so a test that needs a name has to assign it afterwards. The default
// sender "u2" stands for somebody else; the preview test passes currentUserId() to get an own
// message.
Message message(MessageType type, const QString &content, const QString &sender = QStringLiteral("u2"))
{
    Message m;
    m.id = QStringLiteral("m1");
    m.senderId = sender;
    m.content = content;
    m.type = type;
    return m;
}

} // namespace

// Test columns travel through Qt's meta-type system, and these declarations let the optional types
// be used in addColumn and QFETCH. They have to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<RedPacketData>)

class TstChatFormat : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and data row, so a user id set in one case
    // cannot decide the "own message" prefix in the next.
    void init() { resetCurrentUserId(); }

    // Two measures meet in this rule. Today and yesterday go by calendar date in the local zone;
    // older times go by elapsed time, showing the weekday below seven full days and month/day from
    // there on.
    void rowTime_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");

        const QDateTime noon = at(kShanghai, 2026, 6, 17, 12, 0); // a Wednesday
        QTest::newRow("today") << noon << at(kShanghai, 2026, 6, 17, 0, 5) << "00:05";
        QTest::newRow("yesterday 23:59") << noon << at(kShanghai, 2026, 6, 16, 23, 59) << "昨天";
        QTest::newRow("yesterday 00:00") << noon << at(kShanghai, 2026, 6, 16, 0, 0) << "昨天";
        // From 10 June 13:00 to 17 June 12:00 is one hour short of seven days, so the weekday
        // still shows, although it is the same weekday as today. The next row, one hour earlier,
        // reaches seven days and turns into a date.
        QTest::newRow("6 days 23 hours") << noon << at(kShanghai, 2026, 6, 10, 13, 0) << "周三";
        QTest::newRow("exactly 7 days") << noon << at(kShanghai, 2026, 6, 10, 12, 0) << "06/10";
        QTest::newRow("two days back") << noon << at(kShanghai, 2026, 6, 15, 8, 0) << "周一";
        // A future time has a negative elapsed time, which is below seven days at any distance.
        // That is why 1 August, more than six weeks ahead, also reads as a weekday.
        QTest::newRow("future date") << noon << at(kShanghai, 2026, 6, 20, 9, 0) << "周六";
        QTest::newRow("far future") << noon << at(kShanghai, 2026, 8, 1, 9, 0) << "周六";
        // The same instant written in another zone still reads in local time.
        QTest::newRow("utc input") << noon << QDateTime(QDate(2026, 6, 16), QTime(16, 30), QTimeZone::utc())
                                   << "00:30";

        const QDateTime newYear = at(kShanghai, 2027, 1, 1, 9, 0);
        QTest::newRow("new year: yesterday") << newYear << at(kShanghai, 2026, 12, 31, 23, 59) << "昨天";
        // The year plays no part in the limit: 25 December 10:00 is 6 days 23 hours before 1
        // January 9:00, and 9:00 is exactly seven days.
        QTest::newRow("new year: weekday") << newYear << at(kShanghai, 2026, 12, 25, 10, 0) << "周五";
        QTest::newRow("new year: date") << newYear << at(kShanghai, 2026, 12, 25, 9, 0) << "12/25";

        // Clocks in Berlin spring forward on 2026-03-29: that day has 23 hours.
        const QDateTime afterSpring = at(kBerlin, 2026, 3, 30, 10, 0);
        // Midnight to midnight is only 23 hours here, so dividing hours by 24 would give 0 days
        // and miss "yesterday".
        QTest::newRow("dst: short day is yesterday")
            << afterSpring << at(kBerlin, 2026, 3, 29, 0, 30) << "昨天";
        // The midnights of 28 and 30 March are 47 hours apart. Whole days counted from hours would
        // give 1 and call this yesterday; by date it is two days back.
        QTest::newRow("dst: day before is not") << afterSpring << at(kBerlin, 2026, 3, 28, 23, 30) << "周六";
        QTest::newRow("dst day itself")
            << at(kBerlin, 2026, 3, 29, 10, 0) << at(kBerlin, 2026, 3, 29, 3, 0) << "03:00";
        // Seven calendar days across the short day are only 6 days 23 hours of elapsed time.
        QTest::newRow("dst: elapsed, not calendar")
            << afterSpring << at(kBerlin, 2026, 3, 23, 10, 30) << "周一";
        // 23 March 9:00 to 30 March 10:00 looks like seven days and one hour on the clock, but the
        // skipped hour makes it exactly seven days, which is already a date.
        QTest::newRow("dst: elapsed 7 days") << afterSpring << at(kBerlin, 2026, 3, 23, 9, 0) << "03/23";
    }

    void rowTime()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        // The clock takes its zone from the row, so "today" is judged in Shanghai or Berlin as the
        // row intends. It needs a name: a temporary would be gone before the comparison.
        ScopedClock pin(now, now.timeZone());
        QCOMPARE(chatformat::rowTime(time), expected);
    }

    void rowTimeWithoutTime() { QCOMPARE(chatformat::rowTime(std::nullopt), QString()); }

    // Only the calendar date counts here, with no weekday stage: today shows the time, yesterday
    // adds its word, and all other days show the full date with the year. Unlike rowTime, tomorrow
    // gets a full date too.
    void dateSeparator_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");

        const QDateTime noon = at(kShanghai, 2026, 6, 17, 12, 0);
        QTest::newRow("today") << noon << at(kShanghai, 2026, 6, 17, 9, 5) << "09:05";
        QTest::newRow("yesterday 23:59") << noon << at(kShanghai, 2026, 6, 16, 23, 59) << "昨天 23:59";
        QTest::newRow("two days ago") << noon << at(kShanghai, 2026, 6, 15, 8, 7) << "2026年6月15日 08:07";
        QTest::newRow("future") << noon << at(kShanghai, 2026, 6, 18, 8, 7) << "2026年6月18日 08:07";
        QTest::newRow("year boundary")
            << at(kShanghai, 2027, 1, 1, 0, 10) << at(kShanghai, 2026, 12, 31, 23, 50) << "昨天 23:50";
        QTest::newRow("last year") << at(kShanghai, 2027, 1, 2, 0, 10) << at(kShanghai, 2026, 12, 31, 23, 50)
                                   << "2026年12月31日 23:50";
        // New York springs forward on 2026-03-08 (2:00 becomes 3:00).
        const QDateTime afterSpring = at(kNewYork, 2026, 3, 9, 8, 0);
        QTest::newRow("dst: short day") << afterSpring << at(kNewYork, 2026, 3, 8, 1, 30) << "昨天 01:30";
        QTest::newRow("dst: day before")
            << afterSpring << at(kNewYork, 2026, 3, 7, 23, 30) << "2026年3月7日 23:30";
        // And falls back on 2026-11-01 (a 25-hour day).
        const QDateTime afterFall = at(kNewYork, 2026, 11, 2, 0, 30);
        // 25 hours 20 minutes have passed because one hour was repeated, yet the date is the
        // previous one, so it is still yesterday.
        QTest::newRow("dst: long day") << afterFall << at(kNewYork, 2026, 11, 1, 0, 10) << "昨天 00:10";
        QTest::newRow("dst: long day, today")
            << at(kNewYork, 2026, 11, 1, 23, 0) << at(kNewYork, 2026, 11, 1, 0, 10) << "00:10";
    }

    void dateSeparator()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        ScopedClock pin(now, now.timeZone());
        QCOMPARE(chatformat::dateSeparator(time), expected);
    }

    // A separator is due before the first message, after a gap of at least 300 seconds, or when
    // the date changes. The midnight row is only one minute apart and gets one for its new date.
    void separatorRule_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("previous");
        QTest::addColumn<QDateTime>("current");
        QTest::addColumn<bool>("expected");

        const QDateTime base = at(kShanghai, 2026, 6, 17, 12, 0);
        QTest::newRow("first row") << std::optional<QDateTime>() << base << true;
        QTest::newRow("4:59 later") << std::optional(base) << base.addSecs(299) << false;
        QTest::newRow("5:00 later") << std::optional(base) << base.addSecs(300) << true;
        QTest::newRow("after midnight") << std::optional(at(kShanghai, 2026, 6, 17, 23, 59, 30))
                                        << at(kShanghai, 2026, 6, 18, 0, 0, 30) << true;
        // The gap is signed: -600 seconds is below 300. Taking the absolute distance would put a
        // separator before a message that arrived out of order.
        QTest::newRow("earlier than previous") << std::optional(base) << base.addSecs(-600) << false;
    }

    void separatorRule()
    {
        QFETCH(std::optional<QDateTime>, previous);
        QFETCH(QDateTime, current);
        QFETCH(bool, expected);
        ScopedClock pin(current, kShanghai);
        QCOMPARE(chatformat::needsDateSeparator(previous, current), expected);
    }

    void preview_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("expected");

        // The message type travels as an int column, so MessageType needs no meta-type
        // declaration; preview() casts it back.
        const int text = int(MessageType::text);
        QTest::newRow("text") << text << "你好"
                              << "" << false << "你好";
        QTest::newRow("own text") << text << "你好"
                                  << "" << true << "你: 你好";
        // A recalled message is an ordinary text type here and is known by its content, which
        // drops the "你: " prefix even for an own message.
        QTest::newRow("own recalled") << text << "消息已撤回"
                                      << "" << true << "消息已撤回";
        QTest::newRow("own image") << int(MessageType::image) << "/uploads/a.png"
                                   << "" << true << "你: 📷 图片";
        QTest::newRow("voice") << int(MessageType::voice) << "/uploads/a.m4a"
                               << "" << false << "🎤 语音消息";
        // Without a file name the preview falls back to a general label and does not use the path
        // in the content, whereas fileDisplayName does take the last part of the path.
        QTest::newRow("file without name") << int(MessageType::file) << "/uploads/x.pdf"
                                           << "" << false << "📎 文件";
        QTest::newRow("file") << int(MessageType::file) << "/uploads/x.pdf"
                              << "报告.pdf" << false << "📎 报告.pdf";
        QTest::newRow("sticker") << int(MessageType::sticker) << "😀"
                                 << "" << false << "😀";
        QTest::newRow("red packet") << int(MessageType::redPacket) << "恭喜发财"
                                    << "" << true << "你: 🧧 恭喜发财";
        // The limit applies to the message text alone: the prefix comes on top, and the five
        // surplus characters are replaced by one ellipsis.
        QTest::newRow("long text is cut")
            << text << QString(kShownTextLimit + 5, u'z') << "" << true
            << QStringLiteral("你: ") + QString(kShownTextLimit, u'z') + QChar(0x2026);
    }

    void preview()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, fileName);
        QFETCH(bool, outgoing);
        QFETCH(QString, expected);
        // Whether a message is outgoing is never passed to previewText; it follows from the sender
        // being the current user.
        Message m = message(MessageType(type), content, outgoing ? currentUserId() : QStringLiteral("u2"));
        if (!fileName.isEmpty())
            m.fileName = fileName;
        QCOMPARE(chatformat::previewText(m), expected);
    }

    void previewWithoutMessage()
    {
        QCOMPARE(chatformat::previewText(std::nullopt), QStringLiteral("暂无消息"));
    }

    // 99 is the last number shown exactly, in the badge and in the hint alike; 100 turns into
    // "99+".
    void counts()
    {
        QCOMPARE(chatformat::unreadBadgeText(1), QStringLiteral("1"));
        QCOMPARE(chatformat::unreadBadgeText(99), QStringLiteral("99"));
        QCOMPARE(chatformat::unreadBadgeText(100), QStringLiteral("99+"));
        QCOMPARE(chatformat::newMessageHintText(7), QStringLiteral("7条新消息"));
        QCOMPARE(chatformat::newMessageHintText(99), QStringLiteral("99条新消息"));
        QCOMPARE(chatformat::newMessageHintText(100), QStringLiteral("99+条新消息"));
    }

    // The length is held between 0 and 60 seconds: -3 reads 0:00, and 75 reads 1:00, not 1:15. A
    // missing length counts as zero.
    void voiceLength_data()
    {
        QTest::addColumn<std::optional<qint64>>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << std::optional<qint64>(-3) << "0:00";
        QTest::newRow("absent") << std::optional<qint64>() << "0:00";
        QTest::newRow("5") << std::optional<qint64>(5) << "0:05";
        QTest::newRow("59") << std::optional<qint64>(59) << "0:59";
        QTest::newRow("60") << std::optional<qint64>(60) << "1:00";
        QTest::newRow("75") << std::optional<qint64>(75) << "1:00";
    }

    void voiceLength()
    {
        QFETCH(std::optional<qint64>, seconds);
        QFETCH(QString, expected);
        QCOMPARE(chatformat::voiceLength(seconds), expected);
    }

    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the byte count before rounding. One byte short of a megabyte is
        // 1023.999 KB, which rounds to 1024.0 KB and does not move up to 1.0 MB.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        // MB is the largest unit, so 5 GB stays 5 * 1024 = 5120 MB. The first factor is a qint64
        // because the product does not fit a 32-bit int.
        QTest::newRow("5 GB") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
    }

    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(chatformat::fileSize(bytes), expected);
    }

    void names()
    {
        Message file = message(MessageType::file, QStringLiteral("/uploads/2026/report.pdf"));
        // The last part of the path serves only until a fileName is set; content without a slash
        // is taken whole.
        QCOMPARE(chatformat::fileDisplayName(file), QStringLiteral("report.pdf"));
        file.fileName = QStringLiteral("年报.pdf");
        QCOMPARE(chatformat::fileDisplayName(file), QStringLiteral("年报.pdf"));
        QCOMPARE(chatformat::fileDisplayName(message(MessageType::file, QStringLiteral("plain"))),
            QStringLiteral("plain"));

        // Only backslashes are treated as separators in a caption, so a path with forward slashes
        // stays complete.
        QCOMPARE(chatformat::pictureCaption(QStringLiteral("C:\\Users\\a\\b.png")), QStringLiteral("b.png"));
        QCOMPARE(chatformat::pictureCaption(QStringLiteral("/tmp/x/b.png")), QStringLiteral("/tmp/x/b.png"));
        // A name or a source of any length is laid out only as far as a message's text is.
        const QString longName = QString(kShownTextLimit * 2, u'n');
        // The directory is removed before the cut, so the limit is spent on the name itself:
        // kShownTextLimit characters plus the ellipsis.
        const QString cutName = longName.left(kShownTextLimit) + QChar(0x2026);
        QCOMPARE(chatformat::pictureCaption(QStringLiteral("C:\\") + longName), cutName);
        QCOMPARE(
            chatformat::fileDisplayName(message(MessageType::file, QStringLiteral("/uploads/") + longName)),
            cutName);
        file.fileName = longName;
        QCOMPARE(chatformat::fileDisplayName(file), cutName);

        QCOMPARE(chatformat::draftLine(QStringLiteral("   ")), QString());
        QCOMPARE(chatformat::draftLine(QStringLiteral("  词 \n")), QStringLiteral("词"));
        QCOMPARE(chatformat::typingLine(QString()), QStringLiteral("正在输入..."));
        QCOMPARE(
            chatformat::typingLine(QStringLiteral("小明正在输入...")), QStringLiteral("小明正在输入..."));
    }

    void redPacketCard_data()
    {
        QTest::addColumn<std::optional<RedPacketData>>("packet");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("faded");

        RedPacketData open = RedPacketData::bareReference(QStringLiteral("p1"));
        RedPacketData claimed = open;
        claimed.remainingCount = 0;
        claimed.status = 2;
        RedPacketData expired = open;
        expired.status = 3;
        // Copied from the claimed packet, so nothing remains and the status says expired. The
        // expected label shows that expiry is decided before "all claimed".
        RedPacketData expired4 = claimed;
        expired4.status = 4;
        QTest::newRow("no data") << std::optional<RedPacketData>() << "查看红包" << false;
        QTest::newRow("open") << std::optional(open) << "查看红包" << false;
        QTest::newRow("all claimed") << std::optional(claimed) << "红包已领完" << true;
        QTest::newRow("expired 3") << std::optional(expired) << "红包已过期" << true;
        QTest::newRow("expired 4, none left") << std::optional(expired4) << "红包已过期" << true;
    }

    void redPacketCard()
    {
        QFETCH(std::optional<RedPacketData>, packet);
        QFETCH(QString, label);
        QFETCH(bool, faded);
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between macro arguments.
        QCOMPARE(chatformat::redPacketCard(packet), (chatformat::RedPacketCardState{label, faded}));
    }
};

QTEST_GUILESS_MAIN(TstChatFormat)
#include "tst_chat_format.moc"
