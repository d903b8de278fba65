/*
 * Checks the small helpers for reading and writing JSON values, ISO times and colours. The json
 * readers come in two manners: the plain ones return a default for a missing key and throw
 * JsonKindError for a value of the wrong kind, while the OrIgnored ones return an empty optional
 * instead of throwing. The time rows need the process to run in a zone eight hours ahead of UTC,
 * because times without an offset are read as local. The last slot covers request bodies, whose
 * key order must survive writing.
 */
#include "mobile/models/clock.h"
#include "mobile/models/color.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/ordered_json.h"
#include "mobile/models/record_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

Q_DECLARE_METATYPE(std::optional<QDateTime>)

using namespace Qt::Literals::StringLiterals;

// The shared reading helpers the record readers stand on: kinds, ids, times and colours.
class TstJsonBasics : public QObject {
    Q_OBJECT
private slots:
    void kinds()
    {
        // The big number is 2^53 + 1, which a double cannot hold; a reader that went through
        // double would return ...992.
        const QJsonObject o = QJsonDocument::fromJson(R"({"t": "x", "n": 3.9, "neg": -3.9, "b": true,
            "nul": null, "arr": [1], "big": 9007199254740993})")
                                  .object();
        QCOMPARE(json::text(o, "t"_L1), u"x"_s);
        QCOMPARE(json::text(o, "missing"_L1, u"dflt"_s), u"dflt"_s);
        // An explicit null counts as absent and takes the default.
        QCOMPARE(json::text(o, "nul"_L1, u"dflt"_s), u"dflt"_s);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, json::text(o, "n"_L1));
        QVERIFY(!json::textOrIgnored(o, "n"_L1));

        QCOMPARE(json::integer(o, "n"_L1), 3);
        // Fractions are cut towards zero, so -3.9 gives -3 and not -4.
        QCOMPARE(json::integer(o, "neg"_L1), -3);
        QCOMPARE(json::integer(o, "missing"_L1, 7), 7);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, json::integer(o, "t"_L1));
        QVERIFY(!json::integerOrIgnored(o, "t"_L1));
        QCOMPARE(json::integer(o, "big"_L1), Q_INT64_C(9007199254740993));

        QCOMPARE(json::anyText(o, "b"_L1), u"true"_s);
        QCOMPARE(json::anyText(o, "arr"_L1), u"[1]"_s);
        // Without a default a missing key reads as the text "null"; callers that want an empty
        // text must pass one, as the next line does.
        QCOMPARE(json::anyText(o, "missing"_L1), u"null"_s);
        QCOMPARE(json::anyText(o, "missing"_L1, QString()), QString());
        QCOMPARE(json::anyText(o, "big"_L1), u"9007199254740993"_s);

        QVERIFY(json::isTrue(o, "b"_L1));
        // Only the JSON value true counts, so a non-zero number is not true.
        QVERIFY(!json::isTrue(o, "n"_L1));
        QVERIFY(json::objectOrIgnored(o, "arr"_L1) == std::nullopt);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, json::optObject(o, "arr"_L1));
    }

    void isoTime_data()
    {
        // The column is an optional so that an absent text can be told from a blank one.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const QDateTime base(QDate(2024, 5, 1), QTime(2, 3, 4), QTimeZone::utc());
        using T = std::optional<QString>;
        using R = std::optional<QDateTime>;
        QTest::newRow("Z") << T("2024-05-01T02:03:04Z") << R(base);
        QTest::newRow("milliseconds") << T("2024-05-01T02:03:04.250Z") << R(base.addMSecs(250));
        // QDateTime holds milliseconds, so .123456 comes out as 123 ms.
        QTest::newRow("microseconds") << T("2024-05-01T02:03:04.123456Z") << R(base.addMSecs(123));
        QTest::newRow("offset with colon") << T("2024-05-01T10:03:04+08:00") << R(base);
        // The offset is taken away to reach UTC: 00:03:04 minus -02:00 is 02:03:04.
        QTest::newRow("offset without colon") << T("2024-05-01T00:03:04-0200") << R(base);
        // 10:03:04 local time equals 02:03:04 UTC only where the zone is UTC+8.
        QTest::newRow("local time without offset") << T("2024-05-01T10:03:04") << R(base);
        QTest::newRow("space separator, blanks around") << T("  2024-05-01 02:03:04Z ") << R(base);
        // Missing seconds read as zero, four seconds before base.
        QTest::newRow("no seconds") << T("2024-05-01T02:03Z") << R(base.addSecs(-4));
        QTest::newRow("garbage") << T("yesterday") << R();
        QTest::newRow("impossible date") << T("2024-13-01T00:00:00Z") << R();
        QTest::newRow("blank") << T("   ") << R();
        QTest::newRow("absent") << T() << R();
    }
    void isoTime()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<QDateTime>, expected);
        const auto parsed = records::parseDateTime(text);
        QCOMPARE(parsed.has_value(), expected.has_value());
        // Both sides are empty here, and reading through an empty optional would be undefined.
        if (!parsed)
            return;
        QCOMPARE(parsed->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
        QCOMPARE(parsed->offsetFromUtc(), 8 * 3600); // always handed out in local time
    }

    void isoTimeWriter()
    {
        const QDateTime t(QDate(2024, 5, 1), QTime(10, 3, 4, 5), QTimeZone(8 * 3600));
        // The writer converts to UTC, 10:03 at +08:00 becoming 02:03, and pads the 5 ms to three
        // digits.
        QCOMPARE(isotime::toUtcText(t), u"2024-05-01T02:03:04.005Z"_s);
        QCOMPARE(isotime::parse(isotime::toUtcText(t))->toMSecsSinceEpoch(), t.toMSecsSinceEpoch());
    }

    void colourText()
    {
        QCOMPARE(argb::toHex(0xFF3390EC), u"#3390EC"_s);
        // The alpha byte is left out and leading zeros are kept, so the text has six digits
        // whatever the value.
        QCOMPARE(argb::toHex(0x00000A0B), u"#000A0B"_s);
        // The round trip restores the number because its alpha is FF, which is what six digits are
        // read back with.
        QCOMPARE(argb::parse(argb::toHex(0xFFE91E63)), 0xFFE91E63u);
    }

    // Request bodies keep the order they were built in, and what they write reads back as JSON.
    void orderedBody()
    {
        OrderedJsonObject body{{u"title"_s, u"群"_s}, {u"description"_s, u"say \"hi\"\n\\ 😀"_s}};
        // insert() hands back the body itself; if it returned a copy, the chained key "a" would be
        // lost.
        body.insert(u"member_ids"_s, QJsonArray{2, 3}).insert(u"a"_s, QJsonValue::Null);
        // A key given again keeps its place and takes the new value.
        body.insert(u"title"_s, 1.5);
        const QByteArray text = body.toJson();
        // The title is still first although it was set again last. Quote, newline and backslash
        // are escaped, while the emoji goes out as plain UTF-8.
        QCOMPARE(text,
            QByteArray("{\"title\":1.5,\"description\":\"say \\\"hi\\\"\\n\\\\ 😀\",\"member_ids\":[2,3],\"a\":null}"));
        const QJsonObject back = QJsonDocument::fromJson(text).object();
        QCOMPARE(back.value(u"description"_s).toString(), u"say \"hi\"\n\\ 😀"_s);
        QCOMPARE(back.size(), 4);
        QCOMPARE(OrderedJsonObject().toJson(), QByteArray("{}"));
        // A plain object goes out as it always did.
        const QJsonObject plain{{u"z"_s, 1}, {u"b"_s, QJsonObject{{u"y"_s, true}, {u"x"_s, u""_s}}}};
        // QJsonObject keeps its keys sorted, so "b" is written before "z" here; there is no build
        // order left to keep.
        QCOMPARE(OrderedJsonObject(plain).toJson(), QJsonDocument(plain).toJson(QJsonDocument::Compact));
    }
};

QTEST_GUILESS_MAIN(TstJsonBasics)
#include "tst_json_basics.moc"
