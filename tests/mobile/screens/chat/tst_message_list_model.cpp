/*
 * Checks that a message list model turns a changed history into precise row signals and shows the
 * right value for each role. The signal tests sync a first history, attach Signals or a
 * ModelMirror, then sync a changed one and compare what was emitted. That order matters: spies
 * attached earlier would also record the first fill. Sender details reach the model through a
 * lookup passed to sync(), while the current user id set before each test decides which messages
 * count as own. The last test drives the same path with seeded random edits.
 */
#include "mobile/models/bounded_text.h"
#include "mobile/models/current_user.h"
#include "mobile/screens/chat/message_list_model.h"

#include "support/model_mirror.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Ten minutes before midnight in local time, so an offset of 600 s lands on the next day. The date
// separator cases rest on this, and another base time would change which of them cross midnight.
const QDateTime kBase(QDate(2026, 3, 9), QTime(23, 50), Qt::LocalTime);

// The id depends on n alone and the time on offsetSecs alone, so a test can shift a message in
// time and keep its identity. The default sender "2" differs from the current user set in init(),
// which makes these a peer's messages.
Message msg(int n, qint64 offsetSecs, const QString &sender = u"2"_s)
{
    Message m;
    m.id = u"m%1"_s.arg(n, 3, 10, QLatin1Char('0'));
    m.senderId = sender;
    m.content = u"text %1"_s.arg(n);
    m.createdAt = kBase.addSecs(offsetSecs);
    return m;
}

// Half-open range: run(0, 10) gives n = 0 to 9, one minute apart, and a negative n lies before
// kBase. Message n sits at n * 60 s whatever the range, so two overlapping runs hold equal
// messages where they overlap and differ just at the ends.
QList<Message> run(int from, int to)
{
    QList<Message> out;
    for (int i = from; i < to; ++i)
        out.append(msg(i, i * 60));
    return out;
}

// Lookup handed to sync(). Id "9" is the one it does not know and gets a default MessageSender;
// other ids get a name built from the id, which senderAreas_data spells out literally.
MessageSender known(const QString &id)
{
    if (id == u"9"_s)
        return {};
    MessageSender s;
    s.known = true;
    s.name = u"用户"_s + id;
    s.initials = u"用"_s;
    return s;
}

// Every structural signal of one sync, in a few words.
struct Signals {
    // The spies start recording here, so an object of this type is created right before the syncs
    // it should observe.
    explicit Signals(MessageListModel &m)
        : resets(&m, &QAbstractItemModel::modelReset)
        , inserts(&m, &QAbstractItemModel::rowsInserted)
        , removes(&m, &QAbstractItemModel::rowsRemoved)
        , moves(&m, &QAbstractItemModel::rowsMoved)
        , changes(&m, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy resets, inserts, removes, moves, changes;
    // rowsInserted and rowsRemoved carry parent, first and last, so the default firstArg of 1
    // skips the parent. Two separate signals give text such as "0-0,2-2", and no signal gives an
    // empty string, which is how the data rows say that nothing may arrive.
    static QString ranges(const QSignalSpy &spy, int firstArg = 1)
    {
        QStringList out;
        for (const QList<QVariant> &args : spy)
            out.append(u"%1-%2"_s.arg(args[firstArg].toInt()).arg(args[firstArg + 1].toInt()));
        return out.join(u',');
    }
    // dataChanged carries two model indexes instead of plain numbers. The recorded indexes keep
    // the rows they had when the signal was sent.
    static QString changeRanges(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &args : spy)
            out.append(u"%1-%2"_s.arg(args[0].toModelIndex().row()).arg(args[1].toModelIndex().row()));
        return out.join(u',');
    }
};

// Counts with messageCount() and not rowCount(), because the typing row takes up a row without
// being a message.
QStringList idsOf(const MessageListModel &m)
{
    QStringList out;
    for (int i = 0; i < m.messageCount(); ++i)
        out.append(m.idAt(i));
    return out;
}
} // namespace

