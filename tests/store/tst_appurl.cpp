/*
 * Checks how the web app's address is chosen and how the API address is derived from it. An
 * override stored in the user defaults wins if it is https, or http to this machine, and anything
 * else falls back to the built-in origin. The tests write the override, read it through
 * sharedAppURL() and remove it again, since the defaults are shared between them.
 */
#include "Brindlewick/store/AppURL.h"
#include "Brindlewick/store/BWSettingsKeys.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QTest>

class TestAppURL : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    void builtInIsHttpsOrigin()
    {
        const QUrl url = builtInAppURL();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(!url.host().isEmpty());
        // Other code may append a path such as "/inbox" to this address, which works only while it
        // has none of its own.
        QVERIFY(url.path().isEmpty());
    }

    void override_data()
    {
        QTest::addColumn<QVariant>("override"); // invalid = no override
        QTest::addColumn<QString>("expected"); // empty = the built-in origin
        QTest::newRow("none") << QVariant() << QString();
        QTest::newRow("empty") << QVariant(QString()) << QString();
        QTest::newRow("not a url") << QVariant(QStringLiteral("http://exa mple.com")) << QString();
        // QUrl takes "localhost" for the scheme and "8080" for the path, so there is neither a web
        // scheme nor a host.
        QTest::newRow("host and port without //") << QVariant(QStringLiteral("localhost:8080")) << QString();
        // An accepted override is not cut down to its origin: port, path, query and fragment all
        // survive.
        QTest::newRow("https kept whole") << QVariant(QStringLiteral("https://staging.example.com:8443/app?x=1#top"))
                                          << QStringLiteral("https://staging.example.com:8443/app?x=1#top");
        QTest::newRow("http on loopback") << QVariant(QStringLiteral("http://127.0.0.1:8787/path?q=1#f"))
                                          << QStringLiteral("http://127.0.0.1:8787/path?q=1#f");
        QTest::newRow("http on localhost")
            << QVariant(QStringLiteral("http://localhost:3000")) << QStringLiteral("http://localhost:3000");
        QTest::newRow("http on ::1") << QVariant(QStringLiteral("http://[::1]:3000"))
                                     << QStringLiteral("http://[::1]:3000");
        // Bearer tokens must not travel in the clear to another machine.
        QTest::newRow("http remote") << QVariant(QStringLiteral("http://example.com")) << QString();
        // The host has to match as a whole. A test for the prefix "localhost" would let this
        // remote host through.
        QTest::newRow("http look-alike") << QVariant(QStringLiteral("http://localhost.example.com")) << QString();
        QTest::newRow("other scheme") << QVariant(QStringLiteral("ftp://example.com")) << QString();
        QTest::newRow("no host") << QVariant(QStringLiteral("file:///tmp/x")) << QString();
        QTest::newRow("surrounding blanks not trimmed")
            << QVariant(QStringLiteral(" https://example.com")) << QString();
    }

    // The word override is special to C++ only after a member function's declarator, so it can
    // serve as a name here. An invalid variant stands for no stored value and removes the key.
    void override()
    {
        QFETCH(QVariant, override);
        QFETCH(QString, expected);
        auto& defaults = platform::UserDefaults::standard();
        if (override.isValid())
            defaults.setValue(BWSettingsKey::appURL, override);
        else
            defaults.remove(BWSettingsKey::appURL);
        const QUrl url = sharedAppURL();
        // Removed before the comparison, because a failed QCOMPARE returns and would leave the
        // value for the next test.
        defaults.remove(BWSettingsKey::appURL);
        QCOMPARE(url.toString(), expected.isEmpty() ? builtInAppURL().toString() : expected);
    }

    void apiBase_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("api");
        QTest::newRow("origin") << "https://app.example.com"
                                << "https://app.example.com/api";
        // Only scheme, user info, host and port carry over; "/some/path?x=1#frag" is replaced by
        // "/api".
        QTest::newRow("path query fragment dropped") << "http://127.0.0.1:8787/some/path?x=1#frag"
                                                     << "http://127.0.0.1:8787/api";
        QTest::newRow("user info kept") << "https://me@app.example.com:444/"
                                        << "https://me@app.example.com:444/api";
    }

    void apiBase()
    {
        QFETCH(QString, app);
        QFETCH(QString, api);
        QCOMPARE(apiBaseURL(QUrl(app)).toString(), api);
    }

    // The second write must show in the very next call, so the address is not cached. A base
    // derived earlier is a value of its own and still names the first host.
    void overrideIsReadOnEveryCall()
    {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setValue(BWSettingsKey::appURL, QStringLiteral("https://one.example.com"));
        const QUrl base = apiBaseURL(sharedAppURL());
        defaults.setValue(BWSettingsKey::appURL, QStringLiteral("https://two.example.com"));
        QCOMPARE(sharedAppURL().host(), QStringLiteral("two.example.com"));
        QCOMPARE(base.host(), QStringLiteral("one.example.com"));
        defaults.remove(BWSettingsKey::appURL);
    }
};

QTEST_GUILESS_MAIN(TestAppURL)
#include "tst_appurl.moc"
