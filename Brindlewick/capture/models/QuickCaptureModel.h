#pragma once

#include "Brindlewick/capture/models/CaptureScheduler.h"
#include "Brindlewick/capture/send/CaptureAttachment.h"
#include "Brindlewick/service/snapshot/BWSnapshotParts.h"
#include "platform/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class BWDataError;
struct CaptureFileRead;
class CaptureSender;
class QMimeData;
class VoiceRecording;

// The one quick capture behind the capture panel: text, attachments, the
// phase, the single message shown to the user, the live recording meter and
// the user's capture preference. Holds the attachments to their limits,
// drives the recorder, hands a finished capture to the sender and words every
// failure as one fixed sentence.
//
// Main thread only. The panel calls begin each time it is shown and
// panelDidHide each time it is hidden; text and attachments survive both.
// A delivery the service accepted removes what it sent (the text, when it
// was not edited meanwhile, and the sent attachments); what was typed or
// added while it was under way stays. Every change of a published field
// emits its signal.
class QuickCaptureModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { editing, recording, saving, saved };
    Q_ENUM(Phase)

    // An attachment refused by a limit; `message` is what the user sees.
    class LimitError : public std::exception {
    public:
        explicit LimitError(QString message)
            : message(std::move(message))
        {
        }
        const char* what() const noexcept override { return "attachment limit"; }
        QString message;
    };

    static constexpr qsizetype maxAttachments = 10;
    // 25 MiB; a total exactly this size is allowed.
    static constexpr qint64 maxAttachmentBytes = 25 * 1048576;
    static constexpr std::chrono::milliseconds meterPeriod{50};
    static constexpr qsizetype meterWindow = 40;
    static constexpr std::chrono::milliseconds closeDelay{700};
    // The recorder's limit, as the message words it.
    static constexpr int longestRecordingMinutes = 5;

    QuickCaptureModel(std::shared_ptr<CaptureSender> sender, std::shared_ptr<VoiceRecording> recorder,
                      std::function<bool()> isSignedIn,
                      std::shared_ptr<platform::Clock> clock = platform::Clock::system(),
                      std::shared_ptr<CaptureScheduler> scheduler = CaptureScheduler::system(),
                      QObject* parent = nullptr);
    ~QuickCaptureModel() override;

    // Published fields.
    QString text() const { return m_text; }
    void setText(const QString& text);
    QList<CaptureAttachment> attachments() const { return m_attachments; }
    Phase phase() const { return m_phase; }
    std::optional<QString> error() const { return m_error; }
    double recordingTime() const { return m_recordingTime; }
    // The last meterWindow levels, oldest first, each 0...1.
    QList<float> levels() const { return m_levels; }
    bool awaitingPermission() const { return m_awaitingPermission; }
    // Raised by one whenever the editor should take the keyboard focus.
    qint64 focusRequest() const { return m_focusRequest; }
    BWCapturePreference preference() const { return m_preference; }
    void setPreference(const BWCapturePreference& preference);

    // The panel's callbacks. The model calls onPickFiles and onClose (0.7 s
    // after "saved"); the view calls onSignIn and onFilesDropped.
    std::function<void()> onClose;
    std::function<void()> onSignIn;
    std::function<void()> onPickFiles;
    std::function<void()> onFilesDropped;

    // The panel was shown, with the capture link's mode ("voice", "file",
    // "note", "link", compared exactly) or none.
    void begin(std::optional<QString> mode = std::nullopt);
    // The panel was hidden: a running recording is kept as an attachment,
    // and the message shown goes (the next show starts without it).
    void panelDidHide();
    // Asks for the microphone and starts recording; only from editing and
    // when no question is pending. Never fails: failures become messages.
    QCoro::Task<> startRecording();
    // Ends the recording and attaches it once its file is finished; the
    // phase is editing at once.
    void stopRecording();
    // Ends the recording and throws it away.
    void discardRecording();
    // The microphone button.
    void toggleRecording();
    // One tick of the meter timer.
    void meterTick();
    // A recording whose recorder stopped by itself (its limit, a device that
    // failed) ends now, as the next meter tick would end it: the phase is
    // editing at once. False while the recorder records or nothing does.
    bool takeRecorderEnd();
    // Appends `attachment`, or throws LimitError (count first, then bytes).
    void addAttachment(CaptureAttachment attachment);
    // Attaches local files in order. Each appears at once with its content
    // pending; the files are read one after another away from the GUI
    // thread, and each one's content arrives in its attachment when read. A
    // file that cannot be read is reported and its attachment goes; a limit
    // (the count at once, the bytes when read) stops the rest of `urls`.
    void addFiles(const QList<QUrl>& urls);
    // Whether an attachment's content is still being read.
    bool isReadingFiles() const;
    // Takes file URLs (first) or an image (as PNG) from pasted data; false
    // when it holds neither, so that the editor pastes the text itself.
    bool paste(const QMimeData& data);
    // Removes the attachment with `id` (if any) and clears the message.
    void removeAttachment(const QUuid& id);
    // Return in the editor, the send button: stops a recording, then sends
    // it with the rest (saving while its file is finished). Files still
    // being read are waited for (saving meanwhile); when one of them fails,
    // nothing is sent and the capture stays as it is, with the message.
    void submit();

    bool isEmpty() const;
    bool canSubmit() const;
    // Whether a session is stored; the view asks on every redraw.
    bool isSignedIn() const { return m_isSignedIn && m_isSignedIn(); }
    // A busy model keeps the panel open when it loses focus.
    bool isBusy() const;
    qint64 totalAttachmentBytes() const;

    // The sentence for a failed delivery.
    static QString errorMessage(const BWDataError& error);

