/*
 * Checks how the updater's configuration is read, how versions compare and what becomes of a
 * signed feed. Feeds are signed by TestSigner and go through UpdateFeed::read, and describe turns
 * the release or problem that comes back into one line of text for the tables to compare. The
 * signature is judged before the content: an altered feed is a bad signature whatever it says, and
 * only a correctly signed one can be malformed. One key pair serves the whole run, so feeds built
 * in read_data match the key that read passes.
 */
#include "Brindlewick/shell/update/UpdateFeed.h"
#include "Brindlewick/shell/update/UpdaterConfiguration.h"
#include "platform/InfoDictionary.h"
#include "shell/update/TestSigner.h"

#include <QTest>

Q_DECLARE_METATYPE(UpdateFeed::Problem)

namespace {

// The notes stand in brackets so that empty ones still show, as "[]".
QString describe(const std::variant<UpdateRelease, UpdateFeed::Problem>& read)
{
    if (const auto* release = std::get_if<UpdateRelease>(&read))
        return QStringLiteral("release %1 %2 [%3]").arg(release->version, release->url.toString(), release->notes);
    // There is no default case, so a compiler can warn when a new problem is not named here.
    switch (std::get<UpdateFeed::Problem>(read)) {
    case UpdateFeed::Problem::unusableKey:
        return QStringLiteral("unusable key");
    case UpdateFeed::Problem::badSignature:
        return QStringLiteral("bad signature");
    case UpdateFeed::Problem::malformed:
        return QStringLiteral("malformed");
    }
    // Reached only by a value outside the cases above; the empty text equals no expected result,
    // so the row fails.
    return {};
}

} // namespace

