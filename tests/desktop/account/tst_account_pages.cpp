/*
 * Drives the account pages with clicks and field input, then checks the three places where a
 * result shows: the items on screen, the page's model and the fake backend. Cases usually open a
 * page from its row, fill or click its items by name and wait for the outcome. Special replies,
 * refused or delayed, are registered on the fake server before the request they answer. Waiting
 * checks come first and plain ones follow, since a plain check looks once and relies on the wait
 * before it.
 */
#include "desktop/account/account_fixture.h"
#include "mobile/core/io/chat_history_store.h"
#include "mobile/screens/account/account_text.h"
#include "mobile/screens/account/blocked_users_model.h"
#include "mobile/screens/account/edit_profile_model.h"
#include "support/commit_text.h"

#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

TAVRO_IMPORT_QML_MODULES()

// Each page of the account section opened from its row into the hosted panel, against the fake
// backend, as a user meets it.
class TstAccountPages : public QObject {
    Q_OBJECT
    std::unique_ptr<AccountFixture> f;
    // Holds the picture the picker hands out. It belongs to the test object, so the file outlives
    // the single case and is written again by the next one that needs it.
    QTemporaryDir dir;

    // Opens a page from its row of the section and waits until it has settled in the panel.
    QQuickItem *open(const QString &row, const QString &page)
    {
        // Clicks without scrolling, so the row must be visible in the window as the fixture starts
        // it. A null result means the page did not appear within five seconds.
        f->click(row);
        if (!QTest::qWaitFor([&] { return f->item(page) != nullptr; }, 5000))
            return nullptr;
        QTest::qWait(200); // the panel's opening transition
        return f->item(page);
    }
    // Null for a missing page as well as for a model of another type, so one check of the result
    // covers both.
    template <typename M> M *modelOf(QQuickItem *page) const
    {
        return page ? qobject_cast<M *>(page->property("model").value<QObject *>()) : nullptr;
    }
    // Replaces the whole text instead of adding to it. Setting the property does not count as
    // typing, so textEdited is invoked on the field for the page to take the new text over. A
    // field that is not found fails the case but only leaves this helper.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *input = f->inside(field, u"formFieldInput"_s);
        QVERIFY2(input, qPrintable(field));
        input->forceActiveFocus();
        input->setProperty("text", text);
        QMetaObject::invokeMethod(f->item(field), "textEdited");
    }
    // Gives the text only while the line is visible; a missing or hidden line reads as empty,
    // meaning that no error is shown.
    QString errorOf(const QString &field) const
    {
        QQuickItem *line = f->inside(field, u"formFieldError"_s);
        return line && line->isVisible() ? line->property("text").toString() : QString();
    }
    // Writes a real, decodable image, small enough to load and upload at once.
    QString localPicture()
    {
        const QString path = dir.filePath(u"avatar.png"_s);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path);
        return path;
    }

