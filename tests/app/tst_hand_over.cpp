// The launcher's hand-over without Qt sends, for every launch it decides
// itself, the line the application's own request would be, or a line the
// running instance refuses (and then the application decides).
#include "Brindlewick/app/HandOver.h"
#include "Brindlewick/app/LaunchRequest.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The environment the hand-over sees. It is static because variable() takes nothing but a name and
// has no other way to reach the table. It outlives each row, so the tests clear it before filling
// it.
QHash<QByteArray, QByteArray>& variables()
{
    static QHash<QByteArray, QByteArray> all;
    return all;
}

// Looks a name up the way getenv does: null when unset, a pointer to an empty string when set but
// empty. The pointer leads into the table's own bytes, so it holds only until that entry is
// changed or the table is cleared.
const char* variable(const char* name)
{
    const auto found = variables().constFind(QByteArray(name));
    return found == variables().constEnd() ? nullptr : found->constData();
}

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every row gives the exact bytes of the line, newline included. The token, when there is one,
    // is the last word before the newline.
    void sendsWhatTheApplicationWouldSend_data()
    {
        QTest::addColumn<QByteArrayList>("arguments"); // after the program's name
        QTest::addColumn<QByteArray>("activationToken"); // XDG_ACTIVATION_TOKEN, "-" for unset
        QTest::addColumn<QByteArray>("startupId"); // DESKTOP_STARTUP_ID, "-" for unset
        QTest::addColumn<QByteArray>("line"); // empty: left to the application
        // A dash marks an unset variable, because an empty value is a case of its own in the
        // startup id row below.
        const QByteArray unset("-");
        QTest::newRow("plain launch") << QByteArrayList{} << unset << unset << QByteArray("reopen\n");
        QTest::newRow("the capture shortcut") << QByteArrayList{"brindlewick://capture/new"} << unset << unset
                                              << QByteArray("open brindlewick://capture/new\n");
        QTest::newRow("link kept as written")
            << QByteArrayList{"BrindleWick://Nav/%7eAda?x=%41"} << unset << unset
            << QByteArray("open BrindleWick://Nav/%7eAda?x=%41\n");
        QTest::newRow("launcher action") << QByteArrayList{"--new-task"} << unset << unset
                                         << QByteArray("dock new-task\n");
        // The first argument that counts decides: --open-inbox comes before the link, so the link
        // is not sent at all.
        QTest::newRow("first of an action and a link")
            << QByteArrayList{"--open-inbox", "brindlewick://open/tasks"} << unset << unset
            << QByteArray("dock open-inbox\n");
        // An unknown option, a foreign scheme and a file path do not end the search; the fourth
        // argument is still found and sent.
        QTest::newRow("other arguments passed over")
            << QByteArrayList{"--quit", "https://evil.example/", "/etc/passwd", "brindlewick://open/tasks"} << unset
            << unset << QByteArray("open brindlewick://open/tasks\n");
        // With both variables set, XDG_ACTIVATION_TOKEN wins and the startup id "other" is
        // ignored.
        QTest::newRow("activation token") << QByteArrayList{"brindlewick://capture/new"} << QByteArray("launch-7")
                                          << QByteArray("other") << QByteArray("open brindlewick://capture/new launch-7\n");
        // Set but empty counts as no token, so the startup id is used in its place.
        QTest::newRow("startup id when the token is empty")
            << QByteArrayList{} << QByteArray("") << QByteArray("id_TIME42") << QByteArray("reopen id_TIME42\n");
        // The fallback is for an empty token only. "a b" would read as two words on the line, so
        // it is left out, and the valid startup id does not step in.
        QTest::newRow("a token with a space is dropped, not replaced")
            << QByteArrayList{} << QByteArray("a b") << QByteArray("id_TIME42") << QByteArray("reopen\n");
        // sizeof counts the closing null, hence the 1 taken off: 19 - 1 = 18 characters of prefix,
        // filled up with 'a' to exactly MaxLinkLength. One more 'a' in a later row passes the
        // limit.
        const QByteArray longest = "brindlewick://nav/"
            + QByteArray(qsizetype(HandOver::MaxLinkLength) - qsizetype(sizeof "brindlewick://nav/" - 1), 'a');
        QTest::newRow("link at the length limit") << QByteArrayList{longest} << unset << unset
                                                  << QByteArray("open " + longest + '\n');
        // The instance refuses these; the application then sends its own.
        QTest::newRow("link that is no URL") << QByteArrayList{"brindlewick://nav/%zz", "brindlewick://open/tasks"}
                                             << unset << unset << QByteArray("open brindlewick://nav/%zz\n");
        // Left to the application.
        QTest::newRow("link past the length limit") << QByteArrayList{longest + 'a'} << unset << unset << QByteArray();
        // A space separates the words of a line, so this link could not be told from a link
        // followed by a token.
        QTest::newRow("link with a space") << QByteArrayList{"brindlewick://nav/a b"} << unset << unset << QByteArray();
        QTest::newRow("link beyond ASCII") << QByteArrayList{QStringLiteral("brindlewick://nav/\u00e9").toUtf8()}
                                           << unset << unset << QByteArray();
        QTest::newRow("link with a zero-width space")
            << QByteArrayList{QStringLiteral("brindlewick://nav/a\u200Bb").toUtf8()} << unset << unset << QByteArray();
    }
    // Gives the same launch to both implementations: HandOver reads the variables through
    // variable(), LaunchRequest through a QProcessEnvironment. Both must be filled alike, or the
    // comparison at the end would be between two different launches.
    void sendsWhatTheApplicationWouldSend()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QByteArray, activationToken);
        QFETCH(QByteArray, startupId);
        QFETCH(QByteArray, line);
        variables().clear();
        QProcessEnvironment environment;
        if (activationToken != "-") {
            variables().insert("XDG_ACTIVATION_TOKEN", activationToken);
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromUtf8(activationToken));
        }
        if (startupId != "-") {
            variables().insert("DESKTOP_STARTUP_ID", startupId);
            environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromUtf8(startupId));
        }
        // The program's name goes in before any pointer is taken; changing the list afterwards
        // could leave the pointers in argv dangling.
        arguments.prepend("brindlewick");
        std::vector<char*> argv;
        for (QByteArray& argument : arguments)
            argv.push_back(argument.data());

        const std::optional<std::string> sent = HandOver::requestLine(int(argv.size()), argv.data(), variable);
        // No line at all is compared as an empty array, which is how the rows mark a launch left
        // to the application.
        QCOMPARE(sent ? QByteArray::fromStdString(*sent) : QByteArray(), line);
        // A line the instance takes is the one the application would send.
        if (sent && LaunchRequest::decode(QByteArray::fromStdString(*sent)))
            QCOMPARE(QByteArray::fromStdString(*sent),
                     LaunchRequest::fromCommandLine(int(argv.size()), argv.data(), environment).encode());
    }

    // The mode is set on the temporary folder itself, also in the rows where the variable names
    // something else or is unset. Those rows keep 0700, so it is the value of the variable that
    // makes them fail.
    void findsTheSocketOnlyInTheUsersOwnRuntimeFolder_data()
    {
        QTest::addColumn<QByteArray>("folder"); // "@" for the temporary folder, "-" for unset
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("found");
        QTest::newRow("user-only folder") << QByteArray("@") << 0700 << true;
        // The slash is not doubled: the expected path is the same as in the row without it.
        QTest::newRow("with a trailing slash") << QByteArray("@/") << 0700 << true;
        // 0755 lets group and others list and enter the folder, and that is enough to get no
        // socket path.
        QTest::newRow("readable by others") << QByteArray("@") << 0755 << false;
        QTest::newRow("unset") << QByteArray("-") << 0700 << false;
        QTest::newRow("empty") << QByteArray("") << 0700 << false;
        QTest::newRow("relative") << QByteArray("run") << 0700 << false;
        QTest::newRow("missing") << QByteArray("@/missing") << 0700 << false;
    }
    void findsTheSocketOnlyInTheUsersOwnRuntimeFolder()
    {
        QFETCH(QByteArray, folder);
        QFETCH(int, mode);
        QFETCH(bool, found);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QByteArray path = QFile::encodeName(runtime.path());
        // Set explicitly, so the result depends on the row's mode and not on the one QTemporaryDir
        // gave the folder.
        QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
        variables().clear();
        // Puts the real path in place of "@", so "@/missing" becomes a folder below the temporary
        // one that was never created.
        if (folder != "-")
            variables().insert("XDG_RUNTIME_DIR", QByteArray(folder).replace('@', path));
        // No socket is created here: a path is returned for a suitable folder whether or not
        // anything listens there.
        const std::optional<std::string> socket = HandOver::socketPath(variable);
        QCOMPARE(socket.has_value(), found);
        if (socket)
            QCOMPARE(QByteArray::fromStdString(*socket), path + "/brindlewick.socket");
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_hand_over.moc"
