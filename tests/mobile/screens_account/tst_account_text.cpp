/*
 * Checks plain text rules as tables of input and expected output, without opening a window. Qt
 * Test first calls the slot ending in _data, then runs the slot of the same name once for each
 * row, where QFETCH reads the columns by name. A column's name and type must therefore agree
 * between the two slots. The rules are called directly as functions and their results compared as
 * strings, so a new case is usually just a new row.
 */
#include "mobile/screens/account/account_text.h"
#include "mobile/screens/account/change_password_model.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The account pages' pure rules: the help page's conversion to plain text, the preview initials, the
// wallet rows' texts and the password form's checks.
class TstAccountText : public QObject {
    Q_OBJECT

private slots:
    // Tags have to go before entities are decoded: an escaped script tag keeps its brackets as
    // text, whereas decoding first would turn it into a tag and strip it. The result is trimmed at
    // the end, so the newline made by the last closing paragraph tag does not show.
    void plainHelp_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain text stays") << u"  直接的文字 "_s << u"直接的文字"_s;
        QTest::newRow("line breaks in every spelling") << u"a<br>b<BR/>c<br />d<Br  >e"_s << u"a\nb\nc\nd\ne"_s;
        QTest::newRow("paragraph and block ends in capitals")
            << u"<P>one</P><DIV>two</Div><div>three</div>"_s << u"one\ntwo\nthree"_s;
        QTest::newRow("other tags go, pictures included")
            << u"<h3 class=\"x\">标题</h3><img src=\"https://t.example.com/p.gif\"><b>粗</b>"_s << u"标题粗"_s;
        // The ampersand is decoded before the angle brackets: "&amp;lt;" becomes "&lt;" and then
        // the bracket itself. In the opposite order the result would stop at "&lt;".
        QTest::newRow("escaped ampersand then lt decodes twice") << u"&amp;lt;b&amp;gt;"_s << u"<b>"_s;
        QTest::newRow("an escaped tag survives as text") << u"&lt;script&gt;x&lt;/script&gt;"_s
                                                       << u"<script>x</script>"_s;
        QTest::newRow("two non-breaking spaces are two blanks") << u"a&nbsp;&nbsp;b"_s << u"a  b"_s;
        QTest::newRow("quotes") << u"&quot;客服&quot;"_s << u"\"客服\""_s;
        QTest::newRow("other entities stay") << u"&copy; &#39;"_s << u"&copy; &#39;"_s;
        QTest::newRow("only tags and blanks") << u"  <p> </p><br/> <div></div> "_s << QString();
        QTest::newRow("an unclosed angle bracket is no tag") << u"1 < 2"_s << u"1 < 2"_s;
        QTest::newRow("demo page") << u"<p>欢迎&nbsp;使用</p><p>第二段</p>"_s << u"欢迎 使用\n第二段"_s;
    }
    void plainHelp()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(account_text::plainHelp(html), expected);
    }

    // An initial is a whole visible character, not one QChar or code point: the family emoji is
    // five code points joined together and must stay in one piece. One word gives one initial,
    // several words give those of the first and the last, and a name with no word gives "?".
    void previewInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first and last word, blanks around") << u"  hello big world  "_s << u"HW"_s;
        QTest::newRow("one word") << u"alice"_s << u"A"_s;
        QTest::newRow("chinese") << u"陈晓明"_s << u"陈"_s;
        QTest::newRow("none") << u"   "_s << u"?"_s;
        QTest::newRow("empty") << QString() << u"?"_s;
        QTest::newRow("emoji of several code points")
            << u"\U0001F468\u200D\U0001F469\u200D\U0001F467 family"_s << u"\U0001F468\u200D\U0001F469\u200D\U0001F467F"_s;
        QTest::newRow("flag") << u"\U0001F1E8\U0001F1F3"_s << u"\U0001F1E8\U0001F1F3"_s;
        QTest::newRow("combining mark stays with its letter") << u"e\u0301clair zo\u0308e"_s << u"E\u0301Z"_s;
        QTest::newRow("tabs and new lines split") << u"ann\tbo\nce"_s << u"AC"_s;
    }
    void previewInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(account_text::previewInitials(name), expected);
    }

    void walletRows_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("subtitleText");
        QTest::newRow("credit without subtitle shows its time") << 25.0 << QString() << u"+25.00"_s << u"03-07 09:05"_s;
        QTest::newRow("debit with subtitle shows no time") << -25.0 << u"提现到支付宝"_s << u"-25.00"_s
                                                           << u"提现到支付宝"_s;
        QTest::newRow("zero has no sign") << 0.0 << QString() << u"0.00"_s << u"03-07 09:05"_s;
        // The double nearest to 0.105 lies slightly below it, so formatting its exact value to two
        // places would give 0.10. Expecting 0.11 ties the rule to the decimal amount as written.
        QTest::newRow("cents round to the fen") << 0.105 << u"红包"_s << u"+0.11"_s << u"红包"_s;
    }
    void walletRows()
    {
        QFETCH(double, amount);
        QFETCH(QString, subtitle);
        QFETCH(QString, amountText);
        QFETCH(QString, subtitleText);
        WalletTransaction tx;
        tx.amount = amount;
        tx.subtitle = subtitle;
        // Built in local time, so the expected "03-07 09:05" does not depend on the zone of the
        // machine running the test.
        tx.createdAt = QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime);
        QCOMPARE(account_text::signedAmount(tx.amount), amountText);
        QCOMPARE(account_text::transactionSubtitle(tx), subtitleText);
    }

    void themeNames()
    {
        QCOMPARE(account_text::themeName(ThemeMode::system), u"跟随系统"_s);
        QCOMPARE(account_text::themeName(ThemeMode::light), u"浅色"_s);
        QCOMPARE(account_text::themeName(ThemeMode::dark), u"深色"_s);
    }

    void passwordFormChecks_data()
    {
        // Nothing is trimmed in these rows: blanks count towards the six characters, and one
        // trailing blank makes the confirmation differ. With all three fields empty the
        // confirmation has no error, because it equals the empty new password.
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<QStringList>("errors"); // old, new, confirmation
        QTest::newRow("six blanks pass") << u"old"_s << u"      "_s << u"      "_s << QStringList{{}, {}, {}};
        QTest::newRow("five characters") << u"old"_s << u"ab cd"_s << u"ab cd"_s
                                         << QStringList{{}, u"新密码至少 6 位"_s, {}};
        QTest::newRow("confirmation with a trailing blank") << u"old"_s << u"secret1"_s << u"secret1 "_s
                                                            << QStringList{{}, {}, u"两次输入的密码不一致"_s};
        QTest::newRow("all empty") << QString() << QString() << QString()
                                   << QStringList{u"请输入原密码"_s, u"请输入新密码"_s, {}};
        QTest::newRow("a blank old password is typed") << u" "_s << u"secret1"_s << u"secret1"_s
                                                       << QStringList{{}, {}, {}};
    }
    void passwordFormChecks()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirmText);
        QFETCH(QStringList, errors);
        // A rule without a complaint returns no value; value_or turns that into an empty string,
        // which matches the {} entry in the row.
        QCOMPARE(ChangePasswordModel::oldRule(oldText).value_or(QString()), errors.at(0));
        QCOMPARE(ChangePasswordModel::newRule(newText).value_or(QString()), errors.at(1));
        QCOMPARE(ChangePasswordModel::confirmRule(confirmText, newText).value_or(QString()), errors.at(2));
    }
};

// No GUI application is created, which is enough for rules that work on strings only.
QTEST_GUILESS_MAIN(TstAccountText)
#include "tst_account_text.moc"
