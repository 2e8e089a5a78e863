#pragma once

#include <QByteArray>
#include <QTest>

// JSON values that a strict reader must refuse or take, as a QTest table of
// (fragment, valid). Each reader's test embeds the fragment as the value of
// a key it does not know, so only the syntax decides.
inline void addJsonConformanceRows()
{
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<bool>("valid");
    const auto row = [](const char* name, const QByteArray& fragment, bool valid) {
        QTest::newRow(name) << fragment << valid;
    };
    row("string", R"("text")", true);
    row("escapes", R"("a\"\\\/\b\f\n\r\t\u00e9")", true);
    row("surrogate pair", R"("\ud83d\ude00")", true);
    row("numbers", "[0,-0,1.5,-2e10,3E+2,4e-400,9223372036854775807]", true);
    row("nested", R"({"a":[null,true,false,{}]})", true);
    row("raw tab in a string", "\"a\tb\"", false);
    row("raw line break in a string", "\"a\nb\"", false);
    row("number ending in a point", "1.", false);
    row("number starting with a point", ".5", false);
    row("leading zero", "01", false);
    row("plus sign", "+1", false);
    row("bad escape", R"("\x41")", false);
    row("short unicode escape", R"("\u12")", false);
    row("lone surrogate", R"("\ud800")", false);
    row("invalid UTF-8", "\"\xc3\x28\"", false);
    row("trailing comma", "[1,]", false);
    row("single quotes", "'a'", false);
    row("number too large for a double", "1e400", false);
}
