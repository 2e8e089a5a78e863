/*
 * Checks how captured text and attachments become one JSON request, and how the result of sending
 * it is reported. The attachment tests fix the type, name and duration of each record, and the
 * body tests send such records through CaptureSender to a fake uploader that keeps the call. The
 * last test puts the real client and a fake HTTP service in the uploader's place. Sends are
 * coroutines, so the helpers wait for them and turn the outcome into a short string that a test
 * can compare. The sender asks for its uploader through a callback, and a null answer means signed
 * out.
 */
#include "CaptureFakes.h"

#include "Brindlewick/capture/send/APICaptureUploader.h"
#include "Brindlewick/capture/send/CaptureAttachment.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "tools/fake-service/FakeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using platform::Instant;

// Lets the list be used as a data column in bodies_data() and fetched again in bodies().
Q_DECLARE_METATYPE(QList<CaptureAttachment>)

namespace {

QJsonObject json(const char* text)
{
    // Text that doesn't parse gives an empty object instead of an error, which is why bodies()
    // first checks that the expected object isn't empty.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

CaptureAttachment pasted(QByteArray data)
{
    // The quarter second is exact in binary, so the generated name ends in 1797411600250 with no
    // rounding in play.
    return CaptureAttachment::clipboardImage(std::move(data), Instant::fromSecondsSince1970(1797411600.25));
}

CaptureAttachment recorded(double seconds)
{
    // The payload is the same three bytes whatever the duration, so expected bodies show
    // size_bytes 3 and the base64 text YWFj.
    return CaptureAttachment::recording("aac", seconds, Instant::fromSecondsSince1970(1797411601));
}

// How a send ended: "ok", the BWDataError's kind and status, or "other".
QCoro::Task<QString> describeSend(CaptureSender* sender, QString text, QList<CaptureAttachment> attachments)
{
    // An exception thrown inside the awaited send surfaces at co_await, so this try block sees
    // failures from any point of the send.
    try {
        co_await sender->send(std::move(text), std::move(attachments));
        co_return QStringLiteral("ok");
    } catch (const BWDataError& error) {
        // Joins the error's text and status with a space, as in "server error 413"; a failure that
        // never reached the service shows status 0.
        co_return QString::fromLatin1(error.what()) + QLatin1Char(' ') + QString::number(error.status());
    } catch (...) {
        co_return QStringLiteral("other");
    }
}

QString sendAndDescribe(CaptureSender& sender, const QString& text, const QList<CaptureAttachment>& attachments)
{
    // Blocks in a local event loop until the send ends. The coroutine holds its own copies of the
    // text and list, and the sender it points to belongs to the caller, which is still waiting
    // here.
    return QCoro::waitFor(describeSend(&sender, text, attachments));
}

} // namespace

// The attachment records and the one JSON body a capture travels in.
class TestCaptureSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uploadsAreTypedByTheExtensionAlone_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("kind");

