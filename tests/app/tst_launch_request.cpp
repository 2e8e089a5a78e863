/*
 * Tests a launch request on both sides of the socket: built from arguments and environment,
 * encoded as one line, and decoded again. A request holds an optional link, a token and possibly a
 * dock action; with neither link nor action it is a reopen. Building is lenient, as an argument
 * that is refused is passed over and the launch still counts, while decoding is strict and gives
 * nothing for a malformed line.
 */
#include "Brindlewick/app/LaunchRequest.h"

#include <QTest>

class TestLaunchRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first entry is the program's name, as in argv. An empty link column means the argument
    // was refused and the request fell back to a reopen.
    void fromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("link"); // empty: a reopen
        QTest::newRow("plain launch") << QStringList{"brindlewick"} << ""
                                      << "";
        QTest::newRow("deep link") << QStringList{"brindlewick", "brindlewick://capture/new?mode=voice"} << ""
                                   << "brindlewick://capture/new?mode=voice";
        QTest::newRow("link kept as written") << QStringList{"brindlewick", "brindlewick://Nav/%7eAda?x=%41"} << ""
                                              << "brindlewick://Nav/%7eAda?x=%41";
        // Refused here and not only when decoding: on the line the space would split the link in
        // two.
        QTest::newRow("link with a space is refused") << QStringList{"brindlewick", "brindlewick://nav/a b"} << ""
                                                      << "";
        QTest::newRow("other schemes are not followed") << QStringList{"brindlewick", "https://evil.example/"} << ""
                                                        << "";
        QTest::newRow("file path is not a URL") << QStringList{"brindlewick", "/etc/passwd"} << ""
                                                << "";
        // U+202E reverses the direction of the text after it, so the link would be displayed
        // differently from what it is.
        QTest::newRow("link with a direction override is refused")
            << QStringList{"brindlewick", QStringLiteral("brindlewick://nav/a\u202Eb")} << ""
            << "";
        QTest::newRow("link with a zero-width space is refused")
            << QStringList{"brindlewick", QStringLiteral("brindlewick://nav/a\u200Bb")} << ""
            << "";
        // The prefix has 18 characters (sizeof gives 19 with the closing null), and the 'a's fill
        // the rest, so the link is exactly MaxLinkLength long. The limit itself is allowed; the
        // row below adds one character and is refused.
        const QString longest = QStringLiteral("brindlewick://nav/")
            + QString(LaunchRequest::MaxLinkLength - qsizetype(sizeof "brindlewick://nav/" - 1), QLatin1Char('a'));
        QTest::newRow("link at the length limit") << QStringList{"brindlewick", longest} << "" << longest;
        QTest::newRow("link past the length limit is refused")
            << QStringList{"brindlewick", longest + QLatin1Char('a')} << ""
            << "";
        QTest::newRow("token travels") << QStringList{"brindlewick"} << "abc_123"
                                       << "";
        QTest::newRow("token with a space is dropped") << QStringList{"brindlewick"} << "a b"
                                                       << "";
    }
    void fromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, token);
        QFETCH(QString, link);
        QProcessEnvironment environment;
        // An empty column leaves the variable unset rather than set to an empty string.
        if (!token.isEmpty())
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
        const LaunchRequest request = LaunchRequest::fromArguments(arguments, environment);
        // Checked before the value is read, so a refused link must leave the optional empty and
        // not hold an empty string.
        QCOMPARE(request.link.has_value(), !link.isEmpty());
        if (request.link)
            QCOMPARE(*request.link, link);
        // A token with a space is dropped whole, not cut at the space: "a b" gives an empty token,
        // not "a".
        QCOMPARE(request.activationToken, token.contains(QLatin1Char(' ')) ? QString() : token);
    }

    // These requests are built by hand and skip fromArguments, so only encode and decode are under
    // test.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("token");
        QTest::newRow("reopen") << ""
                                << "";
        QTest::newRow("reopen with token") << ""
                                           << "startup-42_TIME1";
        QTest::newRow("link") << "brindlewick://open/inbox"
                              << "";
        // Mixed case in Auth, %7b and %7D shows that the link is carried as text; normalising it
        // anywhere on the way would make the comparison fail.
        QTest::newRow("link with case and percent-encoding") << "brindlewick://Auth/Callback?code=a%20b&state=%7b%7D"
                                                             << "tok";
        // Letters beyond ASCII are allowed in a link here and come back unchanged from the encoded
        // bytes.
        QTest::newRow("link beyond ASCII") << QString::fromUtf8("brindlewick://nav/r\u00e9sum\u00e9") << "tok";
        // Whatever a launch takes fits the running instance's line.
        QTest::newRow("longest link with the longest token")
            << QStringLiteral("brindlewick://nav/")
                   + QString(LaunchRequest::MaxLinkLength - qsizetype(sizeof "brindlewick://nav/" - 1), QLatin1Char('a'))
            << QString(LaunchRequest::MaxTokenLength, QLatin1Char('t'));
    }
    void roundTrip()
    {
        QFETCH(QString, link);
        QFETCH(QString, token);
        LaunchRequest request;
        // A reopen has no link at all. Storing an empty string would make a different request from
        // the one decode returns.
        if (!link.isEmpty())
            request.link = link;
        request.activationToken = token;
        const std::optional<LaunchRequest> decoded = LaunchRequest::decode(request.encode());
        QVERIFY(decoded);
        QCOMPARE(*decoded, request);
    }

    // Each line breaks one rule of the format: a known first word, the right number of words after
    // it, clean UTF-8 without control characters, a length limit and a closing newline.
    void refusesAnythingElse_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no newline") << QByteArray("reopen");
        QTest::newRow("unknown word") << QByteArray("quit\n");
        QTest::newRow("other scheme") << QByteArray("open https://evil.example/\n");
        QTest::newRow("file url") << QByteArray("open file:///etc/passwd\n");
        // The word open needs a link after it, whereas reopen may stand alone.
        QTest::newRow("open without url") << QByteArray("open\n");
        QTest::newRow("control character in link") << QByteArray("open brindlewick://nav/a\x7f\n");
        // Only one word, the token, may follow reopen.
        QTest::newRow("extra words") << QByteArray("reopen a b\n");
        QTest::newRow("control character in token") << QByteArray("reopen a\tb\n");
        QTest::newRow("too long") << QByteArray("open brindlewick://open/" + QByteArray(5000, 'a') + "\n");
        // The length is given because the data starts with a null byte, where a plain string would
        // end.
        QTest::newRow("binary") << QByteArray("\x00\xff\n", 3);
        // The literal is split before the b, which is a hex digit and would otherwise be read as
        // part of the \xfe escape.
        QTest::newRow("link that is not UTF-8") << QByteArray("open brindlewick://nav/a\xff\xfe" "b\n");
        // \xc3 opens a two-byte sequence, but the newline follows where the second byte belongs.
        QTest::newRow("token that is not UTF-8") << QByteArray("reopen t\xc3\n");
        QTest::newRow("dock without action") << QByteArray("dock\n");
        QTest::newRow("unknown dock action") << QByteArray("dock quit\n");
        // The dashes belong to the command line only; on the socket the action is the bare word.
        QTest::newRow("dock action as option") << QByteArray("dock --new-task\n");
        QTest::newRow("dock action with extra words") << QByteArray("dock new-task a b\n");
        QTest::newRow("dock action upper case") << QByteArray("dock NEW-TASK\n");
    }
    void dockActionFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("line"); // as it travels over the socket
        QTest::newRow("quick capture") << QStringList{"brindlewick", "--quick-capture"}
                                       << QByteArray("dock quick-capture\n");
        QTest::newRow("new task") << QStringList{"brindlewick", "--new-task"} << QByteArray("dock new-task\n");
        QTest::newRow("open inbox") << QStringList{"brindlewick", "--open-inbox"} << QByteArray("dock open-inbox\n");
        // Without its dashes new-task is an argument like any other and is passed over, which
        // leaves a reopen.
        QTest::newRow("without dashes is no option")
            << QStringList{"brindlewick", "new-task"} << QByteArray("reopen\n");
        QTest::newRow("unknown option") << QStringList{"brindlewick", "--quit"} << QByteArray("reopen\n");
        // The option must match as a whole, so "=now" makes it unknown instead of being cut off.
        QTest::newRow("option with a value") << QStringList{"brindlewick", "--new-task=now"} << QByteArray("reopen\n");
        QTest::newRow("first of a link and an action wins")
            << QStringList{"brindlewick", "brindlewick://open/tasks", "--open-inbox"}
            << QByteArray("open brindlewick://open/tasks\n");
        QTest::newRow("first of an action and a link wins")
            << QStringList{"brindlewick", "--open-inbox", "brindlewick://open/tasks"}
            << QByteArray("dock open-inbox\n");
        // The search starts after the first entry: the list holds nothing but the program's name,
        // so no action is found.
        QTest::newRow("the program's own name is no option") << QStringList{"--new-task"} << QByteArray("reopen\n");
    }
    // Compares with the literal line in both directions. roundTrip would still pass if encode and
    // decode changed their wording together; this test would not. The environment is empty, so no
    // token appears on the line.
    void dockActionFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, line);
        const LaunchRequest request = LaunchRequest::fromArguments(arguments, QProcessEnvironment());
        QCOMPARE(request.encode(), line);
        const std::optional<LaunchRequest> decoded = LaunchRequest::decode(line);
        QVERIFY(decoded);
        QCOMPARE(*decoded, request);
    }

    // Decoding reports a bad line by an empty optional, so a caller can tell it from a plain
    // reopen, which is a valid request.
    void refusesAnythingElse()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!LaunchRequest::decode(line));
    }
};

// Starts only a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestLaunchRequest)
#include "tst_launch_request.moc"