private slots:
    void init()
    {
        f = std::make_unique<AccountFixture>();
        // Phone and bio are stored untidy on purpose: the cases expect the pages to tidy them. The
        // phone holds thirteen digits, 8613800138000, whose last eleven are 13800138000, and the
        // bio has blanks on both sides.
        QVERIFY(f->start({.nickname = u"陈晓明"_s, .username = u"demo"_s, .phone = u"+86 138-0013-8000"_s,
            .imNumber = u"10000001"_s, .bio = u"  热爱摄影  "_s}));
    }
    void cleanup() { f.reset(); }

    // ---- profile ----

    void profileRows()
    {
        QVERIFY(open(u"accountProfileHeader"_s, u"profileScreen"_s));
        // Reads a row's value by the row's name; a row without a value gives an empty text, so the
        // comparison fails instead of crashing.
        const auto value = [this](const QString &row) {
            QQuickItem *v = f->inside(row, u"rowValue"_s);
            return v ? v->property("text").toString() : QString();
        };
        QCOMPARE(value(u"profileNameRow"_s), u"陈晓明"_s);
        QCOMPARE(value(u"profileUsernameRow"_s), u"demo"_s);
        QCOMPARE(value(u"profileImNumberRow"_s), u"10000001"_s);
        // The stored bio has two blanks before and after, which the row must not show.
        QCOMPARE(value(u"profileBioRow"_s), u"热爱摄影"_s);
        // The user name leads nowhere, so it has no chevron.
        QVERIFY(!f->inside(u"profileUsernameRow"_s, u"rowChevron"_s));
        QVERIFY(f->inside(u"profileNameRow"_s, u"rowChevron"_s));

        f->click(u"profileImNumberRow"_s);
        QTRY_COMPARE(f->pageSnack(), u"IM号已复制"_s);

        // Without a picture the avatar row opens the editor.
        f->click(u"profileAvatarRow"_s);
        // The profile page was opened from the section, the editor from within that page, so this
        // also covers the way from one page to another.
        QTRY_VERIFY(f->item(u"editProfileScreen"_s));
    }

    // ---- editing the profile ----

    void editPrefillsAndChecks()
    {
        QQuickItem *page = open(u"settingsEditProfile"_s, u"editProfileScreen"_s);
        auto *vm = modelOf<EditProfileModel>(page);
        QVERIFY(vm);
        // The stored phone with its country code shows as its last eleven digits.
        QCOMPARE(vm->phone(), u"13800138000"_s);
        // A Chinese name gives its first character only.
        QCOMPARE(vm->previewInitials(), u"陈"_s);
        type(u"editProfileNickname"_s, u"  hello big world "_s);
        // Outer blanks are dropped, then the first and the last word give a capital each: hello
        // and world make HW, and big is passed over.
        QTRY_COMPARE(vm->previewInitials(), u"HW"_s);
        QCOMPARE(f->inside(u"editProfilePreview"_s, u"avatarFallback"_s) != nullptr, true);

        // A cleared nickname shows the current one's initials and fails on saving.
        type(u"editProfileNickname"_s, QString());
        QTRY_COMPARE(vm->previewInitials(), u"陈"_s);
        // Ten digits, one short of the eleven needed. This gives another message than the empty
        // phone further down.
        type(u"editProfilePhone"_s, u"1380013800"_s);
        f->click(u"editProfileSave"_s);
        QTRY_COMPARE(errorOf(u"editProfileNickname"_s), u"请输入昵称"_s);
        // Both errors come from the same save, so once the first has been awaited the second can
        // be compared directly.
        QCOMPARE(errorOf(u"editProfilePhone"_s), u"请输入有效手机号"_s);
        type(u"editProfilePhone"_s, QString());
        f->click(u"editProfileSave"_s);
        QTRY_COMPARE(errorOf(u"editProfilePhone"_s), u"请输入手机号"_s);
        // Two saves were tried by now, and the field checks stopped both before any request.
        QCOMPARE(f->shell->server.count(u"PUT"_s, u"/api/v1/me"_s), 0);
    }

    // The bio is up to three lines high: Return on the third line and beyond is kept, the field stops
    // growing and scrolls with the caret in view, and the whole text is saved.
    void editBioKeepsEveryLine()
    {
        QVERIFY(open(u"settingsEditProfile"_s, u"editProfileScreen"_s));
        QQuickItem *bio = f->item(u"editProfileBio"_s);
        QQuickItem *area = bio ? bio->property("area").value<QQuickItem *>() : nullptr;
        QVERIFY(area);
        // Taken from the field instead of from the account, so the case holds whether or not the
        // field trims the stored bio.
        const QString stored = bio->property("text").toString();
        area->forceActiveFocus();
        // Setting the focus alone does not say where the caret is; the new lines have to go after
        // the existing text.
        area->setProperty("cursorPosition", stored.size());
        QString typed = stored;
        // Five more lines make six in all, twice what the field shows, so it must both stop
        // growing and scroll.
        for (int line = 2; line <= 6; ++line) {
            QTest::keyClick(f->shell->window(), Qt::Key_Return);
            commitText(f->shell->window(), u"第%1行"_s.arg(line));
            typed += u"\n第%1行"_s.arg(line);
        }
        QCOMPARE(bio->property("text").toString(), typed);
        // Three lines rounded up, plus half a pixel: at a line height of 22.4 they take 67.2, so
        // up to 68.5 is accepted.
        QVERIFY(bio->height() <= std::ceil(bio->property("lineHeight").toReal() * 3) + 0.5);
        // The caret is mapped from the text area into the field's own coordinates. Had the field
        // not scrolled, the caret on line six would lie below its lower edge.
        const QRectF caret = area->mapRectToItem(bio, area->property("cursorRectangle").toRectF());
        QVERIFY2(QRectF(QPointF(0, 0), bio->size()).contains(caret), qPrintable(QString::number(caret.y())));
        f->click(u"editProfileSave"_s);
        QTRY_VERIFY(!f->item(u"editProfileScreen"_s));
        // Only the outer blanks go on saving; the line breaks between the six lines have to reach
        // the backend.
        QCOMPARE(f->backend->user(f->me)->bio, typed.trimmed());
    }

    void editColoursMarkOnlyTheChosenOne()
    {
        QQuickItem *page = open(u"settingsEditProfile"_s, u"editProfileScreen"_s);
        auto *vm = modelOf<EditProfileModel>(page);
        // Lists all marked circles instead of asking for one, so a second mark left behind would
        // show up as well.
        const auto marked = [this] {
            QStringList out;
            for (int i = 0; i < 8; ++i) {
                QQuickItem *circle = f->item(u"avatarColor%1"_s.arg(i));
                if (circle && circle->property("chosen").toBool())
                    out << QString::number(i);
            }
            return out;
        };
        // The account's colour is the first of the eight.
        QCOMPARE(marked(), QStringList{u"0"_s});
        // A colour that is none of the eight has to leave every circle unmarked instead of picking
        // the nearest.
        vm->setAvatarColor(QColor::fromRgba(0xFF123456));
        QTRY_COMPARE(marked(), QStringList());
        f->click(u"avatarColor4"_s);
        QTRY_COMPARE(marked(), QStringList{u"4"_s});
        // The mark alone could be mere display; this proves that the click also reached the model
        // that gets saved.
        QCOMPARE(vm->avatarColor(), QColor::fromRgba(0xFF9C27B0));
    }

    void editSavesAndCloses_data()
    {
        QTest::addColumn<QString>("steps"); // "pick", "remove", "pick,remove"
        QTest::addColumn<bool>("uploads");
        QTest::newRow("picked picture is uploaded") << u"pick"_s << true;
        // Removing the fresh picture leads back to the account's state without one, so nothing may
        // be uploaded and the saved avatar stays empty.
        QTest::newRow("picked then removed sends no picture") << u"pick,remove"_s << false;
    }
    void editSavesAndCloses()
    {
        QFETCH(QString, steps);
        QFETCH(bool, uploads);
        // Installed before the page opens, so that choosing the album gives this file at once and
        // no system dialog comes up.
        FilePicker::install(std::make_shared<FixedPicker>(localPicture()));
        QQuickItem *page = open(u"settingsEditProfile"_s, u"editProfileScreen"_s);
        auto *vm = modelOf<EditProfileModel>(page);
        // "移除头像" is offered only while a picture is shown.
        f->shell->click(f->item(u"editProfilePreview"_s));
        QTRY_VERIFY(f->item(u"pictureFromAlbum"_s));
        // The account starts without a picture, so there is nothing to remove yet.
        QVERIFY(!f->item(u"pictureRemove"_s));
        // The entries exist while the sheet is still moving; a click now could miss its target.
        QTest::qWait(300);
        f->click(u"pictureFromAlbum"_s);
        QTRY_VERIFY(vm->avatarChanged());
        QVERIFY(!vm->avatarPath().isEmpty());
        // Picking happens in every row of the data; steps only decides whether the removal
        // follows.
        if (steps.contains(u"remove"_s)) {
            // The sheet of the pick has to be gone before the preview is clicked, or it would take
            // the click.
            QTRY_VERIFY(!f->item(u"pictureFromAlbum"_s));
            f->shell->click(f->item(u"editProfilePreview"_s));
            QTRY_VERIFY(f->item(u"pictureRemove"_s));
            QTest::qWait(300);
            f->click(u"pictureRemove"_s);
            QTRY_COMPARE(vm->avatarPath(), QString());
        }
        // The sheet has gone before the page takes clicks again.
        QTRY_VERIFY(!f->item(u"pictureFromAlbum"_s) && !f->item(u"pictureRemove"_s));
        QTest::qWait(300);
        type(u"editProfileNickname"_s, u"晓明"_s);
        f->click(u"editProfileSave"_s);

        QTRY_VERIFY(!f->item(u"editProfileScreen"_s));
        QTRY_VERIFY(f->toasts().contains(u"个人资料已保存"_s));
        // Compared after the page has closed, when the save is over, so a plain check is enough.
        QCOMPARE(f->shell->server.count(u"POST"_s, u"/api/v1/upload/image"_s), uploads ? 1 : 0);
        const FakeAccount *account = f->backend->user(f->me);
        QCOMPARE(account->nickname, u"晓明"_s);
        // The phone was not touched, yet it is saved in its eleven-digit form in place of the
        // stored one with country code and dashes. The bio likewise loses its blanks.
        QCOMPARE(account->phone, u"13800138000"_s);
        QCOMPARE(account->bio, u"热爱摄影"_s);
        // With an upload the account must carry an avatar, and the next check makes sure it names
        // a picture the backend really received.
        QCOMPARE(account->avatar.isEmpty(), !uploads);
        if (uploads)
            QVERIFY(f->backend->uploaded(account->avatar).has_value());
        // The section's header follows the new profile.
        QTRY_COMPARE(f->text(u"accountNickname"_s), u"晓明"_s);
    }

    void editUploadFailureKeepsThePage()
    {
        FilePicker::install(std::make_shared<FixedPicker>(localPicture()));
        // The refusal carries its own text, and the page is expected to show exactly that text.
        f->shell->server.on(u"POST"_s, u"/api/v1/upload/image"_s, FakeReply::fail(1, u"图片太大"_s));
        QQuickItem *page = open(u"settingsEditProfile"_s, u"editProfileScreen"_s);
        auto *vm = modelOf<EditProfileModel>(page);
        // Calls the model directly: the way through the sheet is covered by editSavesAndCloses(),
        // and here only the picked picture matters.
        vm->pickAvatar(EditProfileModel::Album);
        QTRY_VERIFY(vm->avatarChanged());
        type(u"editProfileNickname"_s, u"新名字"_s);
        f->click(u"editProfileSave"_s);
        QTRY_COMPARE(f->pageSnack(), u"图片太大"_s);
        QVERIFY(f->item(u"editProfileScreen"_s));
        QCOMPARE(vm->nickname(), u"新名字"_s);
        // The picture goes up before the profile is sent, so a failed upload must end the save.
        // Otherwise the new nickname would be stored without its picture.
        QCOMPARE(f->shell->server.count(u"PUT"_s, u"/api/v1/me"_s), 0);
        QCOMPARE(f->backend->user(f->me)->nickname, u"陈晓明"_s);
    }

    // ---- password ----

    void passwordPage_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<QString>("snack"); // on the page; empty when the page closes
        // All three rows pass the field checks, six characters or more and a matching
        // confirmation, so their outcome shows as a closed page or a snack and not as an error
        // under a field.
        QTest::newRow("changed") << u"123456"_s << u"new pass"_s << u"new pass"_s << QString();
        QTest::newRow("wrong old password") << u"654321"_s << u"new pass"_s << u"new pass"_s << u"原密码错误"_s;
        QTest::newRow("same as before") << u"123456"_s << u"123456"_s << u"123456"_s << u"新密码不能与原密码相同"_s;
    }
    void passwordPage()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirmText);
        QFETCH(QString, snack);
        QQuickItem *page = open(u"settingsPassword"_s, u"changePasswordScreen"_s);
        QVERIFY(page);
        QQuickItem *input = f->inside(u"newPasswordField"_s, u"formFieldInput"_s);
        // QML's echo modes are compared by number: 2 is Password and 0 is Normal, which the click
        // on the eye switches to.
        QCOMPARE(input->property("echoMode").toInt(), int(2)); // hidden at start
        f->shell->click(f->inside(u"newPasswordField"_s, u"eye"_s));
        QTRY_COMPARE(input->property("echoMode").toInt(), 0);

        type(u"oldPasswordField"_s, oldText);
        type(u"newPasswordField"_s, newText);
        type(u"confirmPasswordField"_s, confirmText);
        // Copied before submitting, so that the comparison at the end has the token of the session
        // as it was before the change.
        const QString token = *f->im().api().token;
        f->click(u"changePasswordSubmit"_s);
        if (snack.isEmpty()) {
            QTRY_VERIFY(!f->item(u"changePasswordScreen"_s));
            QTRY_VERIFY(f->toasts().contains(u"密码修改成功"_s));
        } else {
            QTRY_COMPARE(f->pageSnack(), snack);
            // A refused change keeps what was typed, so the user can correct it without starting
            // over.
            QCOMPARE(f->inside(u"oldPasswordField"_s, u"formFieldInput"_s)->property("text").toString(), oldText);
        }
        // The session stays whatever the outcome.
        QVERIFY(f->im().signedIn());
        QCOMPARE(f->im().api().token, std::optional(token));
    }

    void passwordFieldChecksShowUnderTheirFields()
    {
        QVERIFY(open(u"settingsPassword"_s, u"changePasswordScreen"_s));
        // Five characters, one below the minimum of six.
        type(u"newPasswordField"_s, u"abcde"_s);
        // Differs from the new password by a trailing blank only, so this also shows that
        // passwords are compared without trimming.
        type(u"confirmPasswordField"_s, u"abcde "_s);
        f->click(u"changePasswordSubmit"_s);
        // One submit checks all three fields, so waiting for the first message is enough for the
        // other two.
        QTRY_COMPARE(errorOf(u"oldPasswordField"_s), u"请输入原密码"_s);
        QCOMPARE(errorOf(u"newPasswordField"_s), u"新密码至少 6 位"_s);
        QCOMPARE(errorOf(u"confirmPasswordField"_s), u"两次输入的密码不一致"_s);
        QCOMPARE(f->shell->server.count(u"PUT"_s, u"/api/v1/me/password"_s), 0);
    }

    // ---- storage ----

    void storageCountsAndClears()
    {
        Message m;
        m.id = u"m1"_s;
        m.senderId = f->me;
        m.content = u"缓存的消息"_s;
        m.createdAt = QDateTime::currentDateTime();
        ChatHistoryStore::save(f->me, u"c1"_s, {m});
        ChatHistoryStore::save(f->me, u"c2"_s, {m});
        // A draft in a conversation that is cached too: it must not raise the count of two, and it
        // has to outlast the clearing.
        ChatHistoryStore::saveDraft(f->me, u"c1"_s, u"草稿"_s);

        QVERIFY(open(u"settingsStorage"_s, u"storageScreen"_s));
        QTRY_COMPARE(f->text(u"storageHeadline"_s), u"本机缓存了 2 个会话"_s);
        QVERIFY(f->item(u"storageClear"_s)->isEnabled());
        f->click(u"storageClear"_s);
        QTRY_VERIFY(f->item(u"confirmCancel"_s));
        // The button can be found before the question has come to rest, so the click waits for the
        // transition.
        QTest::qWait(200);
        f->click(u"confirmCancel"_s);
        QTRY_VERIFY(!f->item(u"confirmCancel"_s));
        // Read from the store itself, since the headline alone would not prove that cancelling
        // kept the files.
        QCOMPARE(ChatHistoryStore::count(f->me), 2);

        // Possible only because the first question has been seen to close; the storage button lies
        // beneath it.
        f->click(u"storageClear"_s);
        QTRY_VERIFY(f->item(u"confirmAccept"_s));
        QTest::qWait(200);
        f->click(u"confirmAccept"_s);
        QTRY_COMPARE(f->text(u"storageHeadline"_s), u"没有本地缓存"_s);
        QVERIFY(!f->item(u"storageClear"_s)->isEnabled());
        QCOMPARE(ChatHistoryStore::count(f->me), 0);
        // Clearing takes the cached messages, which can be fetched again, but not the text the
        // user has not sent yet.
        QCOMPARE(ChatHistoryStore::readDrafts(f->me).value(u"c1"_s), u"草稿"_s);
    }

    void storageWithoutCacheCannotClear()
    {
        QVERIFY(open(u"settingsStorage"_s, u"storageScreen"_s));
        // Waiting for the headline first makes sure that the disabled button is the result of the
        // count and not just the state before it.
        QTRY_COMPARE(f->text(u"storageHeadline"_s), u"没有本地缓存"_s);
        QVERIFY(!f->item(u"storageClear"_s)->isEnabled());
    }

    // ---- blocked users ----

    void blockedUsersUnblockOneByOne()
    {
        // The ids returned here name the rows on the page and are part of the request paths below.
        const QString a = f->backend->addUser({.nickname = u"推广小号"_s, .username = u"promo"_s});
        const QString b = f->backend->addUser({.nickname = u"骚扰者"_s, .username = u"pest"_s});
        f->backend->blockUser(f->me, a);
        f->backend->blockUser(f->me, b);
        QQuickItem *page = open(u"settingsBlocked"_s, u"blockedUsersScreen"_s);
        auto *vm = modelOf<BlockedUsersModel>(page);
        QTRY_COMPARE(vm->users()->count(), 2);
        QVERIFY(f->item(u"blockedRow_"_s + a));

        // The first unblock answers late, the second early: the busy mark moves to the second row,
        // the first to finish clears it, and each row goes when its own request succeeds.
        f->shell->server.on(u"DELETE"_s, u"/api/v1/friends/"_s + a + u"/block"_s,
            FakeReply::ok().after(std::chrono::milliseconds(600)));
        // Counted from its own click, this reply comes 450 ms sooner than the first, so the order
        // of the answers holds as long as the two clicks lie closer together than that.
        f->shell->server.on(u"DELETE"_s, u"/api/v1/friends/"_s + b + u"/block"_s,
            FakeReply::ok().after(std::chrono::milliseconds(150)));
        // Both buttons are fetched while their rows exist; each pointer is good only until its own
        // row is removed.
        QQuickItem *buttonA = f->inside(u"blockedRow_"_s + a, u"unblock"_s);
        QQuickItem *buttonB = f->inside(u"blockedRow_"_s + b, u"unblock"_s);
        f->shell->click(buttonA);
        QTRY_VERIFY(!buttonA->isEnabled());
        QVERIFY(buttonB->isEnabled());
        f->shell->click(buttonB);
        QTRY_COMPARE(vm->busyUserId(), b);
        // The model keeps a single busy id, so marking the second row frees the first button
        // although its request is still running.
        QVERIFY(buttonA->isEnabled());
        QTRY_VERIFY(!f->item(u"blockedRow_"_s + b));
        // The second request cleared the mark when it finished, while the first is still on its
        // way and its row still stands.
        QCOMPARE(vm->busyUserId(), QString());
        QVERIFY(f->item(u"blockedRow_"_s + a));
        QTRY_COMPARE(f->pageSnack(), u"已取消拉黑"_s);
        QTRY_VERIFY(!f->item(u"blockedRow_"_s + a));
        // With the last row gone the page has to change to its empty text without being opened
        // again.
        QTRY_VERIFY(f->item(u"blockedState"_s));
        QCOMPARE(f->text(u"blockedState"_s), u"没有拉黑的用户"_s);
    }

    void blockedUsersFailures()
    {
        const QString a = f->backend->addUser({.nickname = u"推广小号"_s, .username = u"promo"_s});
        f->backend->blockUser(f->me, a);
        f->shell->server.on(u"DELETE"_s, u"/api/v1/friends/"_s + a + u"/block"_s, FakeReply::fail(1, u"操作太频繁"_s));
        QVERIFY(open(u"settingsBlocked"_s, u"blockedUsersScreen"_s));
        QTRY_VERIFY(f->item(u"blockedRow_"_s + a));
        // The refused unblock shows the server's text and must leave the row in place, with its
        // button enabled again for another try.
        f->shell->click(f->inside(u"blockedRow_"_s + a, u"unblock"_s));
        QTRY_COMPARE(f->pageSnack(), u"操作太频繁"_s);
        QVERIFY(f->item(u"blockedRow_"_s + a));
        QVERIFY(f->inside(u"blockedRow_"_s + a, u"unblock"_s)->isEnabled());
    }

    void blockedListFetchFailureShowsItsText()
    {
        // Registered before the page opens, since opening it is what fetches the list.
        f->shell->server.on(u"GET"_s, u"/api/v1/friends/blocked"_s, FakeReply::fail(1, u"服务维护中"_s));
        QVERIFY(open(u"settingsBlocked"_s, u"blockedUsersScreen"_s));
        // The failure takes the place of the text for an empty list, so it cannot be mistaken for
        // having nobody blocked.
        QTRY_COMPARE(f->text(u"blockedState"_s), u"服务维护中"_s);
    }

    // ---- help and about ----

    void helpPage_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("state"); // the centred text, empty when the page shows content
        QTest::newRow("the demo page, plain") << FakeBackend::kDemoHelpTitle << FakeBackend::demoHelpContent() << false
                                              << QString();
        // A title without content still counts as a page: no centred text is expected, and no
        // content item either.
        QTest::newRow("title alone") << u"帮助"_s << QString() << false << QString();
        // Markup around a single blank is not empty as a string but leaves no text, so it has to
        // be treated like missing content.
        QTest::newRow("nothing") << QString() << u"<p> </p>"_s << false << u"暂时没有帮助内容"_s;
        QTest::newRow("refused") << QString() << QString() << true << u"页面维护中"_s;
    }
    void helpPage()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(bool, refused);
        QFETCH(QString, state);
        f->backend->setHelpPage(title, content);
        if (refused)
            f->shell->server.on(u"GET"_s, u"/api/v1/pages/help"_s, FakeReply::fail(1, u"页面维护中"_s));
        QVERIFY(open(u"settingsHelp"_s, u"helpScreen"_s));
        if (!state.isEmpty()) {
            // With a centred text expected there is no title or content to compare, so the case
            // ends here.
            QTRY_COMPARE(f->text(u"helpState"_s), state);
            return;
        }
        QTRY_COMPARE(f->text(u"helpTitle"_s), title);
        // The expected text comes from the function under test itself, so the comparison only
        // shows that the page displays its result. What the function keeps and drops is checked by
        // the last lines of the case.
        const QString plain = account_text::plainHelp(content);
        QCOMPARE(f->item(u"helpContent"_s) != nullptr, !plain.isEmpty());
        if (plain.isEmpty())
            return;
        QQuickItem *shown = f->item(u"helpContent"_s);
        // Must be plain text, because tags that were escaped in the content come out as real ones
        // like <b> and would otherwise be taken for markup.
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(shown->property("text").toString(), plain);
        // Lines one and a half high, in every paragraph.
        auto *document = shown->property("textDocument").value<QQuickTextDocument *>();
        QVERIFY(document);
        // Each paragraph is a block with a format of its own, so all are walked through; 150 is a
        // percentage of the normal line height.
        for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next())
            QCOMPARE(block.blockFormat().lineHeight(), 150.0);
        // The escaped tag stays visible, and no markup or remote picture of the server is kept.
        QVERIFY(plain.contains(u"<b>"_s));
        QVERIFY(!plain.contains(u"<img"_s) && !plain.contains(u"tracker.example.com"_s));
    }

    void aboutLeadsToHelp()
    {
        QVERIFY(open(u"settingsAbout"_s, u"aboutScreen"_s));
        QCOMPARE(f->text(u"aboutName"_s), u"TAVRO"_s);
        QCOMPARE(f->text(u"aboutVersion"_s), u"版本 1.0.0"_s);
        f->click(u"aboutHelpRow"_s);
        QTRY_VERIFY(f->item(u"helpScreen"_s));
        // Two pages deep: the help page is laid over the about page instead of replacing it, so
        // there is a page to go back to.
        QCOMPARE(f->item(u"panelNavigator"_s)->property("depth").toInt(), 2);
    }
};

QTEST_MAIN(TstAccountPages)
#include "tst_account_pages.moc"