class TstMessageListModel : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row as well as each plain test, so no case depends on the user id left
    // by another.
    void init() { setCurrentUserId(u"1"_s); }
    void cleanup() { resetCurrentUserId(); }

    // Each change is applied to rows m000..m009 and must arrive as exactly these signals.
    void changes_data()
    {
        QTest::addColumn<QList<Message>>("next");
        QTest::addColumn<QString>("inserts");
        QTest::addColumn<QString>("removes");
        // An upper bound on the number of move signals. Zero forbids moves, and a positive value
        // also demands at least one.
        QTest::addColumn<int>("maxMoves");
        QTest::addColumn<QString>("dataChanges");

        // The appended row brings its own values with the insert, and no older row gets a new
        // neighbour above it, so no dataChanged is expected.
        QTest::newRow("one appended") << run(0, 11) << u"10-10"_s << QString() << 0 << QString();
        // The old first row slides from 0 to 5 and now follows a message one minute older. It
        // loses the time line that a first row opens with, hence the single change at 5-5.
        QTest::newRow("older page above") << run(-5, 10) << u"0-4"_s << QString() << 0 << u"5-5"_s;
        QList<Message> gap = run(0, 10);
        gap.removeAt(4);
        // The row below the gap now follows another message, so its time line is asked again.
        QTest::newRow("one removed") << gap << QString() << u"4-4"_s << 0 << u"4-4"_s;
        QList<Message> swapped = run(0, 10);
        swapped.swapItemsAt(2, 6);
        // The star leaves the dataChanged ranges unchecked, since they depend on which moves the
        // model picks to reach the new order.
        QTest::newRow("two reordered") << swapped << QString() << QString() << 4 << u"*"_s;
        QList<Message> edited = run(0, 10);
        edited[7].content = u"改过"_s;
        QTest::newRow("content of one") << edited << QString() << QString() << 0 << u"7-7"_s;
        // No role shows the status: the row takes it without a word to the view.
        QList<Message> status = run(0, 10);
        status[7].status = MessageStatus::read;
        QTest::newRow("status of one") << status << QString() << QString() << 0 << QString();
        QTest::newRow("unchanged") << run(0, 10) << QString() << QString() << 0 << QString();
    }
    void changes()
    {
        QFETCH(QList<Message>, next);
        MessageListModel model;
        // Watches the model throughout and fails the test when a signal breaks the rules of
        // QAbstractItemModel, even if the final rows are right.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.sync(run(0, 10), false, known);
        Signals s(model);
        model.sync(next, false, known);
        QFETCH(QString, inserts);
        QFETCH(QString, removes);
        QFETCH(int, maxMoves);
        QFETCH(QString, dataChanges);
        // A reset would also lead to the right rows, so the order check at the end could not tell
        // it from a proper incremental update.
        QCOMPARE(s.resets.size(), 0);
        QCOMPARE(Signals::ranges(s.inserts), inserts);
        QCOMPARE(Signals::ranges(s.removes), removes);
        QVERIFY(s.moves.size() <= maxMoves);
        QCOMPARE(s.moves.isEmpty(), maxMoves == 0);
        if (dataChanges != u"*"_s)
            QCOMPARE(Signals::changeRanges(s.changes), dataChanges);
        QStringList want;
        for (const Message &m : next)
            want.append(m.id);
        QCOMPARE(idsOf(model), want);
    }

    void typingRowIsTheLastRow()
    {
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.sync(run(0, 3), true, known);
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(model.data(model.index(3), MessageListModel::IsTypingRowRole).toBool());
        Signals s(model);
        model.sync(run(0, 4), true, known);
        // The new message goes in at row 3, above the typing row, which is pushed to row 4.
        QCOMPARE(Signals::ranges(s.inserts), u"3-3"_s);
        QVERIFY(model.data(model.index(4), MessageListModel::IsTypingRowRole).toBool());
        model.sync(run(0, 4), false, known);
        // The spy has watched both syncs, so a single removal also proves that the append did not
        // take the typing row out and put it back.
        QCOMPARE(Signals::ranges(s.removes), u"4-4"_s);
        QCOMPARE(model.rowCount(), 4);
    }

    // Offsets after the previous message (seconds), and whether the row opens with a time line.
    void dateSeparators_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("separator");
        QTest::newRow("4 min 59 s") << qint64(299) << false;
        QTest::newRow("5 min") << qint64(300) << true;
        QTest::newRow("1 min, past midnight") << qint64(11 * 60) << true; // 23:50 + 10 min + 1 min
    }
    void dateSeparators()
    {
        QFETCH(qint64, gap);
        MessageListModel model;
        Message first = msg(0, 0);
        Message second = msg(1, gap);
        // Here the gap counts from kBase and not from the first message. With the first at 23:59
        // and the second at 660 s, which is 00:01, they are two minutes apart. That is under the
        // five-minute limit, so the separator can come just from the change of day.
        if (QTest::currentDataTag() == "1 min, past midnight"_L1)
            first.createdAt = kBase.addSecs(10 * 60 - 60); // 23:59
        model.sync({first, second}, false, known);
        QCOMPARE(model.data(model.index(0), MessageListModel::DateSeparatorRole).toBool(), true);
        QFETCH(bool, separator);
        QCOMPARE(model.data(model.index(1), MessageListModel::DateSeparatorRole).toBool(), separator);
    }

    void separatorFollowsItsNeighbour()
    {
        MessageListModel model;
        // The second and third messages stand at 00:00 and 00:01, one minute apart on the same
        // day, so the third starts without a time line.
        model.sync({msg(0, 0), msg(1, 600), msg(2, 660)}, false, known);
        QCOMPARE(model.data(model.index(2), MessageListModel::DateSeparatorRole).toBool(), false);
        Signals s(model);
        // The message above goes: the row now follows one that is 11 minutes older.
        model.sync({msg(0, 0), msg(2, 660)}, false, known);
        QCOMPARE(model.data(model.index(1), MessageListModel::DateSeparatorRole).toBool(), true);
        QCOMPARE(Signals::changeRanges(s.changes), u"1-1"_s);
    }

    void senderAreas_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("showSender");
        // An own message still reports its sender's name; what hides the sender is the area and
        // the showSender flag, in a group too.
        QTest::newRow("own") << u"1"_s << false << int(MessageListModel::noSenderArea) << u"用户1"_s << false;
        QTest::newRow("known peer") << u"2"_s << false << int(MessageListModel::avatarArea) << u"用户2"_s
                                    << false;
        QTest::newRow("unknown sender")
            << u"9"_s << false << int(MessageListModel::emptyArea) << QString() << false;
        QTest::newRow("group member")
            << u"2"_s << true << int(MessageListModel::avatarArea) << u"用户2"_s << true;
        QTest::newRow("own in group")
            << u"1"_s << true << int(MessageListModel::noSenderArea) << u"用户1"_s << false;
    }
    void senderAreas()
    {
        QFETCH(QString, sender);
        MessageListModel model;
        QFETCH(bool, group);
        QFETCH(int, area);
        QFETCH(QString, name);
        QFETCH(bool, showSender);
        model.setGroup(group);
        model.sync({msg(0, 0, sender)}, false, known);
        const QModelIndex i = model.index(0);
        QCOMPARE(model.data(i, MessageListModel::SenderAreaRole).toInt(), area);
        QCOMPARE(model.data(i, MessageListModel::SenderNameRole).toString(), name);
        QCOMPARE(model.data(i, MessageListModel::ShowSenderRole).toBool(), showSender);
    }

    // A long content is cut where it is shown as text, and kept whole where it is an address that the
    // bubble loads or opens.
    void longContentByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("cut");
        QTest::newRow("text") << int(MessageType::text) << true;
        QTest::newRow("sticker") << int(MessageType::sticker) << true;
        QTest::newRow("red packet greeting") << int(MessageType::redPacket) << true;
        QTest::newRow("picture address") << int(MessageType::image) << false;
        QTest::newRow("voice address") << int(MessageType::voice) << false;
        QTest::newRow("file address") << int(MessageType::file) << false;
    }
    void longContentByType()
    {
        QFETCH(int, type);
        QFETCH(bool, cut);
        Message m = msg(0, 0);
        m.type = MessageType(type);
        // The content is longer than three times the limit. Cut, it shows the first
        // kShownTextLimit characters plus one ellipsis, so the result is one character longer than
        // the limit.
        m.content = u"/uploads/"_s + QString(kShownTextLimit * 3, u'w');
        MessageListModel model;
        model.sync({m}, false, known);
        const QString shown = model.data(model.index(0), MessageListModel::ContentRole).toString();
        QCOMPARE(shown, cut ? m.content.left(kShownTextLimit) + QChar(0x2026) : m.content);
    }

    void renamedSenderReachesOnlyTheirRows()
    {
        MessageListModel model;
        QString name = u"李华"_s;
        // Captures the name by reference, so the second sync sees the new name although the
        // messages passed in are identical.
        auto lookup = [&name](const QString &id) {
            MessageSender s;
            s.known = true;
            s.name = id == u"2"_s ? name : u"王芳"_s;
            return s;
        };
        model.sync({msg(0, 0, u"2"_s), msg(1, 60, u"3"_s), msg(2, 120, u"2"_s)}, false, lookup);
        Signals s(model);
        name = u"小李"_s;
        model.sync({msg(0, 0, u"2"_s), msg(1, 60, u"3"_s), msg(2, 120, u"2"_s)}, false, lookup);
        // Two separate ranges are required. A single 0-2 would also name row 1, whose sender was
        // not renamed.
        QCOMPARE(Signals::changeRanges(s.changes), u"0-0,2-2"_s);
        QCOMPARE(model.data(model.index(2), MessageListModel::SenderNameRole).toString(), u"小李"_s);
    }

    // Random histories and directory changes against the plain rules: a view that re-reads only what
    // the signals name sees what the model shows, and no signal names a role that kept its value (the
    // time line is worked out on reading, so it may be named whenever its inputs change).
    void randomHistories_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("group");
        QTest::newRow("private conversation") << 101u << false;
        QTest::newRow("group") << 202u << true;
    }
    void randomHistories()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, group);
        // A fixed seed replays the same edits on each run, so a failing round can be reproduced.
        QRandomGenerator rng(seed);
        QHash<QString, QString> names{{u"1"_s, u"我"_s}, {u"2"_s, u"李华"_s}, {u"3"_s, u"王芳"_s}};
        const auto lookup = [&names](const QString &id) {
            MessageSender s;
            s.known = names.contains(id);
            s.name = names.value(id);
            s.initials = s.name.left(1);
            // The colour follows the length of the name, so a rename that changes the length
            // touches name and colour together while the initials may stay the same and must then
            // not be named in a signal.
            s.avatarColor = s.known ? 0xFF000000u + quint32(s.name.size()) : 0xFF3390ECu;
            return s;
        };
        const QStringList senders{u"1"_s, u"2"_s, u"3"_s, u"9"_s};
        int next = 0;
        int oldest = 0;
        // Neighbours start 170 s apart, under the separator limit. Removing one between two others
        // leaves 340 s, which is over it, so plain removals also switch time lines on.
        const auto fresh = [&](int n) {
            Message m = msg(n, qint64(n) * 170, senders.at(int(rng.bounded(4))));
            return m;
        };
        QList<Message> list;
        for (; next < 8; ++next)
            list << fresh(next);

        MessageListModel model;
        model.setGroup(group);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.sync(list, false, lookup);
        const QList<int> roles = model.roleNames().keys();
        ModelMirror mirror(&model, roles, {MessageListModel::DateSeparatorRole});
        bool typing = false;

        for (int round = 0; round < 400; ++round) {
            // Needs a non-empty list: on an empty one it would yield 0, which is no valid index.
            // The cases that call it check for that first.
            const auto any = [&] { return int(rng.bounded(quint32(list.size()))); };
            switch (rng.bounded(10)) {
            case 0:
                list << fresh(next++);
                break;
            case 1:
                // Ids count down from -1 and each goes to the front, so the first page reads -3,
                // -2, -1. Since next just grows and oldest just falls, a removed id never returns.
                for (int k = 0; k < 3; ++k)
                    list.prepend(fresh(--oldest));
                break;
            case 2:
                if (!list.isEmpty())
                    list.removeAt(any());
                break;
            case 3:
                if (!list.isEmpty())
                    list[any()].content += u"!"_s;
                break;
            case 4:
                if (!list.isEmpty()) {
                    Message &m = list[any()];
                    m.readCount = int(rng.bounded(3));
                    m.memberCount = rng.bounded(2) ? std::optional<int>(3) : std::nullopt;
                }
                break;
            case 5:
                if (!list.isEmpty())
                    list[any()].createdAt = list[any()].createdAt.addSecs(qint64(rng.bounded(900)));
                break;
            case 6:
                if (!list.isEmpty())
                    list[any()].senderId = senders.at(int(rng.bounded(4)));
                break;
            case 7:
                if (!list.isEmpty()) {
                    Message &m = list[any()];
                    m.reply = ReplyPreview{u"q"_s, MessageType::text, u"引用"_s, rng.bounded(2) == 0};
                    m.fileName = u"a.pdf"_s;
                    m.fileSize = qint64(rng.bounded(5000));
                    m.status = MessageStatus::read;
                }
                break;
            case 8:
                names[u"3"_s] = names.contains(u"3"_s) && rng.bounded(3) == 0 ? QString() : u"王芳"_s.repeated(1 + round % 3);
                // The lookup decides by names.contains(), so an empty entry would still count as
                // known. Taking it out is what turns sender "3" into an unknown one.
                if (names[u"3"_s].isEmpty())
                    names.remove(u"3"_s);
                break;
            default:
                typing = !typing;
                break;
            }
            // Syncing after each single edit checks it on its own, and also covers rounds where
            // the edit changed nothing.
            model.sync(list, typing, lookup);
            QCOMPARE(idsOf(model).size(), list.size());
            QCOMPARE(mirror.mismatch(), QString());
            QVERIFY2(mirror.problems.isEmpty(), qPrintable(mirror.problems.join(u"; "_s)));
        }
    }
};

// Models need no window system, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstMessageListModel)
#include "tst_message_list_model.moc"
