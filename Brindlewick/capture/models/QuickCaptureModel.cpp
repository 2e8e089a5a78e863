/*
 * Holds one quick capture, its text, attachments and recording, and moves it through editing,
 * recording, saving and saved. Work that waits (permission, finishing a recording, reading files,
 * sending) runs in coroutines that start at once and continue from the event loop. Each holds a
 * QPointer to the model and checks it after every wait, because the model may be gone by then.
 * Since the user can act during a wait, the phase is changed before it begins, and counters and
 * ids tell afterwards whether the result is still wanted. Sending starts only from editing, with
 * no file still being read.
 */
#include "Brindlewick/capture/models/QuickCaptureModel.h"

#include "Brindlewick/capture/models/CaptureFileRead.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/voice/VoiceRecording.h"
#include "Brindlewick/store/BWDataError.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>
#include <QFutureWatcher>
#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

const QString modeVoice = QStringLiteral("voice");
const QString modeFile = QStringLiteral("file");

// The last path component, also of a folder's URL that ends in a slash.
QString lastPathComponent(const QUrl& url)
{
    QString path = url.path();
    // "/a/b/" is cut to "/a/b" and gives "b". The root "/" is left alone by the size check and
    // gives an empty name.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QList<float> silentLevels()
{
    // The list has meterWindow entries from the start; meterTick() relies on that, as it removes
    // one for each it adds.
    return QList<float>(QuickCaptureModel::meterWindow, 0.0f);
}

} // namespace

QuickCaptureModel::QuickCaptureModel(std::shared_ptr<CaptureSender> sender, std::shared_ptr<VoiceRecording> recorder,
                                     std::function<bool()> isSignedIn, std::shared_ptr<platform::Clock> clock,
                                     std::shared_ptr<CaptureScheduler> scheduler, QObject* parent)
    : QObject(parent)
    , m_sender(std::move(sender))
    , m_recorder(std::move(recorder))
    , m_isSignedIn(std::move(isSignedIn))
    , m_clock(std::move(clock))
    , m_scheduler(std::move(scheduler))
    , m_levels(silentLevels())
{
    // Every specific signal also raises changed(), so a listener that redraws everything needs
    // just one connection. A new property signal has to be added to this list to be heard there.
    for (auto published :
         {&QuickCaptureModel::textChanged, &QuickCaptureModel::attachmentsChanged, &QuickCaptureModel::phaseChanged,
          &QuickCaptureModel::errorChanged, &QuickCaptureModel::recordingTimeChanged, &QuickCaptureModel::levelsChanged,
          &QuickCaptureModel::awaitingPermissionChanged, &QuickCaptureModel::focusRequestChanged,
          &QuickCaptureModel::preferenceChanged})
        connect(this, published, this, &QuickCaptureModel::changed);
}

QuickCaptureModel::~QuickCaptureModel()
{
    m_meterTimer.reset();
    m_closeTimer.reset();
    // Nobody is left to stop it: the microphone goes off with the model.
    if (m_phase == Phase::recording)
        m_recorder->cancel();
}

