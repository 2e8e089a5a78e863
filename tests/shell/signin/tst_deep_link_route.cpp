#include "Brindlewick/shell/signin/DeepLinkRoute.h"

#include <QTest>

namespace {

// Prints the kind, then only the fields that belong to it, with a placeholder for an absent field.
// "main -" therefore means that no path was set, which differs from a path of "/". For auth routes
// a missing path shows as "?" and a missing provider as "-", so the two cannot be confused.
QString describe(const std::optional<DeepLinkRoute>& route)
{
    if (!route)
        return QStringLiteral("none");
    switch (route->kind) {
    case DeepLinkRoute::Kind::Main:
        return QStringLiteral("main ") + route->path.value_or(QStringLiteral("-"));
    case DeepLinkRoute::Kind::Capture:
        return QStringLiteral("capture ") + route->mode.value_or(QStringLiteral("-"));
    case DeepLinkRoute::Kind::AuthCallback:
        return QStringLiteral("auth ") + route->path.value_or(QStringLiteral("?")) + QLatin1Char(' ')
            + route->provider.value_or(QStringLiteral("-"));
    }
    // Reached only if kind holds none of the three values; the empty text then matches no row and
    // the test fails.
    return QString();
}

} // namespace

class TestDeepLinkRoute : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linksAreParsed_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("route");
        QTest::newRow("root") << "brindlewick://"
                              << "main -";
        // A query or fragment is enough to give the root a path: "/" is put in front of "?x=1#f".
        // The bare root above has no path.
        QTest::newRow("root with query") << "brindlewick://?x=1#f"
                                         << "main /?x=1#f";
        QTest::newRow("scheme in any case") << "BrindleWick://inbox"
                                            << "main /inbox";
        QTest::newRow("other scheme") << "https://inbox"
                                      << "none";
        QTest::newRow("no scheme") << "inbox"
                                   << "none";
        QTest::newRow("tasks") << "brindlewick://tasks"
                               << "main /tasks";
        // Only the first segment is folded to lower case. Later segments and the query may carry
        // case-sensitive identifiers, so "Item/AbC?q=Z" must come through unchanged.
        QTest::newRow("head lower-cased, rest kept") << "brindlewick://Inbox/Item/AbC?q=Z"
                                                     << "main /inbox/Item/AbC?q=Z";
        // Unlike the bare root, "open" or "main" on its own drops the query and leaves the path
        // unset. As soon as another segment follows, "open" is an ordinary path segment.
        QTest::newRow("open alone ignores query") << "brindlewick://open?x=1"
                                                  << "main -";
        QTest::newRow("MAIN alone") << "brindlewick://MAIN"
                                    << "main -";
        QTest::newRow("open with more is a path") << "brindlewick://open/tasks"
                                                  << "main /open/tasks";
        QTest::newRow("capture with mode") << "brindlewick://capture/new?mode=voice"
                                           << "capture voice";
        QTest::newRow("mode in capitals") << "brindlewick://Capture/new?mode=NOTE"
                                          << "capture note";
        // An unknown mode does not reject the link; the route is still Capture, just without a
        // mode.
        QTest::newRow("unknown mode") << "brindlewick://capture/new?mode=video"
                                      << "capture -";
        QTest::newRow("no mode") << "brindlewick://capture"
                                 << "capture -";
        // The first mode, "x", is unknown, and the search does not go on to the second one.
        QTest::newRow("only the first mode counts") << "brindlewick://capture?mode=x&mode=file"
                                                    << "capture -";
        // The "nav" head is dropped and what follows becomes the path, with its query attached.
        QTest::newRow("nav") << "brindlewick://nav/tasks/42?a=1"
                             << "main /tasks/42?a=1";
        // Dot segments are removed, not resolved: a/../b/./c gives /a/b/c, where normal URL
        // resolution would give /b/c.
        QTest::newRow("nav drops dots") << "brindlewick://nav/a/../b/./c"
                                        << "main /a/b/c";
        // Dots are recognised after decoding, so %2E%2E is dropped just like "..". The dropped
        // last segment leaves no trailing slash.
        QTest::newRow("nav drops escaped dots") << "brindlewick://nav/a/%2E%2E/b/%2e"
                                                << "main /a/b";
        // One unacceptable character rejects the whole link, not just its segment. The rows below
        // hold to the same rule.
        QTest::newRow("escaped space") << "brindlewick://nav/a%20b"
                                       << "none";
        QTest::newRow("escaped line break") << "brindlewick://tasks/a%0Ab"
                                            << "none";
        QTest::newRow("escaped tab") << "brindlewick://tasks/a%09b"
                                     << "none";
        // Decoded later, %2F would split one segment into two, so the link is refused instead of
        // being passed on.
        QTest::newRow("escaped slash") << "brindlewick://nav/a%2Fb"
                                       << "none";
        QTest::newRow("escaped backslash") << "brindlewick://nav/a%5Cb"
                                           << "none";
        QTest::newRow("escaped control") << "brindlewick://nav/a%7Fb"
                                         << "none";
        // Format characters hide or reorder what the user reads.
        QTest::newRow("escaped right-to-left override") << "brindlewick://nav/a%E2%80%AEb"
                                                        << "none";
        QTest::newRow("escaped zero-width space") << "brindlewick://nav/a%E2%80%8Bb"
                                                  << "none";
        QTest::newRow("escaped byte order mark") << "brindlewick://nav/a%EF%BB%BFb"
                                                 << "none";
        // QStringLiteral puts the character itself into the link, so this row covers the unescaped
        // form of the override tested above.
        QTest::newRow("raw right-to-left override") << QStringLiteral("brindlewick://nav/a\u202Eb")
                                                    << "none";
        QTest::newRow("raw zero-width space") << QStringLiteral("brindlewick://nav/a\u200Bb")
                                              << "none";
        QTest::newRow("malformed escape") << "brindlewick://nav/a%zz"
                                          << "none";
        // The byte FF does not occur in valid UTF-8, so this escape is well formed but cannot be
        // decoded to text.
        QTest::newRow("escape that is not UTF-8") << "brindlewick://nav/a%FF"
                                                  << "none";
        QTest::newRow("raw space") << "brindlewick://nav/a b"
                                   << "none";
        // %C3%A9 decodes to an acceptable letter, yet the path keeps the escaped spelling from the
        // link.
        QTest::newRow("escaped non-ASCII stays escaped") << "brindlewick://nav/caf%C3%A9"
                                                         << "main /caf%C3%A9";
        QTest::newRow("punycode-looking head is not normalised") << "brindlewick://XN--Tasks"
                                                                 << "main /xn--tasks";
        QTest::newRow("auth alone") << "brindlewick://auth"
                                    << "main -";
        // With "callback" as the last segment the path is "/" plus the query or fragment, and no
        // provider is named.
        QTest::newRow("auth callback") << "brindlewick://auth/callback?code=abc&state=s"
                                       << "auth /?code=abc&state=s -";
        QTest::newRow("auth CALLBACK") << "brindlewick://AUTH/CALLBACK#access_token=t"
                                       << "auth /#access_token=t -";
        // Any other second segment is taken as a provider. It is lower-cased both in the settings
        // path and in the provider field.
        QTest::newRow("auth provider") << "brindlewick://auth/Slack?status=error"
                                       << "auth /settings/integrations/slack?status=error slack";
        // "callback" is special only when nothing follows it. Here it is read as a provider name,
        // and the extra "x" is dropped.
        QTest::newRow("auth callback with more") << "brindlewick://auth/callback/x"
                                                 << "auth /settings/integrations/callback callback";
        // The path keeps its capitals after the head, while the provider is lower-cased: "Zoom"
        // stays in the path but is reported as "zoom".
        QTest::newRow("settings callback") << "brindlewick://settings/Integrations/Zoom?status=success"
                                           << "auth /settings/Integrations/Zoom?status=success zoom";
        // The presence of status decides, not its value. The next row has only x=1 and is
        // therefore an ordinary page.
        QTest::newRow("settings status without value") << "brindlewick://settings/integrations/zoom?status"
                                                       << "auth /settings/integrations/zoom?status zoom";
        QTest::newRow("settings without status opens the page") << "brindlewick://settings/integrations/zoom?x=1"
                                                                << "main /settings/integrations/zoom?x=1";
        QTest::newRow("settings page") << "brindlewick://settings/account"
                                       << "main /settings/account";
    }
    void linksAreParsed()
    {
        QFETCH(QString, link);
        QFETCH(QString, route);
        QCOMPARE(describe(DeepLinkRoute::parse(link)), route);
    }

    // The label keeps just the first segment, in lower case, so that codes and identifiers further
    // along the link stay out of the logs.
    void logLabelIsTheFirstSegmentOnly_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("label");
        QTest::newRow("root") << "brindlewick://"
                              << "(root)";
        QTest::newRow("head") << "brindlewick://AUTH/callback?code=secret"
                              << "auth";
        // A rejected link gets the same label as an empty one, even though its head "nav" is
        // readable.
        QTest::newRow("rejected") << "brindlewick://nav/a%20b"
                                  << "(root)";
        QTest::newRow("unformable") << "brindle wick"
                                    << "(root)";
        QTest::newRow("dots skipped") << "brindlewick://./Tasks"
                                      << "tasks";
    }
    void logLabelIsTheFirstSegmentOnly()
    {
        QFETCH(QString, link);
        QFETCH(QString, label);
        QCOMPARE(DeepLinkRoute::logLabel(link), label);
    }
};

// The .moc include after this is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDeepLinkRoute)
#include "tst_deep_link_route.moc"
