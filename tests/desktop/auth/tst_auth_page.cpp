/*
 * Fills in the sign-in and registration forms as a user would and checks the error under a field,
 * the requests that reach the fake server, and the toasts. Field values travel as maps from an
 * item's object name to its text, which lets the data tables state only what differs from a valid
 * form. A scripted refusal keeps the page open after a valid submission, so its effects can be
 * examined, while a scripted session lets the sign-in go through. Scripts must be in place before
 * the submission, and the registration form must be shown before its fields are filled.
 */
#include "support/provider_probe.h"
#include "desktop/auth/auth_page_model.h"
#include "desktop/shell/shell_fixture.h"

#include <QSignalSpy>
#include <QtTest>

TAVRO_IMPORT_QML_MODULES()

namespace {
// Used both as the server's scripted answer and as the toast text to count, so the two cannot
// drift apart.
const QString kKick = QStringLiteral("账号已在其他设备登录");
using Fields = QMap<QString, QString>;
} // namespace

// The sign-in and registration page inside the real window, against the fake server.
class TstAuthPage : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> f;

    // Null once the page is gone, for example after a successful sign-in; callers use it only
    // while the page is up.
    AuthPageModel *model() const
    {
        QQuickItem *page = f->item(QStringLiteral("authPage"));
        return page ? qobject_cast<AuthPageModel *>(page->property("model").value<QObject *>()) : nullptr;
    }
    // Types in key order, not in form order: for a registration the confirmation comes before the
    // password. The named items must already be on screen.
    void fill(const Fields &fields)
    {
        for (auto it = fields.begin(); it != fields.end(); ++it)
            f->type(it.key(), it.value());
    }
    // The baseline that passes every rule. Its keys also serve as the list of registration fields
    // wherever all of them are checked, so a new field belongs here too.
    static Fields validRegistration()
    {
        return {{"regNickname", "小明"}, {"regUsername", "xiao_ming"}, {"regPhone", "13800138000"},
            {"regInvite", "10000001"}, {"regPassword", "secret1"}, {"regConfirm", "secret1"}};
    }