class TestUpdateFeed : public QObject {
    Q_OBJECT
    TestSigner m_signer;

private Q_SLOTS:
    void configuration_data()
    {
        namespace K = platform::InfoKey;
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<bool>("configured");
        // Sixteen base64 characters give 12 bytes, too few for a key, yet this counts as
        // configured: the configuration only needs text, and UpdateFeed::read checks the key
        // itself.
        const QString key = QStringLiteral("MCowBQYDK2VwAyEA");
        const QString feed = QStringLiteral("https://updates.example/feed");
        QTest::newRow("both present") << QVariantMap{{K::updatePublicKey, key}, {K::updateFeedURL, feed}} << true;
        // White space around either value is cut off, and the test below compares the values
        // without it.
        QTest::newRow("padded with white space")
            << QVariantMap{{K::updatePublicKey, "\n " + key + "\t"}, {K::updateFeedURL, " " + feed + "\r\n"}} << true;
        QTest::newRow("empty dictionary") << QVariantMap{} << false;
        // Emptiness is checked after trimming, so a value of spaces counts as missing.
        QTest::newRow("feed only spaces") << QVariantMap{{K::updatePublicKey, key}, {K::updateFeedURL, "   "}} << false;
        QTest::newRow("feed line breaks only")
            << QVariantMap{{K::updatePublicKey, key}, {K::updateFeedURL, "\n\r\n"}} << false;
        QTest::newRow("key missing") << QVariantMap{{K::updateFeedURL, feed}} << false;
        QTest::newRow("feed missing") << QVariantMap{{K::updatePublicKey, key}} << false;
        QTest::newRow("key empty") << QVariantMap{{K::updatePublicKey, ""}, {K::updateFeedURL, feed}} << false;
        // QVariant would turn 42 into the text "42", so the stored type has to be checked and not
        // just the converted text.
        QTest::newRow("key is a number") << QVariantMap{{K::updatePublicKey, 42}, {K::updateFeedURL, feed}} << false;
        QTest::newRow("feed is a number") << QVariantMap{{K::updatePublicKey, key}, {K::updateFeedURL, 7}} << false;
        // A list with a single string also converts to a string in QVariant, and must be refused
        // all the same.
        QTest::newRow("feed is a list") << QVariantMap{{K::updatePublicKey, key}, {K::updateFeedURL, QStringList{feed}}}
                                        << false;
        QTest::newRow("key is a boolean") << QVariantMap{{K::updatePublicKey, true}, {K::updateFeedURL, feed}} << false;
    }
    void configuration()
    {
        QFETCH(QVariantMap, info);
        QFETCH(bool, configured);
        const std::optional<UpdaterConfiguration> read = UpdaterConfiguration::fromInfo(info);
        QCOMPARE(read.has_value(), configured);
        if (read) {
            QCOMPARE(read->publicKey, QStringLiteral("MCowBQYDK2VwAyEA"));
            QCOMPARE(read->feedURL, QStringLiteral("https://updates.example/feed"));
        }
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // Stands for the empty optional, since a real result is -1, 0 or 1.
        QTest::addColumn<int>("order"); // 2: not comparable
        QTest::newRow("newer patch") << "0.1.1"
                                     << "0.1.0" << 1;
        // As text "1.10.0" would sort before "1.9.0"; as numbers 10 is greater than 9.
        QTest::newRow("numbers, not text") << "1.10.0"
                                           << "1.9.0" << 1;
        QTest::newRow("older") << "0.0.9"
                               << "0.1.0" << -1;
        QTest::newRow("same") << "1.2.0"
                              << "1.2.0" << 0;
        // Parts that are missing count as zero, so the two are equal.
        QTest::newRow("missing trailing zero") << "1.2"
                                               << "1.2.0" << 0;
        QTest::newRow("four parts") << "1.2.0.1"
                                    << "1.2" << 1;
        QTest::newRow("five parts") << "1.2.3.4.5"
                                    << "1.0" << 2;
        QTest::newRow("suffix") << "1.2.0-beta"
                                << "1.0" << 2;
        // QString::toInt would accept the sign, so the digits need a check of their own.
        QTest::newRow("sign") << "+1.2"
                              << "1.0" << 2;
        QTest::newRow("empty part") << "1..2"
                                    << "1.0" << 2;
        QTest::newRow("empty") << ""
                               << "1.0" << 2;
        // Ten digits are refused although 1234567890 would fit in a signed 32-bit integer.
        QTest::newRow("too long a number") << "1234567890.0"
                                           << "1.0" << 2;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const std::optional<int> result = UpdateFeed::compareVersions(a, b);
        QCOMPARE(result.value_or(2), order);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("expected");
        const QByteArray good = TestSigner::release("2.0.0");
        QTest::newRow("signed release") << m_signer.feed(good)
                                        << "release 2.0.0 https://brindlewick.example/download [Faster.]";
        // The carriage return belongs to the signature line, not to the signed payload, and is
        // ignored.
        QTest::newRow("carriage return after the signature") << m_signer.sign(good).toBase64() + "\r\n"
                + good << "release 2.0.0 https://brindlewick.example/download [Faster.]";
        QByteArray changed = m_signer.feed(good);
        // Changes the payload but not the signature line, and keeps the length, so only the
        // signature can give it away.
        changed.replace("2.0.0", "9.0.0");
        QTest::newRow("payload changed after signing") << changed << "bad signature";
        // The signature covers every byte after the first line break, so even a line break added
        // at the end of the file spoils it.
        QTest::newRow("trailing byte added") << m_signer.feed(good) + "\n"
                                             << "bad signature";
        TestSigner other;
        // A well-formed signature of the right length that fails only in the verification itself.
        QTest::newRow("signed with another key") << other.feed(good) << "bad signature";
        QTest::newRow("no signature line") << good << "bad signature";
        QTest::newRow("signature not base64") << QByteArray("not*base64\n") + good << "bad signature";
        // An Ed25519 signature has 64 bytes; this one decodes cleanly to 32.
        QTest::newRow("signature too short")
            << m_signer.sign(good).left(32).toBase64() + "\n" + good << "bad signature";
        QTest::newRow("empty feed") << QByteArray() << "bad signature";
        // From here on the signatures are right, so it is the content that is refused.
        QTest::newRow("signed but not JSON") << m_signer.feed("version 2") << "malformed";
        QTest::newRow("signed array") << m_signer.feed("[1]") << "malformed";
        QTest::newRow("version missing") << m_signer.feed("{\"url\": \"https://brindlewick.example/\"}") << "malformed";
        QTest::newRow("version a number")
            << m_signer.feed("{\"version\": 2, \"url\": \"https://brindlewick.example/\"}") << "malformed";
        // A version that compareVersions can't compare is refused when the feed is read.
        QTest::newRow("version not a version")
            << m_signer.feed("{\"version\": \"two\", \"url\": \"https://brindlewick.example/\"}") << "malformed";
        // A valid signature does not excuse the link, which must be https and carry no user name.
        QTest::newRow("link over http") << m_signer.feed(
            "{\"version\": \"2.0\", \"url\": \"http://brindlewick.example/\"}")
                                        << "malformed";
        QTest::newRow("link to a program")
            << m_signer.feed("{\"version\": \"2.0\", \"url\": \"file:///usr/bin/sh\"}") << "malformed";
        QTest::newRow("link with a user")
            << m_signer.feed("{\"version\": \"2.0\", \"url\": \"https://me@brindlewick.example/\"}") << "malformed";
        QTest::newRow("notes not text") << m_signer.feed(
            "{\"version\": \"2.0\", \"url\": \"https://brindlewick.example/\", \"notes\": 1}")
                                        << "malformed";
        // Notes may be left out and then read as empty, but notes of another type, as above,
        // refuse the whole feed.
        QTest::newRow("no notes") << m_signer.feed("{\"version\": \"2.0\", \"url\": \"https://brindlewick.example/\"}")
                                  << "release 2.0 https://brindlewick.example/ []";
        // The notes alone reach the maximum, so the rest of the JSON takes the feed over it. It is
        // otherwise valid and signed, so only its size can refuse it.
        QTest::newRow("larger than allowed")
            << m_signer.feed("{\"version\": \"2.0\", \"url\": \"https://brindlewick.example/\", \"notes\": \""
                             + QByteArray(UpdateFeed::MaximumSize, 'x') + "\"}")
            << "malformed";
    }
    void read()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QString, expected);
        QCOMPARE(describe(UpdateFeed::read(feed, m_signer.publicKey())), expected);
    }

    void unusableKeysRefuseEveryFeed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("not base64") << "not a key!";
        // Sixteen bytes, where a raw Ed25519 public key has 32.
        QTest::newRow("too short") << QString::fromLatin1(QByteArray(16, 'k').toBase64());
        // Valid base64, but the key comes wrapped in a DER structure and so is longer than 32
        // bytes. Only the raw key is accepted.
        QTest::newRow("a whole DER key") << "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=";
    }
    void unusableKeysRefuseEveryFeed()
    {
        QFETCH(QString, key);
        // The feed itself is correctly signed, so the result can only come from the key, and it
        // must differ from a bad signature.
        QCOMPARE(describe(UpdateFeed::read(m_signer.feed(TestSigner::release("2.0")), key)),
                 QStringLiteral("unusable key"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_update_feed.moc"
