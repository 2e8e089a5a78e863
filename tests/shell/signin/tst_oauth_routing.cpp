/*
 * Exercises the decisions around an OAuth sign-in: which provider a URL belongs to, what its state
 * says, which URL to open for it and how the returning link reads as an outcome. state() and
 * googleAuth() build the inputs, and describe() flattens a plan to text for comparison. The
 * planning tables rest on the same ideas as the smaller tables before them, so a broken provider
 * or state rule can show up in both. The app's address is stored once, before the first test, and
 * the tests share it.
 */
#include "Brindlewick/shell/signin/OAuthRouting.h"
#include "platform/UserDefaults.h"
#include "support/TestSandbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace OAuthRouting;

namespace {

// Serves both as the stored app address and as the base of the expected URLs, so the two cannot
// drift apart.
const QString kApp = QStringLiteral("http://127.0.0.1:8787");
// The query expected on a rewritten sign-in URL. It is compared as text, so the order of the
// parameters counts, and the colon and slashes stay unescaped because they are legal in a query.
const QString kDesktopQuery = QStringLiteral("?platform=macos&redirect_uri=brindlewick://auth/callback");

// base64url without padding, as the web app writes its state.
QString state(const QJsonObject& inner)
{
    // JSON inside JSON: the inner object is serialised first and stored as a string, so
    // {"platform":"web"} becomes {"data":"{\"platform\":\"web\"}"}. Decoding has to parse twice.
    const QJsonObject outer{
        {QStringLiteral("data"), QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact))}};
    // The URL-safe alphabet without "=" lets the text go into a query unescaped, as googleAuth()
    // does with it.
    return QString::fromLatin1(QJsonDocument(outer)
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The redirect is percent-encoded because it is a URL inside a query; otherwise a "&" of its own
// would start a new parameter of the outer URL.
QString googleAuth(const QString& redirect, const QString& stateText = QString())
{
    QString url = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth?client_id=c&redirect_uri=")
        + QString::fromLatin1(QUrl::toPercentEncoding(redirect));
    // Tests for null, not empty: the default argument leaves state out, while an empty but
    // non-null text would still add "&state=".
    if (!stateText.isNull())
        url += QStringLiteral("&state=") + stateText;
    return url;
}

// The URL comes out fully encoded and so contains no space, which leaves the one before the
// provider as a clear separator. A plan without a provider ends in "-".
QString describe(const std::optional<Plan>& plan)
{
    if (!plan)
        return QStringLiteral("none");
    return plan->url.toString(QUrl::FullyEncoded) + QLatin1Char(' ') + plan->provider.value_or(QStringLiteral("-"));
}

} // namespace

// m_sandbox is built with the test object, before initTestCase writes the setting, and lives until
// the object is destroyed after the last test.
class TestOAuthRouting : public QObject {
    Q_OBJECT
    TestSandbox m_sandbox;

private Q_SLOTS:
    // planForNavigation gets no app address as an argument, yet one of its rows expects a rewrite
    // to kApp, so the setting must be in place first.
    void initTestCase() { platform::UserDefaults::standard().setValue(QStringLiteral("BWAppURL"), kApp); }