private slots:
    // Waits for the page as well, so a test can look up its fields straight away.
    void init()
    {
        f = std::make_unique<ShellFixture>();
        QVERIFY(f->start());
        QTRY_VERIFY(f->item(QStringLiteral("authPage")));
    }
    void cleanup() { f.reset(); }

    // An empty expected error means that the field passes. The row whose two errors are both empty
    // is the one that must reach the server.
    void signInValidation_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("accountError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("both empty") << Fields{} << "请输入账号"
                                    << "请输入密码";
        QTest::newRow("blank account")
            << Fields{{"loginAccount", "   "}, {"loginPassword", "x"}} << "请输入账号"
            << "";
        // The account is judged without its surrounding blanks, but the password is taken as
        // typed, so three blanks count as one.
        QTest::newRow("blanks are a password")
            << Fields{{"loginAccount", "alice"}, {"loginPassword", "   "}} << ""
            << "";
    }
    void signInValidation()
    {
        // The alias is needed here: the comma in QMap<QString, QString> would split the macro's
        // argument in two.
        QFETCH(Fields, fields);
        QFETCH(QString, accountError);
        QFETCH(QString, passwordError);
        // A refusal rather than a success, so that the valid row stays on this page.
        f->server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            FakeReply::fail(1, QStringLiteral("密码错误")));
        fill(fields);
        // Nothing shows before the form is submitted.
        QCOMPARE(f->errorOf(QStringLiteral("loginAccount")), QString());
        f->click(f->item(QStringLiteral("loginButton")));
        // Compared without waiting, because the errors are set while the click is handled. The
        // request below goes out through the event loop and has to be waited for.
        QCOMPARE(f->errorOf(QStringLiteral("loginAccount")), accountError);
        QCOMPARE(f->errorOf(QStringLiteral("loginPassword")), passwordError);
        const bool valid = accountError.isEmpty() && passwordError.isEmpty();
        QTRY_COMPARE(
            f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login")), valid ? 1 : 0);
    }

    // Each row changes the valid form and names the one field that must show an error. An empty
    // field name and error mean that the form is sent.
    void registrationValidation_data()
    {
        QTest::addColumn<Fields>("changes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        QTest::newRow("valid") << Fields{} << ""
                               << "";
        QTest::newRow("blank nickname") << Fields{{"regNickname", "  "}} << "regNickname"
                                        << "请输入昵称";
        QTest::newRow("no user name") << Fields{{"regUsername", " "}} << "regUsername"
                                      << "请输入用户名";
        QTest::newRow("user name of 2") << Fields{{"regUsername", "ab"}} << "regUsername"
                                        << "用户名 3-20 位字母数字下划线";
        QTest::newRow("user name with hyphen") << Fields{{"regUsername", "xiao-ming"}} << "regUsername"
                                               << "用户名 3-20 位字母数字下划线";
        // Ten letters, an underscore and nine digits make exactly 20 characters, the longest name
        // allowed; the next row has one digit more.
        QTest::newRow("user name of 20") << Fields{{"regUsername", "abcdefghij_123456789"}} << ""
                                         << "";
        QTest::newRow("user name of 21") << Fields{{"regUsername", "abcdefghij_1234567890"}} << "regUsername"
                                         << "用户名 3-20 位字母数字下划线";
        QTest::newRow("no phone") << Fields{{"regPhone", ""}} << "regPhone"
                                  << "请输入手机号";
        QTest::newRow("phone with blanks") << Fields{{"regPhone", "  13800138000 "}} << ""
                                           << "";
        QTest::newRow("phone starting with 2") << Fields{{"regPhone", "23800138000"}} << "regPhone"
                                               << "请输入有效手机号";
        QTest::newRow("phone of 10 digits") << Fields{{"regPhone", "1380013800"}} << "regPhone"
                                            << "请输入有效手机号";
        QTest::newRow("no invite code") << Fields{{"regInvite", "  "}} << "regInvite"
                                        << "请填写邀请码";
        QTest::newRow("invite of 7 digits") << Fields{{"regInvite", "1000000"}} << "regInvite"
                                            << "IM 号为 8 位数字";
        // The confirmation is emptied as well. Left at "secret1" it would differ from the password
        // and could add a second error.
        QTest::newRow("no password") << Fields{{"regPassword", ""}, {"regConfirm", ""}} << "regPassword"
                                     << "请输入密码";
        QTest::newRow("password of 5")
            << Fields{{"regPassword", "12345"}, {"regConfirm", "12345"}} << "regPassword"
            << "密码至少 6 位";
        // Blanks count towards the length of six and are not trimmed away, so this passes.
        QTest::newRow("six blanks") << Fields{{"regPassword", "      "}, {"regConfirm", "      "}} << ""
                                    << "";
        QTest::newRow("confirmation differs") << Fields{{"regConfirm", "secret2"}} << "regConfirm"
                                              << "两次密码不一致";
        // The trailing blank counts: "secret1 " is not "secret1", unlike the phone number, whose
        // surrounding blanks are dropped.
        QTest::newRow("confirmation trimmed is not equal")
            << Fields{{"regConfirm", "secret1 "}} << "regConfirm"
            << "两次密码不一致";
    }
    void registrationValidation()
    {
        QFETCH(Fields, changes);
        QFETCH(QString, field);
        QFETCH(QString, error);
        // The refusal gives the valid rows a toast to wait for and keeps the form open.
        f->server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register"),
            FakeReply::fail(1, QStringLiteral("邀请码无效")));
        f->click(f->item(QStringLiteral("toRegister")));
        QTRY_VERIFY(f->item(QStringLiteral("registerForm")));
        Fields fields = validRegistration();
        // Overwrites the baseline values key by key; fields not named in the row keep their valid
        // text.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            fields[it.key()] = it.value();
        fill(fields);
        f->click(f->item(QStringLiteral("registerButton")));

        // Goes through all the fields, not just the named one. For "user name of 2" the message
        // must stand under regUsername and the other five must show nothing.
        for (const QString &name : validRegistration().keys())
            QCOMPARE(f->errorOf(name), name == field ? error : QString());
        QTRY_COMPARE(f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register")),
            error.isEmpty() ? 1 : 0);
        // The toast shows that the answer came back, so the request is there to read. The phone "
        // 13800138000 " must have been sent without its blanks, while the password must equal what
        // was typed, even six blanks.
        if (error.isEmpty()) {
            QTRY_COMPARE(f->toasts.count(QStringLiteral("邀请码无效")), 1);
            const QJsonObject body
                = f->server.last(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register"))
                      ->jsonObject();
            QCOMPARE(body.value("phone").toString(), QStringLiteral("13800138000"));
            QCOMPARE(body.value("invite_code").toString(), QStringLiteral("10000001"));
            QCOMPARE(body.value("password").toString(), fields.value("regPassword"));
        }
    }

    // At the window's default size the whole registration form shows without scrolling.
    void registrationFitsTheDefaultWindow()
    {
        // Sets the size explicitly, since the limits below are measured against a height of 780.
        f->window()->resize(1200, 780);
        f->click(f->item(QStringLiteral("toRegister")));
        QTRY_VERIFY(f->item(QStringLiteral("registerForm")));
        // The card whole, its rounded foot included, with nothing to scroll.
        QQuickItem *card = f->item(QStringLiteral("authCard"));
        // The card's lower edge in window coordinates may be at most 764, which leaves 16 below
        // it. This waits because the layout settles after the form appears.
        QTRY_VERIFY(card->mapToScene(QPointF(0, card->height())).y() <= 780 - 16);
        // Together with the check above this rules out a card that fits at the foot only because
        // its top is cut off.
        QVERIFY(card->mapToScene(QPointF(0, 0)).y() >= 0);
        QVERIFY(f->item(QStringLiteral("authScroller"))->property("contentHeight").toReal() <= 780);
    }

    // Enter submits the sign-in form only: in a registration field it sends nothing and marks
    // nothing, and the button then sends the same fields.
    void enterInARegistrationFieldDoesNotSubmit_data()
    {
        // One row per registration field, taken from the keys of the valid form.
        QTest::addColumn<QString>("field");
        for (const QString &name : validRegistration().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void enterInARegistrationFieldDoesNotSubmit()
    {
        QFETCH(QString, field);
        // Scripts a session, so the button press at the end has a server answer to meet.
        f->scriptSession(QStringLiteral("7"));
        f->click(f->item(QStringLiteral("toRegister")));
        QTRY_VERIFY(f->item(QStringLiteral("registerForm")));
        fill(validRegistration());
        f->item(field)->forceActiveFocus();
        // Qt reports the main key and the one on the number pad as different keys, so both are
        // tried.
        QTest::keyClick(f->window(), Qt::Key_Return);
        QTest::keyClick(f->window(), Qt::Key_Enter);
        // A count of zero read at once would prove little; the pause gives a wrongly sent request
        // time to arrive.
        QTest::qWait(150);
        QCOMPARE(f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register")), 0);
        QVERIFY(!model()->busy());
        // The same fields go through with the button, which shows that Enter was ignored and not
        // that the form was invalid.
        f->click(f->item(QStringLiteral("registerButton")));
        QTRY_COMPARE(f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register")), 1);
    }

    // After a submission, an error goes as soon as its field passes its rule, and only then.
    void correctedFieldLosesItsError_data()
    {
        // "wrong" is applied before the submission and "edit" after it; "after" is the error that
        // "field" must then show.
        QTest::addColumn<Fields>("wrong");
        QTest::addColumn<QString>("field");
        QTest::addColumn<Fields>("edit");
        QTest::addColumn<QString>("after");
        QTest::newRow("user name corrected")
            << Fields{{"regUsername", "ab"}} << "regUsername" << Fields{{"regUsername", "abc"}} << "";
        // The edit changes the text from one invalid name to another, so the error must stay.
        QTest::newRow("user name still wrong") << Fields{{"regUsername", "ab"}} << "regUsername"
                                               << Fields{{"regUsername", "a-b"}} << "用户名 3-20 位字母数字下划线";
        QTest::newRow("phone corrected")
            << Fields{{"regPhone", "23800138000"}} << "regPhone" << Fields{{"regPhone", "13800138000"}} << "";
        // The edited field is not the one with the error. The confirmation is "secret2", and once
        // the password becomes "secret2" too they match, so its error must go without the
        // confirmation being touched.
        QTest::newRow("password made to match the confirmation")
            << Fields{{"regConfirm", "secret2"}} << "regConfirm" << Fields{{"regPassword", "secret2"}} << "";
    }
    void correctedFieldLosesItsError()
    {
        QFETCH(Fields, wrong);
        QFETCH(QString, field);
        QFETCH(Fields, edit);
        QFETCH(QString, after);
        f->click(f->item(QStringLiteral("toRegister")));
        QTRY_VERIFY(f->item(QStringLiteral("registerForm")));
        Fields fields = validRegistration();
        for (auto it = wrong.begin(); it != wrong.end(); ++it)
            fields[it.key()] = it.value();
        fill(fields);
        f->click(f->item(QStringLiteral("registerButton")));
        // Makes sure there was an error to lose; otherwise the rows that expect none would pass
        // without testing anything.
        QVERIFY(!f->errorOf(field).isEmpty());
        fill(edit);
        QCOMPARE(f->errorOf(field), after);
        // Neither the invalid submission nor the edit may send anything, even when the edit makes
        // the whole form valid.
        QCOMPARE(f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register")), 0);
    }

    void switchingKeepsWhatWasTyped()
    {
        f->type(QStringLiteral("loginAccount"), QStringLiteral("alice"));
        // Submitting without a password fails on the page itself, so no answer needs to be
        // scripted and the sign-in form stays.
        f->click(f->item(QStringLiteral("loginButton")));
        QCOMPARE(f->errorOf(QStringLiteral("loginPassword")), QStringLiteral("请输入密码"));
        f->click(f->item(QStringLiteral("toRegister")));
        QTRY_VERIFY(f->item(QStringLiteral("regNickname")));
        QVERIFY(!f->item(QStringLiteral("loginAccount")));
        // The help line offers the demo account's IM number.
        QVERIFY(f->item(QStringLiteral("inviteHelp"))->property("text").toString().contains("10000001"));
        f->click(f->item(QStringLiteral("toLogin")));
        QTRY_VERIFY(f->item(QStringLiteral("loginAccount")));
        // Looked up afresh, because the sign-in field could not be found while the registration
        // form was shown.
        QQuickItem *input = ShellFixture::inside(f->item(QStringLiteral("loginAccount")), "formFieldInput");
        QCOMPARE(input->property("text").toString(), QStringLiteral("alice"));
        // The item and the model must agree, since the model's value is the one a submission works
        // from.
        QCOMPARE(model()->property("loginAccount").toString(), QStringLiteral("alice"));
    }

    void passwordEyeShowsAndHides()
    {
        QQuickItem *input = ShellFixture::inside(f->item(QStringLiteral("loginPassword")), "formFieldInput");
        QQuickItem *eye = f->item(QStringLiteral("loginPasswordEye"));
        QVERIFY(eye);
        QCOMPARE(input->property("echoMode").toInt(), 2); // TextInput.Password
        QCOMPARE(eye->property("iconName").toString(), QStringLiteral("visibility_off"));
        f->click(eye);
        // Zero is TextInput.Normal, which shows the characters as typed.
        QTRY_COMPARE(input->property("echoMode").toInt(), 0);
        QCOMPARE(eye->property("iconName").toString(), QStringLiteral("visibility"));
    }

    void failedSignInShowsTheTextAndKeepsTheValues()
    {
        f->server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            FakeReply::fail(1, QStringLiteral("账号或密码错误")));
        f->type(QStringLiteral("loginAccount"), QStringLiteral("  alice "));
        f->type(QStringLiteral("loginPassword"), QStringLiteral(" pw "));
        f->click(f->item(QStringLiteral("loginButton")));
        QTRY_COMPARE(f->toasts.count(QStringLiteral("账号或密码错误")), 1);
        // The toast and the end of the busy state are waited for separately, so the test does not
        // depend on which comes first.
        QTRY_VERIFY(!model()->busy());
        const QJsonObject body
            = f->server.last(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"))->jsonObject();
        // The account is trimmed only in the request: the server gets "alice", while the model
        // checked below still holds "  alice " for the user to correct. The password keeps its
        // blanks in the request too.
        QCOMPARE(body.value("account").toString(), QStringLiteral("alice"));
        QCOMPARE(body.value("password").toString(), QStringLiteral(" pw "));
        QVERIFY(f->item(QStringLiteral("authPage")));
        QCOMPARE(model()->property("loginAccount").toString(), QStringLiteral("  alice "));
    }

    void unreachableServerShowsItsText()
    {
        // Points the client at a local port with no server behind it, so the text comes from the
        // failed connection and not from an answer.
        ApiClient::useBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        f->type(QStringLiteral("loginAccount"), QStringLiteral("alice"));
        f->type(QStringLiteral("loginPassword"), QStringLiteral("pw"));
        f->click(f->item(QStringLiteral("loginButton")));
        QTRY_COMPARE(f->toasts.count(QStringLiteral("无法连接服务器")), 1);
    }

    void successSwitchesToTheMainWindow()
    {
        f->scriptSession(QStringLiteral("7"));
        f->type(QStringLiteral("loginAccount"), QStringLiteral("alice"));
        f->type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
        // Submits with the key while the password field, typed into last, has the focus.
        QTest::keyClick(f->window(), Qt::Key_Return);
        QTRY_VERIFY(f->item(QStringLiteral("homeShell")));
        QVERIFY(!f->item(QStringLiteral("authPage")));
        QVERIFY(f->toasts.texts.isEmpty());
    }

    void noSecondSubmissionWhileOneRuns()
    {
        f->scriptSession(QStringLiteral("7"), std::chrono::milliseconds(400));
        // Set after scriptSession() so that it takes the place of the successful sign-in answer.
        // The 400 ms keep the page busy long enough for the checks in between.
        f->server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            FakeReply::fail(1, QStringLiteral("密码错误")).after(std::chrono::milliseconds(400)));
        // Counts what the model emits, whereas the fixture's list holds the toasts that came out
        // at the window. Both must be one.
        QSignalSpy toasts(model(), &AuthPageModel::toastRequested);
        f->type(QStringLiteral("loginAccount"), QStringLiteral("alice"));
        f->type(QStringLiteral("loginPassword"), QStringLiteral("secret"));
        QTest::keyClick(f->window(), Qt::Key_Return);
        QTRY_VERIFY(model()->busy());
        QQuickItem *button = f->item(QStringLiteral("loginButton"));
        QVERIFY(!button->isEnabled());
        QVERIFY(!f->item(QStringLiteral("toRegister"))->isEnabled());
        QVERIFY(ShellFixture::inside(button, QStringLiteral("submitBusy")));
        // Enter still reaches the page while busy, and the button is pressed too.
        QTest::keyClick(f->window(), Qt::Key_Return);
        // Called directly because the buttons are disabled and a click would not get this far. The
        // model has to refuse a second submission by itself.
        model()->submitLogin();
        model()->submitRegister();
        // Counting waits until the first answer is in, so that a further request would have had
        // the time to arrive.
        QTRY_VERIFY(!model()->busy());
        QCOMPARE(f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login")), 1);
        QCOMPARE(f->server.count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register")), 0);
        // One submission, one answer: a second one would have joined the first and shown it again.
        QTest::qWait(100);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(f->toasts.count(QStringLiteral("密码错误")), 1);
    }

    void noticeOfAForcedSignOutShowsOnce()
    {
        // A session is needed first, as the notice concerns a user who is signed in.
        QVERIFY(f->signIn(QStringLiteral("7")));
        // The server signs the user out: any answer with the kick text.
        f->server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeReply::fail(1, kKick));
        bool done = false;
        // The pointers are parameters and not captures: a coroutine copies its parameters into its
        // own frame, but captures stay in the lambda object. The exception from the refused
        // request is swallowed, so the flag is set either way.
        auto probe = [](ImProvider *im, bool *done) -> QCoro::Task<> {
            try {
                co_await im->api().get(QStringLiteral("/api/v1/me"));
            } catch (...) {
            }
            *done = true;
        };
        // The coroutine starts running at once, so the request goes out although the returned task
        // is not kept. It writes to the local flag, which is why the test waits for it before
        // going on.
        probe(&f->im(), &done);
        QTRY_VERIFY(done);
        QTRY_VERIFY(f->item(QStringLiteral("authPage")));
        QTRY_COMPARE(f->toasts.count(kKick), 1);

        // A later sign-in and sign-out brings no second notice.
        QVERIFY(f->signIn(QStringLiteral("7")));
        // An ordinary sign-out. The toast count is cumulative, so it must still be 1 after the
        // pause.
        f->im().logout();
        QTRY_VERIFY(f->item(QStringLiteral("authPage")));
        QTest::qWait(100);
        QCOMPARE(f->toasts.count(kKick), 1);
    }
};

// The test class is declared in this .cpp file, so the meta-object code that moc generates for it
// has to be included here, after the class.
QTEST_MAIN(TstAuthPage)
#include "tst_auth_page.moc"
