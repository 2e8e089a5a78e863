/*
 * Checks how the app's own address is chosen, how paths resolve against it and which URLs count as
 * belonging to the app. The BWAppURL setting is shared state: tests write it through setOverride,
 * and cleanup removes it again. Each test that needs an override therefore sets it for itself, and
 * the order of the tests does not matter.
 */
#include "Brindlewick/shell/web/AppLocation.h"
#include "Brindlewick/store/AppURL.h"
#include "platform/InfoDictionary.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QTest>

class TestAppLocation : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

    // A null value removes the setting, while an empty but non-null one would be stored.
    static void setOverride(const QString& value)
    {
        if (value.isNull())
            platform::UserDefaults::standard().remove(QStringLiteral("BWAppURL"));
        else
            platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), value);
    }

private Q_SLOTS:
    // Qt Test runs this after every test function and, for table tests, after every row, even when
    // a check fails. The override and the replaced dictionary never reach the next case.
    void cleanup()
    {
        setOverride(QString());
        platform::InfoDictionary::resetForTesting();
    }

    void withoutOverrideTheBuiltInOriginServes()
    {
        // The expectation is derived from the built-in address, so the test keeps holding if that
        // address changes.
        const QString builtIn = originOf(builtInAppURL());
        QCOMPARE(allowedHosts(), QStringList{builtIn});
        QCOMPARE(urlForPath(QStringLiteral("/")), QUrl(builtIn + QStringLiteral("/")));
    }

    void developmentServerJoinsTheBuiltInOrigin()
    {
        setOverride(QStringLiteral("http://127.0.0.1:8787"));
        // The built-in origin stays in the list, ahead of the override. The extra parentheses keep
        // the macro from splitting the braced list at its comma.
        QCOMPARE(allowedHosts(), (QStringList{originOf(builtInAppURL()), QStringLiteral("http://127.0.0.1:8787")}));
        QCOMPARE(urlForPath(QStringLiteral("/tasks")), QUrl(QStringLiteral("http://127.0.0.1:8787/tasks")));
    }

    void resolvesPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root") << "/"
                              << "http://127.0.0.1:8787/";
        QTest::newRow("path and query") << "/settings/integrations/google?status=ok"
                                        << "http://127.0.0.1:8787/settings/integrations/google?status=ok";
        QTest::newRow("relative") << "inbox"
                                  << "http://127.0.0.1:8787/inbox";
        QTest::newRow("absolute URL wins") << "https://example.com/x"
                                           << "https://example.com/x";
        // Two leading slashes name a host, so only the scheme is taken from the app URL.
        QTest::newRow("network path") << "//evil.example/x"
                                      << "http://evil.example/x";
        // The bracket is never closed, so the text is no valid URL. The app URL comes back as it
        // is, without a trailing slash.
        QTest::newRow("unparsable gives the app URL") << "http://[::1"
                                                      << "http://127.0.0.1:8787";
    }
    void resolvesPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Set inside the test function because cleanup clears it between rows.
        setOverride(QStringLiteral("http://127.0.0.1:8787"));
        QCOMPARE(::urlForPath(path), QUrl(expected));
    }

    void comparesWholeOrigins_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("expected");
        QTest::newRow("the app") << "http://127.0.0.1:8787/inbox" << true;
        QTest::newRow("upper-case host") << "HTTP://127.0.0.1:8787/" << true;
        // Another port of the same host is another program.
        QTest::newRow("another port") << "http://127.0.0.1:8788/" << false;
        QTest::newRow("another scheme") << "https://127.0.0.1:8787/" << false;
        // An override adds an origin and does not replace the built-in one, which is still
        // accepted.
        QTest::newRow("the production origin") << originOf(builtInAppURL()) + "/tasks" << true;
        QTest::newRow("production host, other port") << originOf(builtInAppURL()) + ":8443/" << false;
        // The host is compared whole; starting with the app's address is not enough.
        QTest::newRow("look-alike host") << "http://127.0.0.1.example.com:8787/" << false;
        QTest::newRow("no host") << "data:text/html,hi" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("own scheme") << "brindlewick://open/inbox" << false;
    }
    void comparesWholeOrigins()
    {
        QFETCH(QString, url);
        QFETCH(bool, expected);
        setOverride(QStringLiteral("http://127.0.0.1:8787"));
        QCOMPARE(::isAppHost(QUrl(url)), expected);
    }

    void anOverrideTheClientRefusesIsNotTrustedEither()
    {
        // Plain http to another machine would carry tokens in the clear.
        setOverride(QStringLiteral("http://example.com:8080"));
        // The refused override must have no effect in either place: the address falls back to the
        // built-in one, and isAppHost must not accept the refused host.
        QCOMPARE(appURL(), builtInAppURL());
        QVERIFY(!::isAppHost(QUrl(QStringLiteral("http://example.com:8080/"))));
    }

    void originsAreSerialisedAsPagesDo_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        // 443 is the default port for https and is left out, while 3000 is not the default for
        // http and must stay.
        QTest::newRow("default https port") << "https://app.example.com:443/x"
                                            << "https://app.example.com";
        QTest::newRow("explicit port") << "http://localhost:3000/x?y"
                                       << "http://localhost:3000";
        // The brackets have to stay, or the colon before the port would run into the address.
        QTest::newRow("ipv6") << "http://[::1]:3000/"
                              << "http://[::1]:3000";
        QTest::newRow("no origin for data") << "data:,x"
                                            << "";
    }
    void originsAreSerialisedAsPagesDo()
    {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        QCOMPARE(originOf(QUrl(url)), origin);
    }

    void versionComesFromTheInformationDictionary()
    {
        // Replaces the dictionary for this test only; cleanup resets it. With an empty dictionary
        // the version falls back to "0", not to an empty text.
        platform::InfoDictionary::setMainForTesting(
            {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.0.1")}});
        QCOMPARE(appVersion(), QStringLiteral("2.0.1"));
        platform::InfoDictionary::setMainForTesting({});
        QCOMPARE(appVersion(), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestAppLocation)
#include "tst_app_location.moc"