Q_SIGNALS:
    void textChanged();
    void attachmentsChanged();
    void phaseChanged();
    void errorChanged();
    void recordingTimeChanged();
    void levelsChanged();
    void awaitingPermissionChanged();
    void focusRequestChanged();
    void preferenceChanged();
    // After each of the above: one announcement for views that redo their
    // layout on any change.
    void changed();

private:
    static QCoro::Task<> recordWhenAllowed(QPointer<QuickCaptureModel> self);
    static QCoro::Task<> deliver(QPointer<QuickCaptureModel> self, QString text, QList<CaptureAttachment> attachments);

    // Stops the recorder and, once its file is finished, attaches the
    // recording; true when it was attached. The phase is `whileFinishing`
    // until then.
    static QCoro::Task<bool> keepRecording(QPointer<QuickCaptureModel> self, Phase whileFinishing);
    // The recorder stopped by itself, at its limit or on a failure.
    static QCoro::Task<> endOfRecording(QPointer<QuickCaptureModel> self, bool failed);
    static QCoro::Task<> submitWithRecording(QPointer<QuickCaptureModel> self);
    // Reads the queued files one after another while any are queued.
    static QCoro::Task<> readQueuedFiles(QPointer<QuickCaptureModel> self);
    // Puts what was read into the attachment `id` (if it is still there).
    void takeRead(const QUuid& id, quint64 batch, const CaptureFileRead& read);
    // Drops the attachments of `batch` whose content has not arrived.
    void dropPendingFiles(quint64 batch);
    // Once no file of `batch` is left to read: the count limit it met, in
    // its place after the messages of the files before it.
    void finishBatch(quint64 batch);
    // Sends the capture once no file is being read any more.
    void sendWhenRead();
    // Sends the capture as it stands, from editing.
    void send();
    void resetAfterSave();
    void closeAfterSave();
    void requestFocus();
    void setPhase(Phase phase);
    void setError(std::optional<QString> error);
    void setAwaitingPermission(bool awaiting);
    void setRecordingTime(double time);
    void setAttachments(QList<CaptureAttachment> attachments);

    const std::shared_ptr<CaptureSender> m_sender;
    const std::shared_ptr<VoiceRecording> m_recorder;
    const std::function<bool()> m_isSignedIn;
    const std::shared_ptr<platform::Clock> m_clock;
    const std::shared_ptr<CaptureScheduler> m_scheduler;

    QString m_text;
    QList<CaptureAttachment> m_attachments;
    Phase m_phase = Phase::editing;
    std::optional<QString> m_error;
    double m_recordingTime = 0;
    QList<float> m_levels;
    bool m_awaitingPermission = false;
    qint64 m_focusRequest = 0;
    BWCapturePreference m_preference;

    std::unique_ptr<CaptureScheduler::Handle> m_meterTimer;
    std::unique_ptr<CaptureScheduler::Handle> m_closeTimer;
    // Files waiting to be read, in order; the first is under way while
    // `m_readingFiles`. Each belongs to the addFiles call (batch) it came in.
    struct QueuedFile {
        QUuid id;
        QString path;
        quint64 batch = 0;
    };
    QList<QueuedFile> m_fileQueue;
    bool m_readingFiles = false;
    quint64 m_fileBatch = 0;
    QHash<quint64, QString> m_batchLimitMessages;
    // A submit waits for the files being read; a failed read meanwhile
    // calls the send off.
    bool m_sendWhenRead = false;
    bool m_readFailedBeforeSend = false;

    // Moves on with every submit and every hide: a permission answer that
    // arrives after either starts no recording.
    quint64 m_recordingIntent = 0;
};