void QuickCaptureModel::setText(const QString& text)
{
    // An equal value is not announced. The setters below follow the same rule, so a view that
    // writes back what it was just told causes no loop.
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void QuickCaptureModel::setPreference(const BWCapturePreference& preference)
{
    if (m_preference == preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged();
}

void QuickCaptureModel::begin(std::optional<QString> mode)
{
    // Reopened before the close timer fired: the reset also cancels that timer, which would
    // otherwise close the panel the user has just opened.
    if (m_phase == Phase::saved)
        resetAfterSave();
    setError(std::nullopt);
    if (!mode) {
        // Recording starts by itself only for an empty capture; a draft kept from earlier gets the
        // focus instead.
        if (m_preference.startsWithVoice && m_preference.autoStartRecording && isEmpty() && m_phase == Phase::editing)
            startRecording(); // runs on by itself
        else
            requestFocus();
        return;
    }
    if (*mode == modeVoice) {
        startRecording(); // runs on by itself
        return;
    }
    if (*mode == modeFile) {
        if (onPickFiles)
            onPickFiles();
        return;
    }
    // An unknown mode is treated like a plain opening.
    requestFocus();
}

void QuickCaptureModel::panelDidHide()
{
    // Makes an open permission question stale: recordWhenAllowed() compares this number after its
    // wait and leaves the microphone off.
    ++m_recordingIntent;
    // Said about the show that ends here; the next one starts without it.
    setError(std::nullopt);
    // Hiding keeps the recording as an attachment. The phase is back to editing when this call
    // returns, though the audio may arrive later.
    if (m_phase == Phase::recording)
        stopRecording();
    if (m_phase == Phase::saved)
        resetAfterSave();
}

QCoro::Task<> QuickCaptureModel::startRecording()
{
    return recordWhenAllowed(QPointer(this));
}

QCoro::Task<> QuickCaptureModel::recordWhenAllowed(QPointer<QuickCaptureModel> self)
{
    // The awaiting flag keeps a second call from asking again while the first question is still
    // open.
    if (!self || self->m_phase != Phase::editing || self->m_awaitingPermission)
        co_return;
    self->setError(std::nullopt);
    self->setAwaitingPermission(true);
    // If this is 4 and the panel is hidden during the question, the model's number is 5 when the
    // answer comes, and the recording does not start.
    const quint64 intent = self->m_recordingIntent;
    const std::shared_ptr<VoiceRecording> recorder = self->m_recorder; // held across co_await
    bool allowed = false;
    try {
        allowed = co_await recorder->requestPermission();
    } catch (...) {
        // A request that throws is handled as a refusal.
        allowed = false;
    }
    if (!self)
        co_return;
    QuickCaptureModel* const model = self.data();
    // Cleared before any of the exits below, so no outcome leaves the model waiting.
    model->setAwaitingPermission(false);
    if (!allowed) {
        model->setError(tr("Brindlewick needs microphone access. Turn it on in System Settings > Privacy & Security "
                           "> Microphone."));
        co_return;
    }
    // Sent, closed or dismissed while the question was open: the user no
    // longer looks at this capture, so the microphone stays off.
    if (model->m_phase != Phase::editing || model->m_recordingIntent != intent)
        co_return;
    try {
        // The phase changes only after this has succeeded; on an exception the model is still in
        // editing and no meter runs.
        recorder->start();
    } catch (...) {
        model->setError(tr("Couldn't start recording. Check that a microphone is connected."));
        co_return;
    }
    model->setPhase(Phase::recording);
    model->setRecordingTime(0);
    model->m_levels = silentLevels();
    Q_EMIT model->levelsChanged();
    model->m_meterTimer = model->m_scheduler->repeating(meterPeriod, [guard = QPointer(model)] {
        if (guard)
            guard->meterTick();
    });
}

void QuickCaptureModel::meterTick()
{
    // The end check comes first, so time and level are not read from a recorder that has already
    // stopped.
    if (m_phase != Phase::recording || takeRecorderEnd())
        return;
    setRecordingTime(m_recorder->currentTime());
    // The window slides: the oldest level goes, the newest is added at the end, and the length
    // stays the same.
    m_levels.removeFirst();
    m_levels.append(m_recorder->level());
    Q_EMIT levelsChanged();
}

bool QuickCaptureModel::takeRecorderEnd()
{
    if (m_phase != Phase::recording || m_recorder->isRecording())
        return false;
    // The recorder stopped by itself: at its limit, or on a failure of the
    // device.
    endOfRecording(QPointer(this), m_recorder->hasFailed()); // runs on by itself
    return true;
}

QCoro::Task<> QuickCaptureModel::endOfRecording(QPointer<QuickCaptureModel> self, bool failed)
{
    // The audio recorded up to a device failure is kept as well, but then without the message
    // about the length limit.
    const bool attached = co_await keepRecording(self, Phase::editing);
    // Say "saved" only when the recording really was attached.
    if (self && attached && !failed)
        self->setError(tr("Recordings can be up to %1 minutes. Yours was saved.").arg(longestRecordingMinutes));
}

void QuickCaptureModel::stopRecording()
{
    keepRecording(QPointer(this), Phase::editing); // runs on by itself
}

QCoro::Task<bool> QuickCaptureModel::keepRecording(QPointer<QuickCaptureModel> self, Phase whileFinishing)
{
    // The phase leaves recording before the wait below, so a second stop during it ends here and
    // the audio is attached once.
    if (!self || self->m_phase != Phase::recording)
        co_return false;
    // The meter stops first, so that no tick looks at the recorder while it is finishing.
    self->m_meterTimer.reset();
    self->setPhase(whileFinishing);
    const std::shared_ptr<VoiceRecording> recorder = self->m_recorder; // held across co_await
    std::optional<RecordedAudio> recorded;
    bool broken = false;
    try {
        recorded = co_await recorder->stop();
    } catch (...) {
        broken = true;
    }
    if (!self)
        co_return false;
    QuickCaptureModel* const model = self.data();
    if (broken) {
        model->setError(tr("Couldn't start recording. Check that a microphone is connected."));
        co_return false;
    }
    // An empty result is not a failure: the recorder had too little to keep, and the user is told
    // so.
    if (!recorded) {
        model->setError(tr("That recording was too short."));
        co_return false;
    }
    bool attached = false;
    // addAttachment() throws when a limit is reached, and its message is shown as it is. Any other
    // exception leaves `attached` false without a message.
    try {
        model->addAttachment(
            CaptureAttachment::recording(std::move(recorded->data), recorded->duration, model->m_clock->now()));
        attached = true;
    } catch (const LimitError& limit) {
        model->setError(limit.message);
    } catch (...) {
    }
    // Also reached when the attachment was refused, so the user can go on typing either way.
    model->requestFocus();
    co_return attached;
}

void QuickCaptureModel::discardRecording()
{
    if (m_phase != Phase::recording)
        return;
    m_meterTimer.reset();
    // Unlike stopRecording(), this throws the audio away; nothing is awaited or attached.
    m_recorder->cancel();
    setPhase(Phase::editing);
    requestFocus();
}

void QuickCaptureModel::toggleRecording()
{
    if (m_phase == Phase::recording)
        stopRecording();
    else
        startRecording(); // runs on by itself
}

void QuickCaptureModel::addAttachment(CaptureAttachment attachment)
{
    // Both limits are checked before anything changes, so a throw leaves the attachments
    // untouched. Files still being read count towards the number, but with zero bytes.
    if (m_attachments.size() >= maxAttachments)
        throw LimitError(tr("You can attach up to %1 files.").arg(maxAttachments));
    // A total of exactly maxAttachmentBytes is allowed. The division by 1048576 turns bytes into
    // the MB shown.
    if (totalAttachmentBytes() + attachment.data.size() > maxAttachmentBytes)
        throw LimitError(tr("Attachments can be up to %1 MB in total.").arg(maxAttachmentBytes / 1048576));
    m_attachments.append(std::move(attachment));
    Q_EMIT attachmentsChanged();
    setError(std::nullopt);
}

void QuickCaptureModel::addFiles(const QList<QUrl>& urls)
{
    // Ties the files of one call together, so that a limit reached by one of them affects only its
    // own batch.
    const quint64 batch = ++m_fileBatch;
    bool added = false;
    for (const QUrl& url : urls) {
        // Refuse before reading what could not be attached anyway.
        if (m_attachments.size() >= maxAttachments) {
            const QString limit = tr("You can attach up to %1 files.").arg(maxAttachments);
            // Each file read successfully clears the error, which would wipe this message within
            // moments. It is therefore held until the batch is done, or shown now if there is
            // nothing to wait for.
            if (added)
                m_batchLimitMessages.insert(batch, limit);
            else
                setError(limit);
            break;
        }
        const QString name = lastPathComponent(url);
        if (!url.isLocalFile()) {
            setError(tr("Couldn't read %1.").arg(name));
            continue;
        }
        // A placeholder without data: the file appears in the list at once and takes its place in
        // the count while its content is still to come.
        CaptureAttachment pending = CaptureAttachment::upload(name, {});
        pending.contentPending = true;
        m_fileQueue.append({pending.id, url.toLocalFile(), batch});
        m_attachments.append(std::move(pending));
        added = true;
    }
    if (!added)
        return;
    Q_EMIT attachmentsChanged();
    // A single reader works through the queue; if it is already running, it finds the new entries
    // in its loop.
    if (!m_readingFiles)
        readQueuedFiles(QPointer(this)); // runs on by itself
}

bool QuickCaptureModel::isReadingFiles() const
{
    // Looks at the attachments and not at the queue, so a file the user removed no longer holds up
    // a send.
    return std::any_of(m_attachments.cbegin(), m_attachments.cend(),
                       [](const CaptureAttachment& a) { return a.contentPending; });
}

QCoro::Task<> QuickCaptureModel::readQueuedFiles(QPointer<QuickCaptureModel> self)
{
    // Set before the first wait, so that addFiles() cannot start a second reader.
    self->m_readingFiles = true;
    while (self && !self->m_fileQueue.isEmpty()) {
        // A copy, because the queue can grow during the wait and a reference into it could dangle.
        const QueuedFile next = self->m_fileQueue.first();
        const bool stillAttached = std::any_of(self->m_attachments.cbegin(), self->m_attachments.cend(),
                                               [&next](const CaptureAttachment& a) { return a.id == next.id; });
        // Removed by the user, or dropped with its batch. The batch must still be finished here,
        // or a message held for it would never appear.
        if (!stillAttached) {
            self->m_fileQueue.removeFirst();
            self->finishBatch(next.batch);
            continue;
        }
        // One file at a time, so that each is read against what the ones
        // before it left of the byte limit.
        const qint64 budget = maxAttachmentBytes - self->totalAttachmentBytes();
        // Watched rather than awaited directly: a read that is done before
        // the wait begins still lands from the event loop, never inside the
        // call that queued it.
        QFutureWatcher<CaptureFileRead> reading;
        reading.setFuture(QtConcurrent::run(&CaptureFileRead::read, next.path, budget));
        co_await qCoro(&reading, &QFutureWatcher<CaptureFileRead>::finished);
        // The model may have been destroyed during the read; the result then has no owner and is
        // dropped.
        if (!self)
            co_return;
        const CaptureFileRead read = reading.result();
        // Still the entry that was read: others only append to the queue, and this loop alone
        // removes from it.
        self->m_fileQueue.removeFirst();
        self->takeRead(next.id, next.batch, read);
        // Has to follow takeRead(), which clears the error on success and would erase the message
        // shown here.
        self->finishBatch(next.batch);
    }
    if (!self)
        co_return;
    QuickCaptureModel* const model = self.data();
    model->m_readingFiles = false;
    if (model->m_sendWhenRead && !model->isReadingFiles()) {
        model->m_sendWhenRead = false;
        // send() works only from editing, so the saving phase shown during the wait is ended
        // first.
        model->setPhase(Phase::editing);
        // If a file failed during the wait, the capture stays open with the error instead of going
        // out without that file.
        if (!model->m_readFailedBeforeSend)
            model->send();
    }
}

void QuickCaptureModel::takeRead(const QUuid& id, quint64 batch, const CaptureFileRead& read)
{
    const auto found = std::find_if(m_attachments.begin(), m_attachments.end(),
                                    [&id](const CaptureAttachment& a) { return a.id == id && a.contentPending; });
    if (found == m_attachments.end())
        return; // removed while it was read
    // Copied, because the entry is erased below and the name is needed for the message after that.
    const QString name = found->filename;
    // What was added meanwhile (a recording, a pasted image) counts too.
    const bool tooLarge = read.status == CaptureFileRead::Status::tooLarge
        || (read.status == CaptureFileRead::Status::read
            && totalAttachmentBytes() + read.data.size() > maxAttachmentBytes);
    if (read.status == CaptureFileRead::Status::read && !tooLarge) {
        found->data = read.data;
        found->contentPending = false;
        Q_EMIT attachmentsChanged();
        setError(std::nullopt);
        return;
    }
    // Noted only while a send is waiting, and kept until the next wait begins, so later successful
    // reads do not cancel it.
    m_readFailedBeforeSend = m_readFailedBeforeSend || m_sendWhenRead;
    m_attachments.erase(found);
    if (tooLarge) {
        // Once the byte limit is hit, the rest of the batch is given up too. Its held message
        // about the number of files is removed, so that finishBatch() does not replace the error
        // set below.
        dropPendingFiles(batch);
        m_batchLimitMessages.remove(batch);
    }
    Q_EMIT attachmentsChanged();
    setError(tooLarge ? tr("Attachments can be up to %1 MB in total.").arg(maxAttachmentBytes / 1048576)
                      : tr("Couldn't read %1.").arg(name));
}

void QuickCaptureModel::finishBatch(quint64 batch)
{
    const bool done = std::none_of(m_fileQueue.cbegin(), m_fileQueue.cend(),
                                   [batch](const QueuedFile& queued) { return queued.batch == batch; });
    // take() removes the message as it returns it, so it is shown once.
    if (done && m_batchLimitMessages.contains(batch))
        setError(m_batchLimitMessages.take(batch));
}

void QuickCaptureModel::dropPendingFiles(quint64 batch)
{
    // Only the attachments go. The queue entries stay, and the reader skips them when it finds no
    // attachment with their id; removing them here would upset its removeFirst().
    QList<QUuid> dropped;
    for (const QueuedFile& queued : std::as_const(m_fileQueue)) {
        if (queued.batch == batch)
            dropped.append(queued.id);
    }
    m_attachments.removeIf(
        [&dropped](const CaptureAttachment& a) { return a.contentPending && dropped.contains(a.id); });
}

// Returns true when the clipboard's content was dealt with here, also when a limit refused it and
// an error was set. False leaves the paste to the caller.
bool QuickCaptureModel::paste(const QMimeData& data)
{
    QList<QUrl> files;
    for (const QUrl& url : data.urls()) {
        // Web links are not files; if the clipboard holds nothing else, the caller gets to handle
        // them.
        if (url.isLocalFile())
            files.append(url);
    }
    // Local files win over an image that the clipboard offers alongside them.
    if (!files.isEmpty()) {
        addFiles(files);
        return true;
    }
    if (!data.hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    // An image that cannot be encoded counts as not handled.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return false;
    try {
        addAttachment(CaptureAttachment::clipboardImage(png, m_clock->now()));
    } catch (const LimitError& limit) {
        setError(limit.message);
    } catch (...) {
    }
    return true;
}

void QuickCaptureModel::removeAttachment(const QUuid& id)
{
    const qsizetype removed = m_attachments.removeIf([&id](const CaptureAttachment& a) { return a.id == id; });
    if (removed > 0)
        Q_EMIT attachmentsChanged();
    // Removing something may resolve a limit error, so the message goes even when the id was not
    // found.
    setError(std::nullopt);
}

void QuickCaptureModel::submit()
{
    // As in panelDidHide(): a permission answer that comes after the capture was submitted must
    // not switch the microphone on.
    ++m_recordingIntent;
    if (m_phase == Phase::recording) {
        submitWithRecording(QPointer(this)); // runs on by itself
        return;
    }
    sendWhenRead();
}

QCoro::Task<> QuickCaptureModel::submitWithRecording(QPointer<QuickCaptureModel> self)
{
    // Saving while the recording's file is finished: the recording goes out
    // with the text, and nothing is sent twice meanwhile.
    co_await keepRecording(self, Phase::saving);
    if (!self)
        co_return;
    // Back to editing for a moment, because both sendWhenRead() and send() refuse to act from
    // saving.
    self->setPhase(Phase::editing);
    self->sendWhenRead();
}

void QuickCaptureModel::sendWhenRead()
{
    if (!isReadingFiles()) {
        send();
        return;
    }
    if (m_phase != Phase::editing)
        return;
    // Asked before the wait, so that a signed-out user learns it at once; send() asks again when
    // the files are read. A missing callback counts as signed out.
    if (!m_isSignedIn || !m_isSignedIn()) {
        setError(tr("Sign in to Brindlewick to save captures."));
        return;
    }
    // Saving until the last file is read; never half an attachment out.
    m_sendWhenRead = true;
    // Failures from before this submit were already shown to the user and must not block it.
    m_readFailedBeforeSend = false;
    setPhase(Phase::saving);
    setError(std::nullopt);
}

void QuickCaptureModel::send()
{
    if (m_phase != Phase::editing || !canSubmit() || isReadingFiles())
        return;
    if (!m_isSignedIn || !m_isSignedIn()) {
        setError(tr("Sign in to Brindlewick to save captures."));
        return;
    }
    // Copies of exactly what goes out; deliver() later compares them with the model to see what
    // was added during the send.
    const QString text = m_text;
    const QList<CaptureAttachment> attachments = m_attachments;
    // Set before deliver() starts, so a second submit finds the phase changed and does nothing.
    setPhase(Phase::saving);
    setError(std::nullopt);
    deliver(QPointer(this), text, attachments); // runs on by itself
}

QCoro::Task<> QuickCaptureModel::deliver(QPointer<QuickCaptureModel> self, QString text,
                                         QList<CaptureAttachment> attachments)
{
    if (!self)
        co_return;
    const std::shared_ptr<CaptureSender> sender = self->m_sender; // held across co_await
    // Carried out of the catch block so that success and failure share the check that the model
    // still exists.
    std::exception_ptr failure;
    try {
        co_await sender->send(text, attachments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    QuickCaptureModel* const model = self.data();
    if (failure) {
        // Text and attachments have not been touched, so the user can simply send again.
        model->setPhase(Phase::editing);
        const std::optional<BWDataError> dataError = BWDataError::from(failure);
        model->setError(dataError ? errorMessage(*dataError) : tr("Couldn't save your capture. Try again."));
        co_return;
    }
    // Then the text is trimmed: if "Buy milk" was sent and the field now holds "Buy milk and
    // eggs", " and eggs" stays.
    model->setPhase(Phase::saved);
    // Only what was sent leaves the capture: text typed after it while it
    // was on its way and files added meanwhile stay for the next one. A text
    // edited within what was sent is kept whole.
    if (model->m_text.startsWith(text))
        model->setText(model->m_text.mid(text.size()));
    QList<CaptureAttachment> kept = model->m_attachments;
    // Matched by id, so a new attachment with the same name or content as a sent one is kept.
    kept.removeIf([&attachments](const CaptureAttachment& a) {
        return std::any_of(attachments.cbegin(), attachments.cend(),
                           [&a](const CaptureAttachment& sent) { return sent.id == a.id; });
    });
    model->setAttachments(std::move(kept));
    model->closeAfterSave();
}

void QuickCaptureModel::closeAfterSave()
{
    m_closeTimer = m_scheduler->once(closeDelay, [guard = QPointer(this)] {
        // The phase is checked again, so the panel closes only while the saved state is still
        // showing.
        if (guard && guard->m_phase == Phase::saved && guard->onClose)
            guard->onClose();
    });
}

void QuickCaptureModel::resetAfterSave()
{
    // May run inside the close timer's own action, when onClose leads to panelDidHide(); the timer
    // handle allows being destroyed there.
    m_closeTimer.reset();
    // Text and attachments are left alone: whatever remains was added during the send and belongs
    // to the next capture.
    setPhase(Phase::editing);
    setError(std::nullopt);
    setRecordingTime(0);
}

bool QuickCaptureModel::isEmpty() const
{
    return m_text.trimmed().isEmpty() && m_attachments.isEmpty();
}

bool QuickCaptureModel::canSubmit() const
{
    switch (m_phase) {
    case Phase::saving:
    case Phase::saved:
        return false;
    // The running recording is content in itself, so text is not required.
    case Phase::recording:
        return true;
    case Phase::editing:
        break;
    }
    // Text of spaces alone does not count; a file still being read does, and submit() then waits
    // for it.
    return !m_text.trimmed().isEmpty() || !m_attachments.isEmpty();
}

bool QuickCaptureModel::isBusy() const
{
    return m_phase == Phase::recording || m_awaitingPermission || m_phase == Phase::saving;
}

qint64 QuickCaptureModel::totalAttachmentBytes() const
{
    qint64 total = 0;
    // Files still being read hold no data and add zero, so the reader's budget is what the
    // finished ones leave free.
    for (const CaptureAttachment& attachment : m_attachments)
        total += attachment.data.size();
    return total;
}

QString QuickCaptureModel::errorMessage(const BWDataError& error)
{
    // Only a server error carries on to the status below; the other kinds have a text of their
    // own.
    switch (error.kind()) {
    case BWDataError::Kind::signedOut:
        return tr("Sign in to Brindlewick to save captures.");
    case BWDataError::Kind::offline:
        return tr("Couldn't reach Brindlewick. Check your connection and try again.");
    case BWDataError::Kind::decoding:
        return tr("Brindlewick sent something unexpected. Try again soon.");
    case BWDataError::Kind::server:
        break;
    }
    switch (error.status()) {
    case 400:
        return tr("That didn't go through. Check it and try again.");
    case 402:
        return tr("That needs a paid plan.");
    case 403:
        return tr("You don't have access to that.");
    case 404:
        return tr("That item is gone. It may have been handled already.");
    case 409:
        return tr("That changed somewhere else. Refresh and try again.");
    case 413:
        return tr("That's too big to send. Try fewer or smaller files.");
    case 429:
        return tr("Too many requests. Try again in a minute.");
    // Covers every status not listed, including the 5xx range.
    default:
        return tr("Brindlewick is having trouble right now. Try again soon.");
    }
}

void QuickCaptureModel::requestFocus()
{
    // A counter instead of a flag: going from 3 to 4 is a change even if the previous request was
    // never acted on.
    ++m_focusRequest;
    Q_EMIT focusRequestChanged();
}

void QuickCaptureModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void QuickCaptureModel::setError(std::optional<QString> error)
{
    // Two absent errors compare equal, so clearing an already clear error emits nothing.
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void QuickCaptureModel::setAwaitingPermission(bool awaiting)
{
    if (m_awaitingPermission == awaiting)
        return;
    m_awaitingPermission = awaiting;
    Q_EMIT awaitingPermissionChanged();
}

void QuickCaptureModel::setRecordingTime(double time)
{
    if (m_recordingTime == time)
        return;
    m_recordingTime = time;
    Q_EMIT recordingTimeChanged();
}

void QuickCaptureModel::setAttachments(QList<CaptureAttachment> attachments)
{
    // Compares the whole lists; code that edits m_attachments in place emits the signal itself.
    if (m_attachments == attachments)
        return;
    m_attachments = std::move(attachments);
    Q_EMIT attachmentsChanged();
}
