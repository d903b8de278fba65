/*
 * Exercises the settings side of an ImProvider against a fake server: the three saved switches,
 * the call switches, profile edits, password changes, the help page and the local message cache. A
 * test puts canned replies on the fixture's server, runs one of the provider's coroutines to its
 * end with QCoro::waitFor, then compares the returned error text, the session state and the
 * requests the server counted. Replies and starting state must be in place before the coroutine is
 * called, as it begins to run at the call itself. Tests about a signed-in user call actAs first;
 * two leave it out on purpose to show what happens without one.
 */
#include "mobile/core/io/chat_history_store.h"
#include "mobile/providers_chats/provider_fixture.h"
#include "support/provider_probe.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kPut = u"PUT"_s;
const QString kSettings = u"/api/v1/me/settings"_s;

// Despite the name, the sender is whatever the caller passes, so the same helper builds other
// people's messages. The content repeats the id, the time is fixed, and the conversation is c1; a
// test that needs another conversation overwrites conversationId afterwards.
Message ownMessage(const QString &id, const QString &sender, MessageStatus status,
    std::optional<int> readCount = std::nullopt, std::optional<int> memberCount = std::nullopt)
{
    Message m;
    m.id = id;
    m.conversationId = u"c1"_s;
    m.createdAt = QDateTime::fromString(u"2026-01-01T10:00:00Z"_s, Qt::ISODate).toLocalTime();
    m.senderId = sender;
    m.content = id;
    m.status = status;
    m.readCount = readCount;
    m.memberCount = memberCount;
    return m;
}

// Collects every message logged while it lives.
struct LogCapture {
    // Static because a Qt message handler is a plain function with no object to write to. The
    // captured lines therefore outlive the LogCapture, and two alive at once would share one list.
    static inline QStringList lines;
    QtMessageHandler previous;
    LogCapture()
        : previous(qInstallMessageHandler(&LogCapture::handle))
    {
        // The handler is already installed by the initializer above, so this drops what an earlier
        // capture left behind and the list starts empty for the new one.
        lines.clear();
    }
    // Puts back the handler found at construction, so captures that overlap have to end in the
    // reverse order of their start.
    ~LogCapture() { qInstallMessageHandler(previous); }
    // Text is kept but not passed on to the previous handler, so messages logged during a capture
    // are missing from the normal test output.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) { lines.append(text); }
};
} // namespace

class TstImSettings : public QObject {
    Q_OBJECT
    ProviderFixture f;

    const SettingsState &settings() const { return f.im->settings(); }

private slots:
    // Qt Test calls init and cleanup around each row of a data-driven test as well, while the
    // fixture member lives as long as the test object. Resetting therefore has to happen in setUp
    // and tearDown, not in a constructor.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- reading and saving the three settings ----

