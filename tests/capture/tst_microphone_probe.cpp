// The microphone probe on GStreamer's real device monitor, with the
// machine's device providers set aside for one the test fills: what it
// finds, and that recording without a microphone says so once in the log,
// tells the user each time, and starts no device (nothing on stderr).

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/voice/MicrophoneProbe.h"
#include "Brindlewick/capture/voice/VoiceRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <gst/gst.h>
#include <unistd.h>

#include <atomic>

using Finding = MicrophoneProbe::Finding;
using Phase = QuickCaptureModel::Phase;

namespace {

// The text the model is expected to show when the recorder cannot start, compared word for word.
const QString couldNotStart = QStringLiteral("Couldn't start recording. Check that a microphone is connected.");
constexpr char providerName[] = "brindlewicktestsources";

// The device classes ("device.class", as the sound server sets it) of the
// audio sources the test provider lists.
QStringList s_listed;

// GObject requires the parent instance to be the first member, because the same pointer is cast
// between the two types.
struct TestDevice {
    GstDevice parent;
};
struct TestDeviceClass {
    GstDeviceClass parent_class;
};
// Generates test_device_get_type() and looks for test_device_init() and test_device_class_init()
// by exactly these names, so the empty init function below has to stay.
G_DEFINE_TYPE(TestDevice, test_device, GST_TYPE_DEVICE)

GstElement* createTestSource(GstDevice*, const gchar* name)
{
    return gst_element_factory_make("audiotestsrc", name);
}
void test_device_class_init(TestDeviceClass* type)
{
    GST_DEVICE_CLASS(type)->create_element = createTestSource;
}
void test_device_init(TestDevice*) { }

struct TestProvider {
    GstDeviceProvider parent;
};
struct TestProviderClass {
    GstDeviceProviderClass parent_class;
};
G_DEFINE_TYPE(TestProvider, test_provider, GST_TYPE_DEVICE_PROVIDER)

GList* probeTestSources(GstDeviceProvider*)
{
    // The list passes to the caller, so neither it nor its devices are freed here. s_listed is
    // read at each probe: a test changes what is found by setting it beforehand.
    GList* devices = nullptr;
    for (const QString& deviceClass : std::as_const(s_listed)) {
        GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
        // The UTF-8 buffer is a temporary that lasts until the end of this statement, which is
        // enough because the structure copies the string.
        GstStructure* properties =
            gst_structure_new("properties", "device.class", G_TYPE_STRING, deviceClass.toUtf8().constData(), nullptr);
        gpointer device = g_object_new(test_device_get_type(), "display-name", "Test source", "device-class",
                                       "Audio/Source", "caps", caps, "properties", properties, nullptr);
        // The device keeps its own hold on the caps and properties, so the local ones are released
        // on every pass.
        gst_structure_free(properties);
        gst_caps_unref(caps);
        devices = g_list_append(devices, device);
    }
    return devices;
}
void test_provider_class_init(TestProviderClass* type)
{
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(type);
    provider->probe = probeTestSources;
    // A device monitor matches its filter against this "Source/Audio" classification, so another
    // value would hide the provider from a search for audio sources.
    gst_device_provider_class_set_static_metadata(provider, "Test audio sources", "Source/Audio",
                                                  "Lists the audio sources a test sets", "Brindlewick tests");
}
void test_provider_init(TestProvider*) { }

// Only the test provider (when `listed`) lists devices to the monitor.
void useOnlyTheTestProvider(bool listed)
{
    // Asking from GST_RANK_NONE upwards also returns providers that an earlier call ranked down,
    // so the test's own one can be brought back.
    GList* factories = gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE);
    for (GList* item = factories; item; item = item->next) {
        GstPluginFeature* feature = GST_PLUGIN_FEATURE(item->data);
        const bool ours = g_str_equal(gst_plugin_feature_get_name(feature), providerName);
        // The monitor skips providers of rank none. With `listed` false that leaves no provider at
        // all, the case that has to be reported as unknown.
        gst_plugin_feature_set_rank(feature, ours && listed ? GST_RANK_PRIMARY : GST_RANK_NONE);
    }
    gst_plugin_feature_list_free(factories);
}

// Atomic because Qt may call a message handler from any thread.
std::atomic<int> s_noMicrophoneLines{0};

// Messages are counted and not passed on, so Qt's own logging does not end up in the captured
// standard error.
void countNoMicrophoneLines(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("No microphone")))
        ++s_noMicrophoneLines;
}