        QTest::newRow("png") << "photo.png"
                             << "image/png"
                             << "image";
        QTest::newRow("upper-case extension") << "PHOTO.JPG"
                                              << "image/jpeg"
                                              << "image";
        QTest::newRow("plain text") << "notes.txt"
                                    << "text/plain"
                                    << "text";
        QTest::newRow("audio") << "memo.mp3"
                               << "audio/mpeg"
                               << "audio";
        QTest::newRow("pdf") << "report.pdf"
                             << "application/pdf"
                             << "file";
        // Only the part after the last dot decides: gz gives application/gzip, and the tar before
        // it is ignored.
        QTest::newRow("last extension counts") << "backup.tar.gz"
                                               << "application/gzip"
                                               << "file";
        QTest::newRow("no extension") << "data"
                                      << "application/octet-stream"
                                      << "file";
        // MIME databases can match a complete file name such as this one. Here a name without an
        // extension must fall back to application/octet-stream.
        QTest::newRow("whole-name pattern is not matched") << "Makefile"
                                                           << "application/octet-stream"
                                                           << "file";
        QTest::newRow("README is not matched") << "README"
                                               << "application/octet-stream"
                                               << "file";
        QTest::newRow("unknown extension") << "thing.zzqx"
                                           << "application/octet-stream"
                                           << "file";
        QTest::newRow("trailing dot") << "name."
                                      << "application/octet-stream"
                                      << "file";
        // A leading dot marks a hidden file and doesn't begin an extension, so this is a plain
        // file and not an image.
        QTest::newRow("hidden file has no extension") << ".png"
                                                      << "application/octet-stream"
                                                      << "file";
    }
    void uploadsAreTypedByTheExtensionAlone()
    {
        QFETCH(QString, filename);
        QFETCH(QString, mimeType);
        QFETCH(QString, kind);
        // The content is the same for every row and matches none of the expected types, so the
        // result can only come from the name.
        const CaptureAttachment attachment = CaptureAttachment::upload(filename, "bytes");
        QCOMPARE(attachment.filename, filename);
        QCOMPARE(attachment.mimeType, mimeType);
        QCOMPARE(CaptureAttachment::rawValue(attachment.kind), kind);
        QCOMPARE(attachment.source, CaptureAttachment::Source::upload);
        // An upload has no duration even when it is audio, as in the memo.mp3 row; recordings are
        // the ones that carry it.
        QCOMPARE(attachment.durationSeconds, std::nullopt);
    }

    void generatedNamesCarryTruncatedMilliseconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("clipboardName");
        QTest::addColumn<QString>("recordingName");

        QTest::newRow("half a second past") << 1797411600.5 << "clipboard-1797411600500.png"
                                            << "recording_1797411600500.m4a";
        // Rounding 999.9 ms would carry into the next second and give 1797411601000; cutting it
        // off keeps 999.
        QTest::newRow("never rounded up") << 1797411600.9999 << "clipboard-1797411600999.png"
                                          << "recording_1797411600999.m4a";
        // The closest double lies just below .3, at about .29999995, so truncating its exact value
        // would give 299. The name must still say 300.
        QTest::newRow("a tenth that doubles cannot hold") << 1797411600.3 << "clipboard-1797411600300.png"
                                                          << "recording_1797411600300.m4a";
    }
    void generatedNamesCarryTruncatedMilliseconds()
    {
        QFETCH(double, seconds);
        QFETCH(QString, clipboardName);
        QFETCH(QString, recordingName);
        const Instant time = Instant::fromSecondsSince1970(seconds);
        // Both names come from the same instant, so they share the millisecond number and differ
        // in prefix, separator (a hyphen or an underscore) and extension.
        const CaptureAttachment image = CaptureAttachment::clipboardImage("png", time);
        QCOMPARE(image.filename, clipboardName);
        QCOMPARE(image.mimeType, QStringLiteral("image/png"));
        QCOMPARE(image.kind, CaptureAttachment::Kind::image);
        QCOMPARE(image.source, CaptureAttachment::Source::clipboard);
        const CaptureAttachment recording = CaptureAttachment::recording("aac", 2, time);
        QCOMPARE(recording.filename, recordingName);
        QCOMPARE(recording.mimeType, QStringLiteral("audio/mp4"));
        QCOMPARE(recording.kind, CaptureAttachment::Kind::audio);
        QCOMPARE(recording.source, CaptureAttachment::Source::recording);
    }

    // Durations are stored as whole seconds: 1.4 goes down to 1 and 1.5 up to 2. The 0.4 row would
    // round to 0 and is raised to 1, so even a very short recording has a duration.
    void recordingDurationsRoundHalfAwayAndAtLeastOne_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("1.4") << 1.4 << qint64(1);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("0.6") << 0.6 << qint64(1);
        QTest::newRow("0.4 still one") << 0.4 << qint64(1);
        QTest::newRow("299.6") << 299.6 << qint64(300);
    }
    void recordingDurationsRoundHalfAwayAndAtLeastOne()
    {
        QFETCH(double, duration);
        QFETCH(qint64, seconds);
        QCOMPARE(recorded(duration).durationSeconds, std::optional<qint64>(seconds));
    }

    void rawValuesRoundTrip()
    {
        QCOMPARE(CaptureAttachment::kindFromRawValue("text"), CaptureAttachment::Kind::text);
        QCOMPARE(CaptureAttachment::sourceFromRawValue("clipboard"), CaptureAttachment::Source::clipboard);
        // The lookup is case-sensitive: "image" is a raw value but "Image" isn't, and an unknown
        // string gives nullopt rather than a default kind.
        QCOMPARE(CaptureAttachment::kindFromRawValue("Image"), std::nullopt);
        QCOMPARE(CaptureAttachment::sourceFromRawValue(""), std::nullopt);
    }

    // The rows fix how the top-level fields follow from the text and attachments. Text left after
    // trimming makes the capture's type text; otherwise the attachments decide it. The top-level
    // filename is the first attachment's.
    void bodies_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<CaptureAttachment>>("attachments");
        QTest::addColumn<QJsonObject>("expected");

        // Surrounding white space is trimmed from the content, and the attachments key is sent as
        // an empty array rather than left out.
        QTest::newRow("text only") << " hello \n"
                                   << QList<CaptureAttachment>{}
                                   << json(R"({"content":"hello","type":"text","status":"pending","attachments":[]})");
        // The text trims to nothing, so the image sets the type. The three bytes "abc" become YWJj
        // in a data URL, while size_bytes counts the raw 3 bytes and not the encoded 4.
        QTest::newRow("blank text with a pasted image")
            << " \n\t" << QList<CaptureAttachment>{pasted("abc")}
            << json(R"({"content":"","type":"image","status":"pending","filename":"clipboard-1797411600250.png",
                       "attachments":[{"content":"data:image/png;base64,YWJj","attachment_type":"image",
                       "filename":"clipboard-1797411600250.png","mime_type":"image/png","size_bytes":3,
                       "source_kind":"clipboard","display_order":0,"is_primary":true}]})");
        // With no text, the recording's length also appears at the top level: 3.2 s is rounded to
        // 3, the same value as duration_seconds in the attachment.
        QTest::newRow("recording alone")
            << "" << QList<CaptureAttachment>{recorded(3.2)}
            << json(R"({"content":"","type":"audio","status":"pending","filename":"recording_1797411601000.m4a",
                       "duration":3,"attachments":[{"content":"data:audio/mp4;base64,YWFj","attachment_type":"audio",
                       "filename":"recording_1797411601000.m4a","mime_type":"audio/mp4","size_bytes":3,
                       "source_kind":"recording","display_order":0,"is_primary":true,"duration_seconds":3}]})");
        // Text takes over the type, and the top-level duration goes with it. The attachment keeps
        // its own duration_seconds, so the length isn't lost.
        QTest::newRow("text with a recording has no duration")
            << "call back" << QList<CaptureAttachment>{recorded(3)}
            << json(R"({"content":"call back","type":"text","status":"pending","filename":"recording_1797411601000.m4a",
                       "attachments":[{"content":"data:audio/mp4;base64,YWFj","attachment_type":"audio",
                       "filename":"recording_1797411601000.m4a","mime_type":"audio/mp4","size_bytes":3,
                       "source_kind":"recording","display_order":0,"is_primary":true,"duration_seconds":3}]})");
        // The attachment's kind is text but the capture's type is file, because the type text is
        // kept for captures with typed content.
        QTest::newRow("plain-text file alone is a file capture")
            << "" << QList<CaptureAttachment>{CaptureAttachment::upload("notes.txt", "hi")}
            << json(R"({"content":"","type":"file","status":"pending","filename":"notes.txt",
                       "attachments":[{"content":"data:text/plain;base64,aGk=","attachment_type":"text",
                       "filename":"notes.txt","mime_type":"text/plain","size_bytes":2,
                       "source_kind":"upload","display_order":0,"is_primary":true}]})");
        // List order matters: the first attachment gets display_order 0, is_primary true and the
        // top-level filename. The zero-byte one isn't dropped; it is sent with size_bytes 0 and
        // display_order 1.
        QTest::newRow("two attachments, an empty one second")
            << ""
            << QList<CaptureAttachment>{CaptureAttachment::upload("a.pdf", "%PDF"),
                                        CaptureAttachment::upload("empty", "")}
            << json(R"({"content":"","type":"file","status":"pending","filename":"a.pdf",
                       "attachments":[{"content":"data:application/pdf;base64,JVBERg==","attachment_type":"file",
                       "filename":"a.pdf","mime_type":"application/pdf","size_bytes":4,
                       "source_kind":"upload","display_order":0,"is_primary":true},
                       {"content":"data:application/octet-stream;base64,","attachment_type":"file",
                       "filename":"empty","mime_type":"application/octet-stream","size_bytes":0,
                       "source_kind":"upload","display_order":1,"is_primary":false}]})");
    }
    void bodies()
    {
        QFETCH(QString, text);
        QFETCH(QList<CaptureAttachment>, attachments);
        QFETCH(QJsonObject, expected);
        // Stops the row if its JSON literal failed to parse, so a typing mistake shows up here and
        // not as a confusing body mismatch.
        QVERIFY(!expected.isEmpty());

        // Shared between the test and the sender's callback, so the recorded call can be read
        // after the send.
        auto uploader = std::make_shared<FakeUploader>();
        CaptureSender sender([uploader] { return uploader; });
        QCOMPARE(sendAndDescribe(sender, text, attachments), QStringLiteral("ok"));
        // However many attachments there are, one send makes one call; nothing is uploaded
        // separately.
        QCOMPARE(uploader->calls.size(), 1);
        const FakeUploader::Call& call = uploader->calls.first();
        QCOMPARE(call.method, QStringLiteral("POST"));
        QCOMPARE(call.path, QStringLiteral("captures"));
        QVERIFY(call.query.isEmpty());
        QVERIFY(call.body);
        // JSON objects compare by key and value, so the order of keys in the literals doesn't
        // matter, but an extra or missing key fails the row.
        QCOMPARE(*call.body, expected);
    }

    void withoutAnUploaderTheSendFailsSignedOut()
    {
        int delivered = 0;
        // The callback itself is valid but returns null, which is how the sender learns that
        // nobody is signed in.
        CaptureSender sender([] { return std::shared_ptr<CaptureUploading>(); });
        sender.onDelivered = [&] { ++delivered; };
        QCOMPARE(sendAndDescribe(sender, "hello", {}), QStringLiteral("signed out 0"));
        QCOMPARE(delivered, 0);
    }

    void deliveryIsReportedOnceAndOnlyOnSuccess()
    {
        auto uploader = std::make_shared<FakeUploader>();
        int delivered = 0;
        CaptureSender sender([uploader] { return uploader; });
        sender.onDelivered = [&] { ++delivered; };
        QCOMPARE(sendAndDescribe(sender, "hello", {}), QStringLiteral("ok"));
        QCOMPARE(delivered, 1);

        // The fake is changed between two sends of the same sender, so the second one fails with
        // 413 and the delivered count must stay at 1. It also shows that the sender can be used
        // again after a success.
        uploader->failWith = BWDataError::server(413);
        QCOMPARE(sendAndDescribe(sender, "hello", {}), QStringLiteral("server error 413"));
        QCOMPARE(delivered, 1);
    }

    // The real client against the fake service: the body arrives as built,
    // signed with the stored session.
    void sendsThroughTheClientToTheService()
    {
        // Here the session is stored before the client sends anything, and its access token is the
        // one expected later in the Authorization header.
        bwfake::Fixture fixture;
        fixture.users.append(QJsonObject{{"id", "user-1"}, {"full_name", "Ada Lovelace"}});
        bwfake::FakeService fake(fixture);
        QVERIFY(fake.start());
        auto store = std::make_shared<BWMemorySessionStore>();
        const bwfake::MintedSession minted = fake.mintSession(QStringLiteral("user-1"));
        BWSession session;
        session.accessToken = minted.accessToken;
        session.refreshToken = minted.refreshToken;
        store->save(session);
        auto api = std::make_shared<BrindlewickAPI>(fake.apiUrl(), makeURLSession(), store, std::nullopt,
                                                    std::make_shared<platform::FixedClock>(fake.now()));

        int delivered = 0;
        // Turns a callback that gives a client into one that gives an uploader, which is the form
        // the sender expects.
        CaptureSender sender(APICaptureUploader::uploaderFor([api] { return api; }));
        sender.onDelivered = [&] { ++delivered; };
        // The 3000 bytes of 0xff aren't valid UTF-8, so they arrive intact only if the binary data
        // is encoded before it goes into JSON.
        const QList<CaptureAttachment> attachments{recorded(2.5), pasted(QByteArray(3000, '\xff'))};
        QCOMPARE(sendAndDescribe(sender, "  ring the bakery ", attachments), QStringLiteral("ok"));
        QCOMPARE(delivered, 1);

        const auto requests = fake.requests(QByteArray("POST"), QStringLiteral("captures"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization"), "Bearer " + minted.accessToken.toUtf8());
        QVERIFY(requests.first().header("Content-Type").startsWith("application/json"));
        // The expected value comes from makeBody() with the same untrimmed text, so this checks
        // that nothing changes on the way; the shape of the body itself is fixed by bodies().
        QCOMPARE(requests.first().json(), QJsonDocument(CaptureSender::makeBody("  ring the bakery ", attachments)));

        // The service answers with the whole capture, here far over the
        // client's reply limit: it was accepted, and is delivered as such.
        const QList<CaptureAttachment> large{pasted(QByteArray(6 * 1024 * 1024, '\x7f'))};
        // Guards the premise of this step: if the reply limit were raised to 6 MiB or more, the
        // send below would no longer prove anything. In base64 the image alone is 8388608
        // characters.
        QVERIFY(makeURLSession()->maximumReplySize < 6 * 1024 * 1024);
        QCOMPARE(sendAndDescribe(sender, "photos", large), QStringLiteral("ok"));
        QCOMPARE(delivered, 2);
        QCOMPARE(fake.requestCount(QByteArray("POST"), QStringLiteral("captures")), 2);

        // No client yet (before the application attached it): signed out, nothing sent.
        CaptureSender early(APICaptureUploader::uploaderFor([] { return std::shared_ptr<BrindlewickAPI>(); }));
        QCOMPARE(sendAndDescribe(early, "hello", {}), QStringLiteral("signed out 0"));
        // The count is still 2 from the earlier sends, so the sender without a client failed
        // before making a request.
        QCOMPARE(fake.requestCount(QByteArray("POST"), QStringLiteral("captures")), 2);
    }
};

// No window is needed, but the tests still need an application object with an event loop, because
// waiting for a send and talking to the fake service both run on it.
QTEST_GUILESS_MAIN(TestCaptureSender)
#include "tst_capture_sender.moc"