    // An empty expected provider stands for no match, since the test replaces a missing result
    // with an empty string.
    void providersAreRecognisedByHostAndPath_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("provider");
        QTest::newRow("google") << "https://accounts.google.com/o/oauth2/v2/auth?x=1"
                                << "google";
        QTest::newRow("google signin path") << "https://accounts.google.com/signin/oauth/consent"
                                            << "google";
        QTest::newRow("plain http is not a provider") << "http://accounts.google.com/o/oauth2/v2/auth"
                                                      << "";
        // QUrl lower-cases the scheme and host by itself but leaves the path alone, so the path
        // comparison has to ignore case.
        QTest::newRow("capitals in scheme, host and path") << "HTTPS://Accounts.Google.COM/O/OAuth2/auth"
                                                           << "google";
        // This provider is matched by its exact host, in contrast to Slack below, where a
        // workspace subdomain is accepted.
        QTest::newRow("exact host refuses a subdomain") << "https://evil.accounts.google.com/o/oauth2/auth"
                                                        << "";
        QTest::newRow("apple") << "https://appleid.apple.com/auth/authorize?client_id=x"
                               << "apple";
        QTest::newRow("microsoft with tenant") << "https://login.microsoftonline.com/contoso/oauth2/v2.0/authorize"
                                               << "microsoft";
        // The segment must be complete: /contoso/oauth2/v2.0/authorize contains "/oauth2/", while
        // "/oauth2x" lacks the closing slash.
        QTest::newRow("microsoft needs /oauth2/") << "https://login.microsoftonline.com/oauth2x"
                                                  << "";
        QTest::newRow("slack path merely begins with /oauth") << "https://slack.com/oauthorize"
                                                              << "slack";
        QTest::newRow("slack workspace subdomain") << "https://acme.slack.com/openid/connect/authorize"
                                                   << "slack";
        // "notslack.com" ends in "slack.com", but a subdomain needs a dot before the domain.
        QTest::newRow("domain match is not a suffix match") << "https://notslack.com/oauth"
                                                            << "";
        QTest::newRow("host matches, path does not") << "https://slack.com/api/chat"
                                                     << "";
        QTest::newRow("zoom") << "https://eu01.zoom.us/oauth/authorize"
                              << "zoom";
        QTest::newRow("hubspot") << "https://app.hubspot.com/oauth/authorize"
                                 << "hubspot";
        QTest::newRow("salesforce") << "https://login.salesforce.com/services/oauth2/authorize"
                                    << "salesforce";
        QTest::newRow("fathom") << "https://fathom.video/external/v1/oauth2/authorize"
                                << "fathom";
        QTest::newRow("github") << "https://github.com/login/oauth/authorize"
                                << "github";
        QTest::newRow("notion") << "https://api.notion.com/v1/oauth/authorize"
                                << "notion";
        QTest::newRow("supabase project") << "https://abc.supabase.co/auth/v1/authorize"
                                          << "supabase";
        // A project name is required in front of this domain; the bare domain does not match even
        // with the right path.
        QTest::newRow("supabase bare domain") << "https://supabase.co/auth/v1/authorize"
                                              << "";
        QTest::newRow("unknown host") << "https://example.org/oauth/authorize"
                                      << "";
    }
    void providersAreRecognisedByHostAndPath()
    {
        QFETCH(QString, url);
        QFETCH(QString, provider);
        QCOMPARE(recognizeProvider(QUrl(url)).value_or(QString()), provider);
    }

    void queryValuesCompareNamesExactly()
    {
        // One URL holds the special cases: two names differing only in case, a name without "=",
        // an escaped value and a plus sign. Values are percent-decoded, but "+" stays a plus and
        // does not turn into a space.
        const QUrl url(QStringLiteral("https://x.test/?State=a&state&redirect_uri=brindlewick%3A%2F%2Fx&p=a+b"));
        QCOMPARE(queryValue(QStringLiteral("state"), url), std::nullopt); // present without a value
        QCOMPARE(queryValue(QStringLiteral("State"), url), QStringLiteral("a"));
        QCOMPARE(queryValue(QStringLiteral("redirect_uri"), url), QStringLiteral("brindlewick://x"));
        QCOMPARE(queryValue(QStringLiteral("p"), url), QStringLiteral("a+b"));
        QCOMPARE(queryValue(QStringLiteral("missing"), url), std::nullopt);
    }

    void stateIsDecoded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "platform|redirect" or "none"
        QTest::newRow("web with return") << state({{"platform", "web"}, {"redirectUri", "https://a/b"}})
                                         << "web|https://a/b";
        // Missing members do not make the state unreadable: the platform defaults to "web" and the
        // return address to empty.
        QTest::newRow("missing members") << state({}) << "web|";
        // Values of the wrong type count as missing; 3 and true are not converted to text.
        QTest::newRow("members of the wrong type") << state({{"platform", 3}, {"redirectUri", true}}) << "web|";
        QTest::newRow("desktop") << state({{"platform", "macos"}}) << "macos|";
        // The 13 bytes of JSON encode to 18 characters plus "==", so this row shows that padded
        // input is accepted as well as the unpadded form from state().
        QTest::newRow("padding kept") << QString::fromLatin1(QByteArray(R"({"data":"{}"})").toBase64()) << "web|";
        QTest::newRow("not base64") << "!!!"
                                    << "none";
        // Five characters leave one over after a group of four, and its 6 bits cannot make a byte.
        QTest::newRow("impossible length") << "abcde"
                                           << "none";
        QTest::newRow("data not a string") << QString::fromLatin1(QByteArray(R"({"data":{}})").toBase64()) << "none";
        // The inner text is valid JSON but an array, and only an object counts as a state.
        QTest::newRow("inner not an object")
            << QString::fromLatin1(QByteArray(R"({"data":"[1]"})").toBase64()) << "none";
        QTest::newRow("outer not an object") << QString::fromLatin1(QByteArray("[1]").toBase64()) << "none";
    }
    void stateIsDecoded()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto decoded = decodeState(text);
        QCOMPARE(decoded ? decoded->platform + QLatin1Char('|') + decoded->redirectUri : QStringLiteral("none"),
                 expected);
    }

    void pageRequestsArePlanned_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("plan");
        // The callback is the sign-in entry plus "/callback". Rewritten plans lead back to the
        // entry, so the expected URLs below lack that last segment.
        const QString appCallback = kApp + QStringLiteral("/api/auth/google/callback");
        // The relative address is first resolved against the app URL that is passed in.
        QTest::newRow("relative app sign-in is rewritten")
            << "/api/auth/google" << kApp + "/api/auth/google" + kDesktopQuery + " google";
        // The old query and the fragment are both replaced, and the path keeps its capitals. Only
        // the provider label is lower-cased.
        QTest::newRow("app sign-in with a foreign return is rewritten, path as written")
            << kApp + "/API/Auth/Apple?redirect_uri=https://a.test/b#frag"
            << kApp + "/API/Auth/Apple" + kDesktopQuery + " apple";
        // A desktop platform is enough to leave the URL alone, even with no return address.
        QTest::newRow("desktop platform without return stays")
            << kApp + "/api/auth/google?platform=macos" << kApp + "/api/auth/google?platform=macos google";
        QTest::newRow("already returns to the app, any case")
            << kApp + "/api/auth/google?redirect_uri=BrindleWick://auth/callback"
            << kApp + "/api/auth/google?redirect_uri=BrindleWick://auth/callback google";
        // The rewrite depends on the app's own origin, but the label is taken from the path, so it
        // is still "google".
        QTest::newRow("sign-in path on a foreign host is not ours") << "https://other.test/api/auth/google"
                                                                    << "https://other.test/api/auth/google google";
        // A state that cannot be decoded is treated like a web sign-in and so leads to the
        // rewrite.
        QTest::newRow("google authorization for the app's callback, unreadable state")
            << googleAuth(appCallback, "garbage") << kApp + "/api/auth/google" + kDesktopQuery + " google";
        QTest::newRow("google authorization, web state without return")
            << googleAuth(appCallback, state({{"platform", "web"}}))
            << kApp + "/api/auth/google" + kDesktopQuery + " google";
        // "ios" is not "web", so the request is taken as one that already started outside the web
        // app and stays as it is.
        QTest::newRow("google authorization, desktop state without return stays")
            << googleAuth(appCallback, state({{"platform", "ios"}}))
            << googleAuth(appCallback, state({{"platform", "ios"}})) + " google";
        // The platform is missing and so reads as "web", but the return address already uses the
        // app's scheme, which alone prevents the rewrite.
        QTest::newRow("google authorization, state returning to the app stays")
            << googleAuth(appCallback, state({{"redirectUri", "BRINDLEWICK://auth/callback"}}))
            << googleAuth(appCallback, state({{"redirectUri", "BRINDLEWICK://auth/callback"}})) + " google";
        QTest::newRow("google authorization returning elsewhere stays")
            << googleAuth("https://other.test/api/auth/google/callback")
            << googleAuth("https://other.test/api/auth/google/callback") + " google";
        QTest::newRow("any other https page, labelled by its api path") << "https://example.org/api/zoom/start"
                                                                        << "https://example.org/api/zoom/start zoom";
        QTest::newRow("any other page, no label") << "https://example.org/help"
                                                  << "https://example.org/help -";
        // Mail and file addresses get no plan at all, while an unknown https page still gets one
        // without a label.
        QTest::newRow("mailto") << "mailto:someone@example.org"
                                << "none";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "none";
    }
    void pageRequestsArePlanned()
    {
        QFETCH(QString, url);
        QFETCH(QString, plan);
        QCOMPARE(describe(planForAuthURL(QUrl(url), QUrl(kApp))), plan);
    }

    // Stricter than the page requests above: a navigation gets a plan only for a recognised
    // provider page, and "none" leaves it in the view.
    void navigationsArePlanned_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("plan");
        QTest::newRow("provider page opens unchanged") << "https://slack.com/oauth/v2/authorize?x=1"
                                                       << "https://slack.com/oauth/v2/authorize?x=1 slack";
        QTest::newRow("google for the app is rewritten")
            << googleAuth(kApp + "/api/auth/google/callback") << kApp + "/api/auth/google" + kDesktopQuery + " google";
        // For Supabase the return address decides. It must use the app's scheme, in any case; a
        // provider match alone is not enough, as the next row shows.
        QTest::newRow("supabase returning to the app")
            << "https://p.supabase.co/auth/v1/authorize?redirect_to=Brindlewick://auth/callback"
            << "https://p.supabase.co/auth/v1/authorize?redirect_to=Brindlewick://auth/callback supabase";
        QTest::newRow("supabase returning elsewhere stays in the view")
            << "https://p.supabase.co/auth/v1/authorize?redirect_to=https://a.test"
            << "none";
        QTest::newRow("not a provider") << "https://example.org/oauth/authorize"
                                        << "none";
        // The same URL is rewritten by planForAuthURL, so planning it here too would handle one
        // sign-in in two places.
        QTest::newRow("app sign-in entry is the page's business") << kApp + "/api/auth/google"
                                                                  << "none";
    }
    void navigationsArePlanned()
    {
        QFETCH(QString, url);
        QFETCH(QString, plan);
        QCOMPARE(describe(planForNavigation(QUrl(url))), plan);
    }

    // An explicit status is looked at first, then an error, then a code or token. An empty
    // expectation means that no outcome could be read.
    void callbackOutcomeIsRead_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("status");
        QTest::newRow("code") << "brindlewick://auth/callback?code=abc"
                              << "success";
        QTest::newRow("status in capitals") << "brindlewick://auth/callback?status=SUCCESS"
                                            << "success";
        QTest::newRow("unknown status falls back to code") << "brindlewick://x?status=maybe&code=1"
                                                           << "success";
        // The first status is unknown and the second is not tried. With no error or code to fall
        // back on, nothing is reported.
        QTest::newRow("only the first status counts") << "brindlewick://x?status=maybe&status=error"
                                                      << "";
        // Both parts carry a status, and the one in the query wins.
        QTest::newRow("query before fragment") << "brindlewick://x?status=cancelled#status=error"
                                               << "cancelled";
        QTest::newRow("token in fragment") << "brindlewick://x#access_token=t&type=bearer"
                                           << "success";
        // An empty value counts as absent, for error here and for code further down.
        QTest::newRow("empty error alone") << "brindlewick://x?error="
                                           << "";
        QTest::newRow("error beats code") << "brindlewick://x?code=1&error=denied"
                                          << "error";
        QTest::newRow("empty code") << "brindlewick://x?code="
                                    << "";
        // The fragment's status cannot be used, so the error in the query still decides.
        QTest::newRow("malformed fragment contributes nothing") << "brindlewick://x?error=denied#status=%zz"
                                                                << "error";
        QTest::newRow("nothing") << "brindlewick://auth/callback"
                                 << "";
    }
    void callbackOutcomeIsRead()
    {
        QFETCH(QString, url);
        QFETCH(QString, status);
        QCOMPARE(callbackStatus(QUrl(url)).value_or(QString()), status);
    }
};

QTEST_GUILESS_MAIN(TestOAuthRouting)
#include "tst_oauth_routing.moc"