    void applySettingsReadsEachKey_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("receipts");
        // The rows below tie the server's numbers to these modes: 0 is system, 1 is light and 2 is
        // dark. The enum's own integers are used for the expected column, so the test does not
        // assume that they equal the server's numbers.
        const int system = int(ThemeMode::system), light = int(ThemeMode::light), dark = int(ThemeMode::dark);
        QTest::newRow("empty object: defaults") << QJsonObject() << light << true << true;
        QTest::newRow("dark alone switches both on")
            << QJsonObject{{u"theme_mode"_s, 2}} << dark << true << true;
        QTest::newRow("follow the system") << QJsonObject{{u"theme_mode"_s, 0}} << system << true << true;
        QTest::newRow("unknown mode is light") << QJsonObject{{u"theme_mode"_s, 5}} << light << true << true;
        QTest::newRow("light named") << QJsonObject{{u"theme_mode"_s, 1}} << light << true << true;
        QTest::newRow("negative mode is light")
            << QJsonObject{{u"theme_mode"_s, -1}} << light << true << true;
        QTest::newRow("receipts off alone")
            << QJsonObject{{u"theme_mode"_s, 0}, {u"read_receipts_enabled"_s, false}} << system << true
            << false;
        // 2.9 is cut to 2 and gives dark. Rounding would give 3, an unknown mode, and end up as
        // light.
        QTest::newRow("fraction cut to an integer")
            << QJsonObject{{u"theme_mode"_s, 2.9}} << dark << true << true;
        QTest::newRow("both false") << QJsonObject{{u"notifications_enabled"_s, false},
            {u"read_receipts_enabled"_s, false}}
                                    << light << false << false;
        // A number 0 and the text "false" are not the JSON value false, so both switches stay on.
        QTest::newRow("only exactly false is off")
            << QJsonObject{{u"notifications_enabled"_s, 0}, {u"read_receipts_enabled"_s, u"false"_s}} << light
            << true << true;
        QTest::newRow("null means on")
            << QJsonObject{{u"notifications_enabled"_s, QJsonValue::Null}, {u"read_receipts_enabled"_s, true}}
            << light << true << true;
    }
    void applySettingsReadsEachKey()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, theme);
        QFETCH(bool, notifications);
        QFETCH(bool, receipts);
        f.actAs(u"7"_s);
        // Start from the opposite of every default, so an untouched field shows.
        keptOf(f.im).settings.themeMode = ThemeMode::dark;
        keptOf(f.im).settings.notificationsOn = false;
        keptOf(f.im).settings.readReceiptsOn = false;
        f.ok(u"GET"_s, kSettings, answer);
        QSignalSpy spy(f.im.get(), &ImProvider::changed);
        QCoro::waitFor(f.im->_loadSettings());
        QCOMPARE(int(settings().themeMode), theme);
        QCOMPARE(settings().notificationsOn, notifications);
        QCOMPARE(settings().readReceiptsOn, receipts);
        // Gives a change signal queued for the next turn of the event loop the chance to arrive;
        // without this turn the count of 0 could pass too early. Loading is expected to leave the
        // announcement to its caller.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    void loadFailureKeepsTheSettings_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("refused") << FakeReply::fail(1, u"不行"_s);
        QTest::newRow("not an object") << FakeReply::ok(QJsonArray{1});
        // A mode of the wrong type makes the whole load fail and keeps the old theme, unlike an
        // unknown number such as 5, which is read as light.
        QTest::newRow("wrong kind of mode") << FakeReply::ok(QJsonObject{{u"theme_mode"_s, u"2"_s}});
    }
    void loadFailureKeepsTheSettings()
    {
        QFETCH(FakeReply, reply);
        f.actAs(u"7"_s);
        // Dark and receipts off both differ from the defaults, so a failure that reset the
        // settings instead of keeping them would show.
        keptOf(f.im).settings.themeMode = ThemeMode::dark;
        keptOf(f.im).settings.readReceiptsOn = false;
        f.server->on(u"GET"_s, kSettings, reply);
        QCoro::waitFor(f.im->_loadSettings());
        QCOMPARE(settings().themeMode, ThemeMode::dark);
        QCOMPARE(settings().readReceiptsOn, false);
    }

    void setterAppliesAtOnceAndSpringsBackOnFailure_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("kept");
        const QJsonObject theme{{u"theme_mode"_s, 2}};
        const QJsonObject notifications{{u"notifications_enabled"_s, false}};
        const QJsonObject receipts{{u"read_receipts_enabled"_s, false}};
        const FakeReply refused = FakeReply::fail(1, u"设置失败"_s);
        // A reply that is not JSON at all, with an error status. It has to take the same way back
        // as a refusal that the server words itself.
        const FakeReply broken = FakeReply::raw("<html>", "text/html", 502);
        QTest::newRow("theme saved") << u"theme"_s << FakeReply::ok(QJsonObject{{u"theme_mode"_s, 2}})
                                     << theme << true;
        QTest::newRow("theme refused") << u"theme"_s << refused << theme << false;
        QTest::newRow("theme unreadable answer") << u"theme"_s << broken << theme << false;
        QTest::newRow("notifications saved")
            << u"notifications"_s << FakeReply::ok(notifications) << notifications << true;
        QTest::newRow("notifications refused") << u"notifications"_s << refused << notifications << false;
        QTest::newRow("receipts saved") << u"receipts"_s << FakeReply::ok(receipts) << receipts << true;
        QTest::newRow("receipts refused") << u"receipts"_s << refused << receipts << false;
    }
    void setterAppliesAtOnceAndSpringsBackOnFailure()
    {
        QFETCH(QString, which);
        QFETCH(FakeReply, reply);
        QFETCH(QJsonObject, body);
        QFETCH(bool, kept);
        f.actAs(u"7"_s);
        f.server->on(kPut, kSettings, reply);
        // Tells whether the setting under test holds the requested value. The same question is
        // asked before the answer, where it must be true, and after it, where it must equal kept.
        const auto current = [&] {
            if (which == u"theme"_s)
                return settings().themeMode == ThemeMode::dark;
            if (which == u"notifications"_s)
                return !settings().notificationsOn;
            return !settings().readReceiptsOn;
        };
        // A QCoro task starts running when the setter is called and returns at its first
        // suspension. The new value can thus be checked below before the event loop has delivered
        // a reply; the task is kept so that it can be awaited later.
        QCoro::Task<void> task = which == u"theme"_s ? f.im->setThemeMode(ThemeMode::dark)
            : which == u"notifications"_s            ? f.im->setNotificationsEnabled(false)
                                                     : f.im->setReadReceiptsEnabled(false);
        // Applied before the server has answered.
        QVERIFY(current());
        QCoro::waitFor(std::move(task));
        // For a refused theme, current() was true a moment ago and must now be false, because the
        // setter has put the earlier theme back.
        QCOMPARE(current(), kept);
        QCOMPARE(f.lastBody(kPut, kSettings), body);
        QCOMPARE(f.count(kPut, kSettings), 1);
    }

    // A refusal that lands late undoes nothing that came after it: the user's next choice, already
    // saved, or the settings of the session that followed a sign-out.
    void aLateRefusalLeavesWhatCameAfter_data()
    {
        QTest::addColumn<bool>("signOutBetween");
        QTest::newRow("a later choice") << false;
        QTest::newRow("the next session") << true;
    }
    void aLateRefusalLeavesWhatCameAfter()
    {
        QFETCH(bool, signOutBetween);
        f.actAs(u"7"_s);
        // The one-shot replies are laid out in request order: the first choice, dark, is refused
        // after 300 ms, and the second, system, is accepted at once. The first request is
        // therefore still open when the second has finished. In the sign-out row no second request
        // is made and its reply stays unused.
        f.server->once(
            kPut, kSettings, FakeReply::fail(1, u"稍后再试"_s).after(std::chrono::milliseconds(300)));
        f.server->once(kPut, kSettings, FakeReply::ok(QJsonObject{{u"theme_mode"_s, 0}}));
        QCoro::Task<void> first = f.im->setThemeMode(ThemeMode::dark);
        ThemeMode expected = ThemeMode::system;
        if (signOutBetween) {
            f.im->logout();
            f.actAs(u"8"_s);
            // The next user's own settings happen to name the same theme.
            keptOf(f.im).settings.themeMode = ThemeMode::dark;
            // The late refusal finds exactly the value it had set itself. Comparing themes is not
            // enough to decide on the way back here: the setter also has to notice that the
            // session is another one, or user 8 would lose the dark theme.
            expected = ThemeMode::dark;
        } else {
            QCoro::waitFor(f.im->setThemeMode(ThemeMode::system));
            QCOMPARE(settings().themeMode, ThemeMode::system);
        }
        // Only now is the refusal waited for, so the comparisons below see the state after it has
        // landed.
        QCoro::waitFor(std::move(first));
        QCOMPARE(f.count(kPut, kSettings), signOutBetween ? 1 : 2);
        QCOMPARE(settings().themeMode, expected);
    }

    void savedAnswerReplacesAllThree()
    {
        f.actAs(u"7"_s);
        keptOf(f.im).settings.notificationsOn = false;
        // The server answers with the whole object; what it leaves out takes its default.
        f.ok(kPut, kSettings, QJsonObject{{u"theme_mode"_s, 2}});
        QCoro::waitFor(f.im->setThemeMode(ThemeMode::dark));
        QCOMPARE(settings().themeMode, ThemeMode::dark);
        QCOMPARE(settings().notificationsOn, true);
    }

    void choosingTheCurrentThemeStillSaves()
    {
        f.actAs(u"7"_s);
        f.ok(kPut, kSettings, QJsonObject{{u"theme_mode"_s, 1}});
        QCoro::waitFor(f.im->setThemeMode(ThemeMode::light));
        // A shortcut for an unchanged value would leave this count at 0.
        QCOMPARE(f.count(kPut, kSettings), 1);
        QCOMPARE(f.lastBody(kPut, kSettings), (QJsonObject{{u"theme_mode"_s, 1}}));
    }

    void receiptsOffDemotesOwnMarksEvenWhenRefused()
    {
        f.actAs(u"7"_s);
        // The four messages cover one case each: a is the user's own and read, b is the user's own
        // with group read counts, c comes from someone else, and d is the user's own but already
        // at delivered.
        sessionOf(f.im).messages.byChat.insert(u"c1"_s,
            {ownMessage(u"a"_s, u"7"_s, MessageStatus::read),
                ownMessage(u"b"_s, u"7"_s, MessageStatus::sent, 3, 5),
                ownMessage(u"c"_s, u"9"_s, MessageStatus::read, 2, 5),
                ownMessage(u"d"_s, u"7"_s, MessageStatus::delivered)});
        f.fail(kPut, kSettings, u"离线"_s);
        QCoro::waitFor(f.im->setReadReceiptsEnabled(false));
        // The refusal turns the switch back on, but the marks checked below stay demoted: a went
        // from read to delivered and is not raised again.
        QCOMPARE(settings().readReceiptsOn, true);
        const QList<Message> list = sessionOf(f.im).messages.byChat.value(u"c1"_s);
        QCOMPARE(list.at(0).status, MessageStatus::delivered);
        // For b the status was sent and stays so; what goes are the counts of 3 readers out of 5
        // members.
        QCOMPARE(list.at(1).status, MessageStatus::sent);
        QCOMPARE(list.at(1).readCount, std::nullopt);
        QCOMPARE(list.at(1).memberCount, std::nullopt);
        // Someone else's message keeps its marks.
        QCOMPARE(list.at(2).status, MessageStatus::read);
        QCOMPARE(list.at(2).readCount, std::optional(2));
        QCOMPARE(list.at(3).status, MessageStatus::delivered);
        // The changed history is stored again.
        const QList<Message> stored = ChatHistoryStore::read(u"7"_s, u"c1"_s);
        // The stored history is the complete conversation of four messages, including c and d,
        // which did not change.
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored.at(0).status, MessageStatus::delivered);
        QCOMPARE(stored.at(1).readCount, std::nullopt);
    }

    // With nobody signed in there is no user id to tell own messages from others, so the read mark
    // must stay. The save is answered with success, which rules out a refusal as the reason.
    void receiptsOffWithoutUserChangesNoMessage()
    {
        sessionOf(f.im).messages.byChat.insert(u"c1"_s, {ownMessage(u"a"_s, u"7"_s, MessageStatus::read)});
        f.ok(kPut, kSettings, QJsonObject{{u"read_receipts_enabled"_s, false}});
        QCoro::waitFor(f.im->setReadReceiptsEnabled(false));
        QCOMPARE(sessionOf(f.im).messages.byChat.value(u"c1"_s).at(0).status, MessageStatus::read);
    }

    void callSwitchesReadOnUnlessFalseAndSurviveFailure()
    {
        f.actAs(u"7"_s);
        // The answer holds one real false, one 0 and leaves out the group video key. Only the real
        // false switches a feature off; the other two are read as on.
        f.ok(u"GET"_s, u"/api/v1/call-features"_s,
            QJsonObject{{u"group_voice_enabled"_s, false}, {u"private_video_enabled"_s, 0}});
        QCoro::waitFor(f.im->refreshCallFeatures());
        QCOMPARE(settings().groupVoiceCallsOn, false);
        QCOMPARE(settings().groupVideoCallsOn, true);
        QCOMPARE(settings().privateVideoCallsOn, true);
        f.fail(u"GET"_s, u"/api/v1/call-features"_s, u"x"_s);
        QCoro::waitFor(f.im->refreshCallFeatures());
        // Group voice was off before the failed refresh and must still be off; falling back to
        // defaults would have turned it on.
        QCOMPARE(settings().groupVoiceCallsOn, false);
    }

    // ---- profile ----

    void normalizePhone_data()
    {
        // The rule is to keep the digits and, if there are more than eleven, the last eleven. "+86
        // 138-0013-8000" first becomes 8613800138000, thirteen digits, and then loses the leading
        // 86. A shorter number is not padded or rejected here.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"13800138000"_s << u"13800138000"_s;
        QTest::newRow("country code and hyphens") << u"+86 138-0013-8000"_s << u"13800138000"_s;
        QTest::newRow("thirteen digits keep the last eleven") << u"8613800138000"_s << u"13800138000"_s;
        QTest::newRow("short stays short") << u"(010) 1234"_s << u"0101234"_s;
        QTest::newRow("no digit") << u"abc"_s << QString();
        // QChar::isDigit accepts these characters, so the filter has to test for the range 0 to 9
        // instead.
        QTest::newRow("full-width digits are not digits") << u"１３８"_s << QString();
    }
    void normalizePhone()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(ImProvider::_normalizePhone(typed), expected);
    }

    void hexColor_data()
    {
        // The expected form is a hash sign and six upper-case digits with leading zeros kept.
        // QColor::name() writes lower case, so it cannot be returned as it is.
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("opaque blue") << QColor::fromRgba(0xFF3390EC) << u"#3390EC"_s;
        QTest::newRow("opaque black") << QColor::fromRgba(0xFF000000) << u"#000000"_s;
        // The first byte, 80, is the alpha of the AARRGGBB value and is dropped, leaving A1B2C3.
        QTest::newRow("half transparent sends no alpha") << QColor::fromRgba(0x80A1B2C3) << u"#A1B2C3"_s;
        QTest::newRow("white") << QColor(Qt::white) << u"#FFFFFF"_s;
    }
    void hexColor()
    {
        QFETCH(QColor, color);
        QFETCH(QString, expected);
        QCOMPARE(ImProvider::_hexColor(color), expected);
    }

    void profileChecksStopBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank nickname") << u"   "_s << u"13800138000"_s << ImProvider::kNicknameEmpty;
        // A phone of blanks is reported as missing, while "--" in the last row is invalid.
        // Emptiness is thus judged on the trimmed text, before the separators are taken out.
        QTest::newRow("blank phone") << u"小明"_s << u"  "_s << ImProvider::kPhoneMissing;
        QTest::newRow("ten digits") << u"小明"_s << u"1380013800"_s << ImProvider::kPhoneInvalid;
        QTest::newRow("not starting with 1") << u"小明"_s << u"23800138000"_s << ImProvider::kPhoneInvalid;
        QTest::newRow("separators only") << u"小明"_s << u"--"_s << ImProvider::kPhoneInvalid;
    }
    void profileChecksStopBeforeAnyRequest()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, phone);
        QFETCH(QString, expected);
        f.actAs(u"7"_s);
        const auto result = QCoro::waitFor(
            f.im->updateProfile(0xFF3390EC, std::nullopt, QString(), false, nickname, phone, false));
        QCOMPARE(result, std::optional(expected));
        // This counts requests of every kind, so neither an upload nor the save may start before
        // the checks have passed.
        QCOMPARE(f.server->requests().size(), 0);
    }

    void profileAvatarCases_data()
    {
        QTest::addColumn<QString>("path"); // "local" stands for a picked file
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<FakeReply>("upload");
        QTest::addColumn<QVariant>("expected"); // the avatar sent, or the failure text
        QTest::addColumn<int>("uploads");
        // The type of the expected value steers the test: a string is the avatar that must be
        // sent, and a list with one string is the error text that must come back.
        const FakeReply stored = FakeReply::ok(QJsonObject{{u"url"_s, u"/uploads/new.png"_s}});
        QTest::newRow("unchanged keeps the current")
            << QString() << false << false << stored << QVariant(u"/uploads/old.png"_s) << 0;
        // The changed flag decides before the path is looked at: without it the old avatar is sent
        // and nothing is uploaded.
        QTest::newRow("unchanged ignores a stray path")
            << u"local"_s << false << false << stored << QVariant(u"/uploads/old.png"_s) << 0;
        QTest::newRow("local picture uploaded")
            << u"local"_s << true << false << stored << QVariant(u"/uploads/new.png"_s) << 1;
        // A missing url is not a failure: the profile is saved with an empty avatar. A url of the
        // wrong type, as in the last row, stops the save.
        QTest::newRow("answer without url")
            << u"local"_s << true << false << FakeReply::ok(QJsonObject()) << QVariant(QString(u""_s)) << 1;
        QTest::newRow("remote address kept") << u"https://cdn.example.com/a.png"_s << true << false << stored
                                             << QVariant(u"https://cdn.example.com/a.png"_s) << 0;
        QTest::newRow("removed") << QString() << true << true << stored << QVariant(QString(u""_s)) << 0;
        // Removal wins over a picked file, so the file is not uploaded and the avatar is sent
        // empty.
        QTest::newRow("picked then removed")
            << u"local"_s << true << true << stored << QVariant(QString(u""_s)) << 0;
        QTest::newRow("upload refused") << u"local"_s << true << false << FakeReply::fail(1, u"图片太大"_s)
                                        << QVariant(QStringList{u"图片太大"_s}) << 1;
        QTest::newRow("upload answer unreadable")
            << u"local"_s << true << false << FakeReply::ok(QJsonObject{{u"url"_s, 5}})
            << QVariant(QStringList{ImProvider::kAvatarUploadFailed}) << 1;
    }
    void profileAvatarCases()
    {
        QFETCH(QString, path);
        QFETCH(bool, changed);
        QFETCH(bool, removed);
        QFETCH(FakeReply, upload);
        QFETCH(QVariant, expected);
        QFETCH(int, uploads);
        f.actAs(u"7"_s, u"旧名"_s);
        sessionOf(f.im).signedInUser->avatar = u"/uploads/old.png"_s;
        // The folder and its file are deleted when this object goes, so it has to live until
        // updateProfile has finished.
        QTemporaryDir dir;
        const QString local = dir.filePath(u"me.png"_s);
        {
            // The inner scope closes the file, so its bytes are on disk before the provider opens
            // it for the upload.
            QFile file(local);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG fake");
        }
        // The data function has no folder yet and writes "local" instead; here it becomes the real
        // path. An empty path turns into no path at all.
        const std::optional<QString> avatarPath
            = path.isEmpty() ? std::nullopt : std::optional(path == u"local"_s ? local : path);
        f.server->on(u"POST"_s, u"/api/v1/upload/image"_s, upload);
        f.ok(kPut, u"/api/v1/me"_s,
            userJson(
                u"7"_s, u"新名"_s, {{u"avatar"_s, u"/uploads/saved.png"_s}, {u"phone"_s, u"13800138000"_s}}));

        // The untidy input shows the cleaning on the way out: blanks around bio and nickname are
        // trimmed, the phone shrinks to eleven digits and the color loses its alpha.
        const auto result = QCoro::waitFor(f.im->updateProfile(
            0x80A1B2C3, avatarPath, u"  你好  "_s, removed, u"  新名 "_s, u"+86 138-0013-8000"_s, changed));
        QCOMPARE(f.count(u"POST"_s, u"/api/v1/upload/image"_s), uploads);
        if (expected.typeId() == QMetaType::QStringList) {
            QCOMPARE(result, std::optional(expected.toStringList().first()));
            // A failed upload ends the whole edit, so the new nickname is not saved without its
            // picture.
            QCOMPARE(f.count(kPut, u"/api/v1/me"_s), 0);
            QCOMPARE(f.im->signedInUser()->nickname, u"旧名"_s);
            return;
        }
        QCOMPARE(result, std::nullopt);
        const QJsonObject body = f.lastBody(kPut, u"/api/v1/me"_s);
        QCOMPARE(body,
            (QJsonObject{{u"nickname"_s, u"新名"_s}, {u"bio"_s, u"你好"_s},
                {u"avatar"_s, expected.toString()}, {u"avatar_color"_s, u"#A1B2C3"_s},
                {u"phone"_s, u"13800138000"_s}}));
        // The signed-in user is the server's answer, online.
        QCOMPARE(f.im->signedInUser()->nickname, u"新名"_s);
        QVERIFY(f.im->signedInUser()->isOnline);
    }

    void profileSaveFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused") << FakeReply::fail(1, u"手机号已被使用"_s) << u"手机号已被使用"_s;
        // Success without a readable user object is treated as a failed save, since there is
        // nothing to replace the signed-in user with. The old nickname must stay.
        QTest::newRow("not an object") << FakeReply::ok(u"done"_s) << ImProvider::kSaveFailed;
        QTest::newRow("no data") << FakeReply::ok() << ImProvider::kSaveFailed;
    }
    void profileSaveFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, expected);
        f.actAs(u"7"_s, u"旧名"_s);
        f.server->on(kPut, u"/api/v1/me"_s, reply);
        const auto result = QCoro::waitFor(f.im->updateProfile(
            0xFF3390EC, std::nullopt, QString(), false, u"新名"_s, u"13800138000"_s, false));
        QCOMPARE(result, std::optional(expected));
        QCOMPARE(f.im->signedInUser()->nickname, u"旧名"_s);
    }

    // ---- password ----

    void passwordChecksOnTheRawText_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QVariant>("expected"); // none (an invalid QVariant) for success
        QTest::addColumn<bool>("sent");
        // Together with the next row this fixes the minimum at six characters, blanks included.
        // Trimming would reject these six blanks, and would also make "old123 " equal to "old123"
        // further down.
        QTest::newRow("six blanks pass")
            << u"      "_s << u"old123"_s << FakeReply::ok() << QVariant() << true;
        QTest::newRow("five characters") << u"ab cd"_s << u"old123"_s << FakeReply::ok()
                                         << QVariant(ImProvider::kPasswordTooShort) << false;
        QTest::newRow("blanks around do not count as equal")
            << u"old123 "_s << u"old123"_s << FakeReply::ok() << QVariant() << true;
        QTest::newRow("same as the old one") << u"same123"_s << u"same123"_s << FakeReply::ok()
                                             << QVariant(ImProvider::kPasswordUnchanged) << false;
        QTest::newRow("server refuses") << u"new1234"_s << u"wrong1"_s << FakeReply::fail(1, u"原密码错误"_s)
                                        << QVariant(u"原密码错误"_s) << true;
        // An empty server message would leave the user without an explanation, so the provider's
        // own text takes its place.
        QTest::newRow("refused without a message") << u"new1234"_s << u"old123"_s << FakeReply::fail(1, u""_s)
                                                   << QVariant(ImProvider::kChangeFailed) << true;
    }
    void passwordChecksOnTheRawText()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, oldPassword);
        QFETCH(FakeReply, reply);
        QFETCH(QVariant, expected);
        QFETCH(bool, sent);
        f.actAs(u"7"_s);
        const QString token = *f.im->api().token;
        f.server->on(kPut, u"/api/v1/me/password"_s, reply);
        // Installed before the call so that everything logged during the change is caught.
        LogCapture log;
        const auto result = QCoro::waitFor(f.im->changePassword(newPassword, oldPassword));
        QCOMPARE(result, expected.isValid() ? std::optional(expected.toString()) : std::nullopt);
        QCOMPARE(f.count(kPut, u"/api/v1/me/password"_s), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(f.lastBody(kPut, u"/api/v1/me/password"_s),
                (QJsonObject{{u"old_password"_s, oldPassword}, {u"new_password"_s, newPassword}}));
        }
        // The session stays, and neither text reaches a log or the store.
        QCOMPARE(f.im->api().token, std::optional(token));
        // The search knows just the texts old123 and new1234. A new row that is meant to take part
        // in this check has to use one of them as a password.
        for (const QString &line : std::as_const(LogCapture::lines)) {
            QVERIFY2(!line.contains(u"old123"_s) && !line.contains(u"new1234"_s), qPrintable(line));
        }
        const QStringList keys = f.kv->store().keysWithPrefix(QString());
        for (const QString &key : keys) {
            const QString value = f.kv->store().text(key).value_or(QString());
            QVERIFY(!value.contains(u"old123"_s) && !value.contains(u"new1234"_s));
        }
    }

    // ---- help page ----

    void helpPage_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QVariant>("error");
        QTest::newRow("page") << FakeReply::ok(
            QJsonObject{{u"title"_s, u"帮助"_s}, {u"content"_s, u"<p>x</p>"_s}})
                              << u"帮助"_s << u"<p>x</p>"_s << QVariant();
        // Missing keys give empty texts and no error; an empty page is a valid page.
        QTest::newRow("empty page") << FakeReply::ok(QJsonObject()) << QString() << QString() << QVariant();
        QTest::newRow("refused") << FakeReply::fail(1, u"页面不存在"_s) << QString() << QString()
                                 << QVariant(u"页面不存在"_s);
        QTest::newRow("not an object")
            << FakeReply::ok(QJsonArray()) << QString() << QString() << QVariant(ImProvider::kCannotConnect);
        // One field of the wrong type spoils the whole page. The error is the general connection
        // text, whereas a refusal passes on the server's own words.
        QTest::newRow("title of the wrong kind") << FakeReply::ok(QJsonObject{{u"title"_s, 3}}) << QString()
                                                 << QString() << QVariant(ImProvider::kCannotConnect);
    }
    void helpPage()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(QVariant, error);
        f.actAs(u"7"_s);
        f.server->on(u"GET"_s, u"/api/v1/pages/help"_s, reply);
        const HelpPageResult page = QCoro::waitFor(f.im->loadHelpPage());
        QCOMPARE(page.title, title);
        QCOMPARE(page.content, content);
        QCOMPARE(page.error, error.isValid() ? std::optional(error.toString()) : std::nullopt);
    }

    // ---- local cache ----

    void clearingTheCacheRemovesOnlyCachedMessages()
    {
        f.actAs(u"7"_s);
        const QList<Message> history{ownMessage(u"m1"_s, u"7"_s, MessageStatus::sent)};
        ChatHistoryStore::save(u"7"_s, u"c1"_s, history);
        ChatHistoryStore::save(u"7"_s, u"c2"_s, history);
        ChatHistoryStore::saveDraft(u"7"_s, u"c1"_s, u"没写完"_s);
        ChatHistoryStore::saveHidden(u"7"_s, u"c1"_s, {u"h1"_s});
        // A user whose id begins with the same digit must not be touched.
        ChatHistoryStore::save(u"70"_s, u"c9"_s, history);
        sessionOf(f.im).messages.byChat.insert(u"c1"_s, history);
        sessionOf(f.im).messages.olderMessageIds.insert(u"c1"_s, {u"m0"_s});
        sessionOf(f.im).messages.historyAtStart.insert(u"c1"_s);
        sessionOf(f.im).messages.hiddenMessageIds.insert(u"c1"_s, {u"h1"_s});

        // The two conversations of user 7 are counted. The draft, the hidden id and the history of
        // user 70 add nothing.
        QCOMPARE(QCoro::waitFor(f.im->localCacheCount()), 2);
        // A live message of this turn whose cache write is still owed.
        Message live = ownMessage(u"m2"_s, u"9"_s, MessageStatus::sent);
        // The helper puts messages into c1; c3 has no stored history yet, so a late write for it
        // would raise the count from 0 to 1.
        live.conversationId = u"c3"_s;
        f.im->_persistUpsert(live);
        QSignalSpy spy(f.im.get(), &ImProvider::changedParts);
        QCoro::waitFor(f.im->clearLocalCache());
        QCOMPARE(QCoro::waitFor(f.im->localCacheCount()), 0);
        QCoreApplication::processEvents();
        // The second look comes after a turn of the event loop, in which the owed write would have
        // run. Clearing must therefore cancel that write as well as delete what is stored.
        QCOMPARE(QCoro::waitFor(f.im->localCacheCount()), 0);
        QTRY_COMPARE(spy.count(), 1);
        // The first argument of the single signal is the change set; it must name c1 so that an
        // open view of that conversation redraws.
        QVERIFY(spy.at(0).at(0).value<ChangeSet>().touchesMessagesOf(u"c1"_s));

        QVERIFY(sessionOf(f.im).messages.byChat.isEmpty());
        QVERIFY(sessionOf(f.im).messages.olderMessageIds.isEmpty());
        QVERIFY(sessionOf(f.im).messages.historyAtStart.isEmpty());
        // The hidden ids stay in memory too, although the messages and both paging marks around
        // them are gone.
        QCOMPARE(sessionOf(f.im).messages.hiddenMessageIds.value(u"c1"_s), QSet<QString>{u"h1"_s});
        // What survives a restart: the draft and the hidden id, and the other user's cache.
        f.kv->reopen();
        QCOMPARE(ChatHistoryStore::readDrafts(u"7"_s).value(u"c1"_s), u"没写完"_s);
        QCOMPARE(ChatHistoryStore::readAllHidden(u"7"_s).value(u"c1"_s), QSet<QString>{u"h1"_s});
        QCOMPARE(ChatHistoryStore::count(u"70"_s), 1);
    }

    void cacheWithoutSignedInUser()
    {
        ChatHistoryStore::save(u"7"_s, u"c1"_s, {ownMessage(u"m1"_s, u"7"_s, MessageStatus::sent)});
        // The 0 comes from having no user, not from an empty store: the last check still finds the
        // conversation of user 7, which the clearing must leave alone.
        QCOMPARE(QCoro::waitFor(f.im->localCacheCount()), 0);
        QCoro::waitFor(f.im->clearLocalCache());
        QCOMPARE(ChatHistoryStore::count(u"7"_s), 1);
    }
};

// Starts a QCoreApplication without a display. The event loop is still needed, because awaited
// replies and queued signals are delivered through it.
QTEST_GUILESS_MAIN(TstImSettings)
#include "tst_im_settings.moc"
