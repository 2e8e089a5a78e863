/*
 * Feeds raw JSON values to tolerant field wrappers and checks what each one makes of them. The
 * tables give one field's JSON per row, with an empty byte array standing for a missing key;
 * decodeProbe turns that into a record holding the field, and the test compares the outcome.
 * Integer and string results are compared as text from describe, where "-" means missing or null
 * and "?" means present but not convertible. The array tables instead use flags, since a value of
 * the wrong kind there fails the whole record. The remaining tests cover the length limit,
 * equality and hashing.
 */
#include "ProbeRecords.h"

#include <QHash>
#include <QTest>

// Qt Test runs each slot once per row of the slot with the same name plus _data, so the two names
// must stay in step.
class TestLossyWrappers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected column separates three outcomes that must not be merged: "-" for an empty
    // field, "?" for a value that was there but could not become an integer, and otherwise the
    // decimal digits.
    void lossyInt_data()
    {
        QTest::addColumn<QByteArray>("json"); // empty: key missing
        QTest::addColumn<QString>("expected");

        QTest::newRow("key missing") << QByteArray() << "-";
        QTest::newRow("null") << QByteArray("null") << "-";
        QTest::newRow("42") << QByteArray("42") << "42";
        // The fraction is cut, not rounded or floored: 42.9 gives 42, and -42.9 gives -42 where a
        // floor would give -43.
        QTest::newRow("42.9 truncates") << QByteArray("42.9") << "42";
        QTest::newRow("-42.9 truncates toward zero") << QByteArray("-42.9") << "-42";
        // Cutting the fraction of -0.5 leaves negative zero, which must come out as plain 0
        // without a sign.
        QTest::newRow("-0.5") << QByteArray("-0.5") << "0";
        QTest::newRow("3.0") << QByteArray("3.0") << "3";
        // The exponent counts before the number is judged: 0.3e1 is 0.3 times 10, so it is the
        // integer 3, and 300e-2 is 300 divided by 100.
        QTest::newRow("0.3e1") << QByteArray("0.3e1") << "3";
        QTest::newRow("300e-2") << QByteArray("300e-2") << "3";
        QTest::newRow("-0") << QByteArray("-0") << "0";
        QTest::newRow("1.5e3") << QByteArray("1.5e3") << "1500";
        // A double has 53 significant bits and would round 2^63 - 1 up to 2^63, which is out of
        // range. Getting these digits back shows that integers in range do not pass through a
        // double.
        QTest::newRow("largest, exact") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("smallest, exact") << QByteArray("-9223372036854775808") << "-9223372036854775808";
        // A fraction of zeros or a shifted decimal point still names the same integer, so these
        // two spellings must stay exact as well; read as a double they would end up at 2^63 and
        // give "?".
        QTest::newRow("largest with fraction zeros") << QByteArray("9223372036854775807.000") << "9223372036854775807";
        QTest::newRow("largest as 0.9...e19") << QByteArray("0.9223372036854775807e19") << "9223372036854775807";
        // Not an integer in range, so read as a double: 2^63, which does not convert.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << "?";
        // Read as a double this rounds to -2^63, which converts.
        QTest::newRow("below smallest, as double") << QByteArray("-9223372036854775809") << "-9223372036854775808";
        // Just inside the range, as 2^63 is about 9.22e18; the 1e19 rows below are outside it on
        // either side and are not clamped to the nearest limit.
        QTest::newRow("9.2e18") << QByteArray("9.2e18") << "9200000000000000000";
        QTest::newRow("1e19") << QByteArray("1e19") << "?";
        QTest::newRow("-1e19") << QByteArray("-1e19") << "?";
        // A double ends near 1.8e308, and its smallest positive value is about 4.9e-324. Numbers
        // beyond either end give "?", while 1e-300 still fits and is cut to 0.
        QTest::newRow("1e400 beyond double") << QByteArray("1e400") << "?";
        QTest::newRow("1e-400 below double") << QByteArray("1e-400") << "?";
        QTest::newRow("1e-300") << QByteArray("1e-300") << "0";
        // Here the exponent itself is too large for a 64-bit integer. The digits before it decide:
        // with 1 the value overflows and gives "?", with 0 it is zero whatever the exponent says.
        QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999") << "?";
        QTest::newRow("zero with huge exponent") << QByteArray("0e99999999999999999999") << "0";

        // From here on the quotes are part of the JSON, so the field holds a string that has to be
        // read as a number. Text may use forms that JSON numbers forbid, such as a leading plus or
        // leading zeros.
        QTest::newRow("text 42") << QByteArray(R"("42")") << "42";
        QTest::newRow("text +7") << QByteArray(R"("+7")") << "7";
        QTest::newRow("text -0") << QByteArray(R"("-0")") << "0";
        // Leading zeros do not switch to octal; the text is read as decimal.
        QTest::newRow("text 007") << QByteArray(R"("007")") << "7";
        QTest::newRow("text 42.9") << QByteArray(R"("42.9")") << "42";
        QTest::newRow("text -42.9") << QByteArray(R"("-42.9")") << "-42";
        QTest::newRow("text 1e3") << QByteArray(R"("1e3")") << "1000";
        // Hexadecimal text is accepted, with P giving a power of two: 0X1P4 is 1 times 2^4 = 16,
        // and 0x1.8p1 is 1.5 times 2 = 3.
        QTest::newRow("text 0x10") << QByteArray(R"("0x10")") << "16";
        QTest::newRow("text -0X1P4") << QByteArray(R"("-0X1P4")") << "-16";
        QTest::newRow("text 0x1.8p1") << QByteArray(R"("0x1.8p1")") << "3";
        // Digits may be missing on one side of the point: .5 is cut to 0, and 5. is 5.
        QTest::newRow("text .5") << QByteArray(R"(".5")") << "0";
        QTest::newRow("text 5.") << QByteArray(R"("5.")") << "5";
        QTest::newRow("text largest") << QByteArray(R"("9223372036854775807")") << "9223372036854775807";
        QTest::newRow("text smallest") << QByteArray(R"("-9223372036854775808")") << "-9223372036854775808";
        // Text gets no wider range than a JSON number: one past the largest value already gives
        // "?".
        QTest::newRow("text 2^63") << QByteArray(R"("9223372036854775808")") << "?";
        QTest::newRow("text twenty nines") << QByteArray(R"("99999999999999999999")") << "?";
        QTest::newRow("text escaped digits") << QByteArray(R"("\u0034\u0032")") << "42";
        // The whole text has to be a number. Blanks and line ends are not trimmed, and a valid
        // start is not enough: "42abc" does not become 42.
        QTest::newRow("text leading blank") << QByteArray(R"(" 42")") << "?";
        QTest::newRow("text trailing blank") << QByteArray(R"("42 ")") << "?";
        QTest::newRow("text trailing newline") << QByteArray(R"("42\n")") << "?";
        QTest::newRow("empty text") << QByteArray(R"("")") << "?";
        QTest::newRow("text abc") << QByteArray(R"("abc")") << "?";
        QTest::newRow("text 42abc") << QByteArray(R"("42abc")") << "?";
        // Neither a decimal comma nor a digit separator is understood, so "1,5" is not cut to 1
        // either.
        QTest::newRow("text 1,5") << QByteArray(R"("1,5")") << "?";
        QTest::newRow("text 1_000") << QByteArray(R"("1_000")") << "?";
        // At most one sign is taken, and digits must follow it, as they must follow an exponent
        // letter or a hexadecimal prefix in the rows below.
        QTest::newRow("text +-5") << QByteArray(R"("+-5")") << "?";
        QTest::newRow("text --5") << QByteArray(R"("--5")") << "?";
        QTest::newRow("text sign only") << QByteArray(R"("-")") << "?";
        QTest::newRow("text 1e") << QByteArray(R"("1e")") << "?";
        QTest::newRow("text 0x") << QByteArray(R"("0x")") << "?";
        QTest::newRow("text 0x-1") << QByteArray(R"("0x-1")") << "?";
        // The C function strtod accepts these words as numbers, but none of them has an integer
        // value, so they must give "?".
        QTest::newRow("text inf") << QByteArray(R"("inf")") << "?";
        QTest::newRow("text -Infinity") << QByteArray(R"("-Infinity")") << "?";
        QTest::newRow("text nan") << QByteArray(R"("nan")") << "?";
        // The x delimiter is needed because this text contains a closing parenthesis followed by a
        // quote, which would end a plain raw string early.
        QTest::newRow("text nan(1)") << QByteArray(R"x("nan(1)")x") << "?";
        QTest::newRow("text 1e400 overflows") << QByteArray(R"("1e400")") << "?";
        QTest::newRow("text 1e-400 underflows") << QByteArray(R"("1e-400")") << "?";
        // These characters spell 42 in Arabic-Indic digits; only ASCII digits are read.
        QTest::newRow("text Arabic-Indic digits") << QByteArray(R"("٤٢")") << "?";
        // Booleans are not treated as 1 and 0.
        QTest::newRow("true") << QByteArray("true") << "?";
        QTest::newRow("false") << QByteArray("false") << "?";
        QTest::newRow("object") << QByteArray(R"({"a":1})") << "?";
        QTest::newRow("array") << QByteArray("[1]") << "?";
    }

    void lossyInt()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const std::optional<IntProbe> probe = decodeProbe<IntProbe>(json);
        // An empty probe would mean that the bad value took the whole record down. QVERIFY2 leaves
        // the function on failure, so probe->value is read only when there is a record.
        QVERIFY2(probe, "a tolerant field never fails its record");
        QCOMPARE(describe(probe->value), expected);
    }

    // Expected values carry their own quotes, so an empty string, written as a pair of quotes, can
    // be told from the "-" of an empty field.
    void lossyString_data()
    {
        QTest::addColumn<QByteArray>("json"); // empty: key missing
        QTest::addColumn<QString>("expected");

        QTest::newRow("key missing") << QByteArray() << "-";
        QTest::newRow("null") << QByteArray("null") << "-";
        QTest::newRow("text keeps blanks") << QByteArray(R"("  a  b ")") << "\"  a  b \"";
        QTest::newRow("empty text") << QByteArray(R"("")") << "\"\"";
        // Text is passed on as it stands, even when it looks like a number; the integer wrapper
        // reads the same input as 7.
        QTest::newRow("numeric text unchanged") << QByteArray(R"("007")") << "\"007\"";
        QTest::newRow("5") << QByteArray("5") << "\"5\"";
        QTest::newRow("-5") << QByteArray("-5") << "\"-5\"";
        // A JSON number is turned into text by its value and not its spelling: 5.0 and 5 both give
        // "5", -0 loses its sign, and 0.3e1 becomes "3".
        QTest::newRow("5.0") << QByteArray("5.0") << "\"5\"";
        QTest::newRow("-0") << QByteArray("-0") << "\"0\"";
        QTest::newRow("0.3e1") << QByteArray("0.3e1") << "\"3\"";
        QTest::newRow("1e3") << QByteArray("1e3") << "\"1000\"";
        QTest::newRow("2.5") << QByteArray("2.5") << "\"2.5\"";
        QTest::newRow("0.1") << QByteArray("0.1") << "\"0.1\"";
        QTest::newRow("-0.25") << QByteArray("-0.25") << "\"-0.25\"";
        // This is the next double above 1, and it takes all 17 digits to tell the two apart; with
        // fewer, the text would read "1".
        QTest::newRow("shortest round trip") << QByteArray("1.0000000000000002") << "\"1.0000000000000002\"";
        // The extra digits vanish in the nearest double, which is the same one that 0.1 gives, so
        // the shortest text for it is "0.1".
        QTest::newRow("more digits than a double holds") << QByteArray("0.1000000000000000000001") << "\"0.1\"";
        QTest::newRow("largest integer, exact") << QByteArray("9223372036854775807") << "\"9223372036854775807\"";
        QTest::newRow("smallest integer, exact") << QByteArray("-9223372036854775808") << "\"-9223372036854775808\"";
        // Too large for a signed 64-bit integer, but a power of two, so the double holds it
        // exactly and no digit changes.
        QTest::newRow("2^63 as double") << QByteArray("9223372036854775808") << "\"9223372036854775808\"";
        // Here the text takes exponent form, with a sign and two exponent digits, whereas 1e3
        // above is written out as "1000".
        QTest::newRow("1e19") << QByteArray("1e19") << "\"1e+19\"";
        QTest::newRow("1e-7") << QByteArray("1e-7") << "\"1e-07\"";
        QTest::newRow("beyond double") << QByteArray("1e400") << "?";
        QTest::newRow("below double") << QByteArray("-1e-400") << "?";
        // Booleans do not turn into the words "true" or "false"; like arrays and objects they
        // count as not convertible.
        QTest::newRow("true") << QByteArray("true") << "?";
        QTest::newRow("false") << QByteArray("false") << "?";
        QTest::newRow("array") << QByteArray(R"(["a"])") << "?";
        QTest::newRow("object") << QByteArray(R"({"a":"b"})") << "?";
    }

    void lossyString()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const std::optional<StringProbe> probe = decodeProbe<StringProbe>(json);
        QVERIFY2(probe, "a tolerant field never fails its record");
        QCOMPARE(describe(probe->value), expected);
    }

    // A row ends in one of three ways: the record fails, the field is empty, or there is a list of
    // ids. Each column matters only when the flag before it is true.
    void lossyArray_data()
    {
        QTest::addColumn<QByteArray>("json"); // empty: key missing
        QTest::addColumn<bool>("recordDecodes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("ids");

        const QStringList none;
        // The id must be a string, so the element with the number 2 is dropped, and the others
        // keep their order. A missing name does no harm.
        QTest::newRow("middle element fails")
            << QByteArray(R"([{"id":"a"},{"id":2},{"id":"c","name":"C"}])") << true << true << QStringList{"a", "c"};
        QTest::newRow("empty array") << QByteArray("[]") << true << true << none;
        // When no element survives, the field is still present with an empty list, which is not
        // the same as a missing key.
        QTest::newRow("all elements fail") << QByteArray(R"([{},{"name":"x"},null,"s",1,[]])") << true << true << none;
        // A failing element is skipped whole: records nested in it never surface.
        QTest::newRow("skipped element with nested records")
            << QByteArray(R"([{"id":"a"},{"name":7,"id":"b","more":[{"id":"z"}]},{"id":"c"}])") << true << true
            << QStringList{"a", "c"};
        // An element is kept or dropped as a whole: a name of the wrong kind costs it its place
        // even though its id is good.
        QTest::newRow("element whose inner field has the wrong kind")
            << QByteArray(R"([{"id":"a","name":["x"]},{"id":"b"}])") << true << true << QStringList{"b"};
        QTest::newRow("key missing") << QByteArray() << true << false << none;
        QTest::newRow("null") << QByteArray("null") << true << false << none;
        // Tolerance covers the elements, not the container. A value that is neither null nor an
        // array fails the whole record, unlike the integer and string wrappers, which only give
        // "?".
        QTest::newRow("object fails the record") << QByteArray(R"({"id":"a"})") << false << false << none;
        QTest::newRow("string fails the record") << QByteArray(R"("[]")") << false << false << none;
        QTest::newRow("number fails the record") << QByteArray("0") << false << false << none;
        QTest::newRow("boolean fails the record") << QByteArray("false") << false << false << none;
    }

    void lossyArray()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, recordDecodes);
        QFETCH(bool, present);
        QFETCH(QStringList, ids);

        const std::optional<ArrayProbe> probe = decodeProbe<ArrayProbe>(json);
        QCOMPARE(probe.has_value(), recordDecodes);
        // With recordDecodes confirmed, a missing probe is the expected end of the row, and
        // nothing is left to inspect.
        if (!probe)
            return;
        QCOMPARE(probe->value.has_value(), present);
        if (!present)
            return;
        QStringList actual;
        for (const ProbeItem& item : probe->value->elements)
            actual << item.id;
        QCOMPARE(actual, ids);
    }

    // Elements are counted without regard to their kind or shape, so no element can fail here. The
    // value itself must still be an array or null.
    void ignoredElements_data()
    {
        QTest::addColumn<QByteArray>("json"); // empty: key missing
        QTest::addColumn<bool>("recordDecodes");
        QTest::addColumn<int>("count"); // -1: field empty

        QTest::newRow("number, null, object, string") << QByteArray(R"([1, null, {"a":[]}, "s"])") << true << 4;
        QTest::newRow("objects of any shape") << QByteArray(R"([{}, {"id":5}, {"x":{"y":[true]}}])") << true << 3;
        // Only the outer level counts: the elements are [[]] and [1,2,3], which makes 2, however
        // much they contain.
        QTest::newRow("nested arrays count once") << QByteArray("[[[]],[1,2,3]]") << true << 2;
        QTest::newRow("empty") << QByteArray("[]") << true << 0;
        QTest::newRow("key missing") << QByteArray() << true << -1;
        QTest::newRow("null") << QByteArray("null") << true << -1;
        QTest::newRow("object fails the record") << QByteArray("{}") << false << -1;
    }

    void ignoredElements()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, recordDecodes);
        QFETCH(int, count);

        const std::optional<IgnoredProbe> probe = decodeProbe<IgnoredProbe>(json);
        QCOMPARE(probe.has_value(), recordDecodes);
        if (!probe)
            return;
        // An empty field becomes -1 so that it cannot be mistaken for an empty array, whose count
        // is 0.
        QCOMPARE(probe->value ? int(probe->value->elements.size()) : -1, count);
    }

    // A long list of tiny elements keeps only the first maxElements that
    // decode; elements that fail do not count.
    void longListsAreBounded()
    {
        const qsizetype limit = BWLossyArray<ProbeItem>::maxElements;
        // The list opens with an element that fails for lack of an id. If it used up a place, only
        // limit - 1 elements would be kept.
        QByteArray json = "[{\"name\":\"no id\"}";
        // The 500 extra elements make sure that the limit ends the list, and not the end of the
        // input.
        for (qsizetype i = 0; i < limit + 500; ++i)
            json += ",{\"id\":\"" + QByteArray::number(i) + "\"}";
        json += "]";
        const std::optional<ArrayProbe> probe = decodeProbe<ArrayProbe>(json);
        QVERIFY(probe && probe->value);
        QCOMPARE(probe->value->elements.size(), limit);
        QCOMPARE(probe->value->elements.first().id, QStringLiteral("0"));
        // The ids count up from 0, so the last of the first `limit` good elements has the id limit
        // - 1.
        QCOMPARE(probe->value->elements.last().id, QString::number(limit - 1));
    }

    void equalityAndHashing()
    {
        QCOMPARE(BWLossyInt{}, BWLossyInt{});
        QCOMPARE(BWLossyInt{42}, BWLossyInt{42});
        // A present zero and an empty field are different values, so equality must not fall back
        // on a default of 0.
        QVERIFY(BWLossyInt{0} != BWLossyInt{});
        // Equal values must hash alike under the same seed, or a QSet could keep both of them.
        QCOMPARE(qHash(BWLossyInt{42}, 7), qHash(BWLossyInt{42}, 7));

        QCOMPARE(BWLossyString{}, BWLossyString{});
        // A null QString is still a present value here and must not compare equal to an empty
        // field.
        QVERIFY(BWLossyString{QString()} != BWLossyString{});
        QCOMPARE(qHash(BWLossyString{QStringLiteral("a")}, 7), qHash(BWLossyString{QStringLiteral("a")}, 7));

        QCOMPARE(BWIgnored{}, BWIgnored{});
        // There is nothing in the value to mix in, so the hash is the seed itself, unchanged.
        QCOMPARE(qHash(BWIgnored{}, 7), size_t(7));

        // Each of the two distinct values is given twice; the set keeps one of each only if
        // equality and hash agree.
        QSet<BWLossyInt> set{BWLossyInt{1}, BWLossyInt{1}, BWLossyInt{}, BWLossyInt{}};
        QCOMPARE(set.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLossyWrappers)
#include "tst_lossy_wrappers.moc"