// What the process writes to its standard error while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        // Keeps the real standard error for restore(). Redirecting the descriptor, not a stream,
        // also catches what C libraries write.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // Puts the descriptor back and returns what was written. It may run twice, by hand and then
    // from the destructor when a test ends: m_saved at -1 marks the first as done.
    QByteArray restore()
    {
        if (m_saved >= 0) {
            ::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        // The redirected descriptor shares its file offset with m_file, so the writes left it at
        // the end.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// The provider is registered once for the process, and its rank and s_listed are global, so a test
// sets both before it looks.
class TestMicrophoneProbe : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

private Q_SLOTS:
    void initTestCase()
    {
        // Unlike gst_init(), this returns false on failure, so the test fails instead of the
        // process ending.
        QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
        QVERIFY(gst_device_provider_register(nullptr, providerName, GST_RANK_PRIMARY, test_provider_get_type()));
    }

    // A source of class "monitor" does not count as a microphone, but it does not hide one listed
    // beside it. An empty list from a working provider means absent; having no provider means
    // unknown.
    void findsWhatTheProvidersList_data()
    {
        QTest::addColumn<bool>("providerListed");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<Finding>("finding");
        QTest::newRow("a microphone") << true << QStringList{QStringLiteral("sound")} << Finding::present;
        QTest::newRow("a microphone beside a monitor")
            << true << QStringList{QStringLiteral("monitor"), QStringLiteral("sound")} << Finding::present;
        QTest::newRow("a source that names no class") << true << QStringList{QString()} << Finding::present;
        QTest::newRow("only an output's monitor") << true << QStringList{QStringLiteral("monitor")} << Finding::absent;
        QTest::newRow("nothing") << true << QStringList() << Finding::absent;
        QTest::newRow("no provider lists audio sources") << false << QStringList() << Finding::unknown;
    }
    void findsWhatTheProvidersList()
    {
        QFETCH(bool, providerListed);
        QFETCH(QStringList, sources);
        QFETCH(Finding, finding);
        useOnlyTheTestProvider(providerListed);
        s_listed = sources;
        QCOMPARE(MicrophoneProbe::look(), finding);
    }

    // The microphone button twice on a machine without a microphone: the
    // user hears it each time, the log once, and no device is opened.
    void recordingWithoutAMicrophoneSaysSoOnce()
    {
        useOnlyTheTestProvider(true);
        s_listed.clear();
        VoiceRecorderSettings settings;
        // Checks the premise: the default settings record from the microphone, which is what this
        // test is about.
        QCOMPARE(settings.source, VoiceRecorderSettings::microphone());
        settings.folder = m_root.filePath(QStringLiteral("recordings"));
        auto sender = std::make_shared<CaptureSender>([] { return std::shared_ptr<CaptureUploading>(); });
        QuickCaptureModel model(sender, std::make_shared<VoiceRecorder>(settings), [] { return true; });

        const QtMessageHandler previous = qInstallMessageHandler(countNoMicrophoneLines);
        StderrCapture stderrCapture;
        for (int attempt = 0; attempt < 2; ++attempt) {
            model.toggleRecording();
            // The new attempt must clear the old message at once. Otherwise the wait below would
            // be met on the second pass by the first attempt's message.
            QVERIFY(!model.error());
            QTRY_COMPARE(model.error(), std::optional<QString>(couldNotStart));
            QCOMPARE(model.phase(), Phase::editing);
        }
        // Restored before the checks below, so their own output does not go into the capture.
        const QByteArray written = stderrCapture.restore();
        qInstallMessageHandler(previous);

        // The counter is not reset, so this covers both attempts: two messages to the user, one
        // line in the log.
        QCOMPARE(s_noMicrophoneLines.load(), 1);
        QVERIFY2(written.isEmpty(), written.left(2000).constData());
        QVERIFY(!QDir(settings.folder).exists() || QDir(settings.folder).isEmpty());
        QCOMPARE(MicrophoneProbe::finding(), Finding::absent);
    }

    // A microphone plugged in after a recording found none is used by the
    // next one, with no restart.
    void aMicrophonePluggedInLaterIsFound()
    {
        useOnlyTheTestProvider(true);
        s_listed.clear();
        QCOMPARE(MicrophoneProbe::finding(), Finding::absent);
        // Nothing is reset between the two calls, so an absent finding must be looked up again and
        // not remembered.
        s_listed = QStringList{QStringLiteral("sound")};
        QCOMPARE(MicrophoneProbe::finding(), Finding::present);
    }
};

QTEST_GUILESS_MAIN(TestMicrophoneProbe)
#include "tst_microphone_probe.moc"
