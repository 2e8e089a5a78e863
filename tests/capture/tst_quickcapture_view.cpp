/*
 * Runs a QuickCaptureView on top of a QuickCaptureModel whose recorder, uploader and scheduler are
 * replaced by fakes, and judges it by rendered pixels, widget state and what reaches the model.
 * Before each test init() builds a new model with its fakes; the test then calls makeView(), often
 * after preparing the model, and cleanup() takes both down again. Files are read asynchronously,
 * so checks that depend on their content wait with the QTRY macros, while states that must hold at
 * once are compared directly. Drags arrive either as events sent to the view or through the window
 * system interface, where Qt picks the widget itself.
 */
#include "CaptureFakes.h"
#include "style/StyleRendering.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/views/AttachmentChip.h"
#include "Brindlewick/capture/views/CaptureIconButton.h"
#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/style/buttons/GlanceTextButton.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

using namespace std::chrono_literals;
using namespace StyleRendering;
using Phase = QuickCaptureModel::Phase;

// Lets a test's data table carry the theme in a column, for QFETCH to read back.
Q_DECLARE_METATYPE(GlanceTheme)

class TestQuickCaptureView : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeRecorder> m_recorder;
    std::shared_ptr<FakeUploader> m_uploader;
    std::shared_ptr<ManualScheduler> m_scheduler;
    std::unique_ptr<QuickCaptureModel> m_model;
    // Built on a raw pointer to m_model, so the view has to go first. Declaring it after the model
    // keeps that order even when the members are destroyed without cleanup().
    std::unique_ptr<QuickCaptureView> m_view;
    // Replaced in init() and not in cleanup(), so a test's files outlive its view and model.
    std::unique_ptr<QTemporaryDir> m_files;
    // Read by the model's callback at the time of asking, so a test can change it after init() has
    // built the model.
    bool m_signedIn = true;
    int m_drops = 0;

    // Returns with the window exposed, which the isVisible() checks, the rendering and
    // windowHandle() rely on.
    void makeView(GlanceTheme theme)
    {
        m_view = std::make_unique<QuickCaptureView>(m_model.get(), theme);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Writes a scratch file and returns its URL. The QFile closes on leaving the function, so the
    // content is on disk before the caller can hand the URL on.
    QUrl file(const QString& name, const QByteArray& content = "hello")
    {
        QFile f(m_files->filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return QUrl::fromLocalFile(f.fileName());
    }

    // Starts a recording and brings it to a given time and level. The fake's values are set before
    // the scheduler moves on, because the 50 ms step is what makes the model read them.
    void record(double seconds, float level)
    {
        m_model->toggleRecording();
        QTRY_COMPARE(m_model->phase(), Phase::recording);
        m_recorder->time = seconds;
        m_recorder->nextLevel = level;
        m_scheduler->advance(50ms);
    }

    // Sends a whole drag of `data` over the view and drops it; whether the
    // drag was taken.
    bool drop(QMimeData* data)
    {
        const QPoint middle = m_view->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(m_view.get(), &enter);
        // A widget that refuses the enter event gets no drop from Qt either, so the helper stops
        // here as a real drag would.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(middle, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(m_view.get(), &dropped);
        return dropped.isAccepted();
    }

    // Keeps the picture under `name` for a person to look at and returns the same picture for
    // pixel checks.
    QImage shot(const QString& name)
    {
        QImage image = render(*m_view);
        keep(image, name);
        return image;
    }

private Q_SLOTS:
    // Runs once before all tests, so the bundled fonts are registered before the first view is
    // laid out.
    void initTestCase() { Typefaces::registerBundled(); }

    void init()
    {
        m_recorder = std::make_shared<FakeRecorder>();
        m_uploader = std::make_shared<FakeUploader>();
        m_scheduler = std::make_shared<ManualScheduler>();
        m_signedIn = true;
        m_drops = 0;
        // The lambda holds its own shared pointer to this test's uploader, so a sender that lives
        // on does not pick up the next test's one.
        auto sender = std::make_shared<CaptureSender>([uploader = m_uploader] { return uploader; });
        m_model = std::make_unique<QuickCaptureModel>(
            sender, m_recorder, [this] { return m_signedIn; }, platform::Clock::system(), m_scheduler);
        m_model->onFilesDropped = [this] { ++m_drops; };
        m_files = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The view goes before the model it points to.
        m_view.reset();
        m_model.reset();
    }

    void phases_data()
    {
        QTest::addColumn<GlanceTheme>("theme");
        QTest::newRow("light") << GlanceTheme::light;
        QTest::newRow("dark") << GlanceTheme::dark;
    }
    // Walks one model through its phases in order. The stages build on each other: the text and
    // file added while editing are what the later submit has to save.
    void phases()
    {
        QFETCH(GlanceTheme, theme);
        const GlancePalette palette{theme};
        const QString suffix = glanceThemeRawValue(theme);
        makeView(theme);
        QCOMPARE(m_view->width(), 640);

        // Editing, empty: nothing to save.
        QImage image = shot("view-editing-empty-" + suffix);
        QVERIFY(!m_view->saveButton()->isEnabled());
        const QPoint save = m_view->saveButton()->geometry().center();
        // Ten pixels below the centre the sample misses the line of the label and reads the
        // button's fill.
        QVERIFY(near(image.pixelColor(save + QPoint(0, 10)), palette.hoverFill()));
        QVERIFY(near(image.pixelColor(320, 4), palette.background()));
        // Row 0 is the border line, while row 4 above is already inside the card.
        QVERIFY(near(image.pixelColor(320, 0), palette.hairline(), 12));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // outside the rounded corner
        // The fifth row from the bottom: a height of 200 gives row 195, inside the hint bar and
        // clear of the border.
        const int hintTop = m_view->height() - 1 - 4;
        QVERIFY(near(image.pixelColor(320, hintTop), palette.card()));
        QCOMPARE(m_view->attachButton()->symbol(), "paperclip");
        QCOMPARE(m_view->attachButton()->toolTip(), "Attach files");
        QCOMPARE(m_view->keyHints().size(), 3);

        // Editing with text and a chip: the save button fills.
        m_model->setText("Call the plumber");
        m_model->addFiles({file("invoice.pdf")});
        // The file's content arrives later through the event loop; the picture is taken once it is
        // in.
        QTRY_VERIFY(!m_model->isReadingFiles());
        image = shot("view-editing-filled-" + suffix);
        QVERIFY(m_view->saveButton()->isEnabled());
        QVERIFY(
            near(image.pixelColor(m_view->saveButton()->geometry().center() + QPoint(0, 10)), palette.primaryFill()));

        // Recording.
        record(65.9, 0.6f);
        image = shot("view-recording-" + suffix);
        QVERIFY(near(image.pixelColor(320, m_view->height() - 5), palette.card()));
        QVERIFY(m_view->recordingRow()->isVisible());
        QVERIFY(!m_view->editor()->isVisible());
        QVERIFY(!m_view->attachButton()->isVisible());
        QCOMPARE(m_view->recordButton()->symbol(), "stop.fill");
        QCOMPARE(m_view->recordButton()->colour(), palette.accent());
        QCOMPARE(m_view->recordButton()->toolTip(), "Stop recording");
        QCOMPARE(m_view->clock()->text(), "1:05");
        QCOMPARE(m_view->recordingRow()->accessibleName(), "Recording, 65 seconds");
        const QList<QPair<QString, QString>> recordingHints{{"return", "Save"}, {"esc", "Stop"}};
        QCOMPARE(m_view->keyHints(), recordingHints);
        m_model->discardRecording();
        QCOMPARE(m_model->phase(), Phase::editing);

        // Saving, then saved.
        m_model->submit();
        // Compared without waiting: the phase has to change inside submit(). The saving look must
        // be captured before the QTRY below turns the event loop and lets the upload finish.
        QCOMPARE(m_model->phase(), Phase::saving);
        shot("view-saving-" + suffix);
        QVERIFY(!m_view->attachButton()->isEnabled());
        QVERIFY(!m_view->recordButton()->isEnabled());
        QTRY_COMPARE(m_model->phase(), Phase::saved);
        image = shot("view-saved-" + suffix);
        QVERIFY(m_view->savedOverlay()->isVisible());
        // Low on the card, where the hint bar was while editing, the plain background now shows.
        QVERIFY(near(image.pixelColor(40, m_view->height() - 8), palette.background()));
    }

    void heightFollowsTheContent()
    {
        makeView(GlanceTheme::light);
        QSignalSpy heights(m_view.get(), &QuickCaptureView::heightChanged);
        const int base = m_view->height();
        QVERIFY(!m_view->chipArea()->isVisible());
        m_model->addFiles({file("a.txt")});
        QTRY_VERIFY(m_view->height() > base);
        QVERIFY(m_view->chipArea()->isVisible());
        // The last reported height must be the one the view really has, as a listener would size
        // itself by it.
        QCOMPARE(heights.last().at(0).toInt(), m_view->height());
        const int withChip = m_view->height();

        // A long message wraps inside the card and grows it.
        QString name = QStringLiteral("missing");
        // The name grows to 7 + 10 * 7 + 20 * 8 = 237 characters, with spaces to wrap at and still
        // below the usual 255-byte limit for a file name. The file is never written, so reading it
        // fails.
        for (int i = 0; i < 30; ++i)
            name += QStringLiteral(" part %1").arg(i);
        m_model->addFiles({QUrl::fromLocalFile(m_files->filePath(name))});
        QTRY_VERIFY(m_model->error().has_value());
        QTRY_VERIFY(m_view->height() > withChip + 10);
        // Two line heights or more prove that the message wrapped and was not cut off.
        QVERIFY(m_view->errorLine()->height() >= QFontMetrics(m_view->errorLine()->font()).height() * 2);
        shot("view-error");
        // Counted after the layout has settled, so a signal from the repaint below would show as a
        // difference.
        const int count = heights.size();
        m_view->update();
        QCoreApplication::processEvents();
        QCOMPARE(heights.size(), count); // unchanged heights are not reported
    }

    void signInAndVoicePreference()
    {
        m_signedIn = false;
        BWCapturePreference preference;
        preference.startsWithVoice = true;
        // Set before the view exists, so this covers the state a view starts from, not a later
        // change.
        m_model->setPreference(preference);
        makeView(GlanceTheme::light);
        const GlancePalette palette{GlanceTheme::light};
        QVERIFY(m_view->signInButton()->isVisible());
        QCOMPARE(m_view->signInButton()->colour(), palette.accent());
        // The accent colour comes from the voice preference here, as the test has started no
        // recording.
        QCOMPARE(m_view->recordButton()->colour(), palette.accent());
        shot("view-signed-out");
        int signIns = 0;
        // Set after the view was made: the click has to use the callback the model holds at that
        // moment.
        m_model->onSignIn = [&] { ++signIns; };
        m_view->signInButton()->click();
        QCOMPARE(signIns, 1);
    }

    void dropTarget()
    {
        makeView(GlanceTheme::light);
        const GlancePalette palette{GlanceTheme::light};
        QMimeData files;
        files.setUrls({file("one.txt"), file("two.txt")});
        // Sent by hand instead of through drop(), so the highlighted state between enter and leave
        // can be looked at.
        QDragEnterEvent enter(m_view->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, {});
        QApplication::sendEvent(m_view.get(), &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(m_view->isDropTargeted());
        QImage image = shot("view-drop-targeted");
        // Row 1 lies just inside the border line. It takes the accent colour only while a drag is
        // over the card, and shows the background again after the leave.
        QVERIFY(near(image.pixelColor(320, 1), palette.accent(), 12));
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_view.get(), &leave);
        QVERIFY(!m_view->isDropTargeted());
        image = render(*m_view);
        QVERIFY(near(image.pixelColor(320, 1), palette.background(), 6));

        QVERIFY(drop(&files));
        // Two files in one drop count as one call of onFilesDropped.
        QCOMPARE(m_drops, 1);
        QTRY_COMPARE(m_model->attachments().size(), 2);
        QCOMPARE(m_model->attachments()[0].filename, "one.txt");

        QMimeData remote;
        remote.setUrls({QUrl("https://example.com/a.png")});
        QVERIFY(!drop(&remote));
        QMimeData text;
        text.setText("just words");
        QVERIFY(!drop(&text));
        // Neither the web link nor the plain text was counted or attached.
        QCOMPARE(m_drops, 1);
        QCOMPARE(m_model->attachments().size(), 2);
    }

    // Drags and drops as the window system delivers them, so Qt picks the
    // widget under the pointer: over the editor they still reach the card.
    void dropsAnywhereOnTheCardGoThroughIt_data()
    {
        QTest::addColumn<bool>("onEditor");
        QTest::newRow("over the editor") << true;
        QTest::newRow("over the hint bar") << false;
    }
    void dropsAnywhereOnTheCardGoThroughIt()
    {
        QFETCH(bool, onEditor);
        makeView(GlanceTheme::light);
        QWindow* window = m_view->windowHandle();
        const QPoint at = onEditor ? m_view->editor()->geometry().center()
                                   : QPoint(m_view->width() / 2, m_view->height() - 6);
        // Makes sure the point really hits the editor's viewport in one row and misses it in the
        // other; otherwise both rows could test the same path.
        QCOMPARE(m_view->childAt(at) == m_view->editor()->viewport(), onEditor);

        QMimeData remote;
        remote.setUrls({QUrl("https://example.com/a.png")});
        QPlatformDragQtResponse refused =
            QWindowSystemInterface::handleDrag(window, &remote, at, Qt::CopyAction, Qt::LeftButton, {});
        QVERIFY(!refused.isAccepted());
        // Dropped although the drag was refused: Qt's text editors take URLs as text by default,
        // and the link must not end up in the message.
        QWindowSystemInterface::handleDrop(window, &remote, at, Qt::CopyAction, Qt::LeftButton, {});
        QVERIFY(m_model->text().isEmpty());

        QMimeData files;
        files.setUrls({file("one.txt")});
        const QPlatformDragQtResponse taken =
            QWindowSystemInterface::handleDrag(window, &files, at, Qt::CopyAction, Qt::LeftButton, {});
        QVERIFY(taken.isAccepted());
        QVERIFY(m_view->isDropTargeted());
        QWindowSystemInterface::handleDrop(window, &files, at, Qt::CopyAction, Qt::LeftButton, {});
        QVERIFY(!m_view->isDropTargeted());
        // One, not two: the refused link before it was not counted.
        QCOMPARE(m_drops, 1);
        QTRY_COMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().filename, "one.txt");
        QVERIFY(m_model->text().isEmpty());
        QVERIFY(m_view->editor()->toPlainText().isEmpty());
    }

    // A change of the attachments keeps the chips of those that stay, and
    // a photo's thumbnail arrives once it is decoded.
    void chipsStayAcrossChanges()
    {
        makeView(GlanceTheme::light);
        QImage red(400, 300, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
        m_model->addAttachment(CaptureAttachment::upload("one.png", png));
        m_model->addAttachment(CaptureAttachment::upload("two.txt", "two"));
        // A QPointer turns null when its chip is deleted, so a list taken earlier shows later
        // which widgets were kept and which are gone. Comparing two lists compares the widgets
        // themselves, not their content.
        const auto chips = [this] {
            QList<QPointer<AttachmentChip>> found;
            for (AttachmentChip* chip : m_view->chipArea()->findChildren<AttachmentChip*>())
                found.append(chip);
            return found;
        };
        const QList<QPointer<AttachmentChip>> before = chips();
        QCOMPARE(before.size(), 2);
        QTRY_VERIFY(before.first()->showsThumbnail());

        m_model->addAttachment(CaptureAttachment::upload("three.txt", "three"));
        QCOMPARE(chips().size(), 3);
        QCOMPARE(chips().mid(0, 2), before);
        m_model->removeAttachment(m_model->attachments().first().id);
        // Waits, as the removed chip may be deleted only when the event loop runs.
        QTRY_COMPARE(chips().size(), 2);
        QVERIFY(!before.first());
        QCOMPARE(chips().first(), before.last());
    }

    // The card with photos, a document and a voice note, in both looks; the
    // PNGs are kept for a person to look at.
    void photoChips_data()
    {
        QTest::addColumn<GlanceTheme>("theme");
        QTest::newRow("light") << GlanceTheme::light;
        QTest::newRow("dark") << GlanceTheme::dark;
    }
    void photoChips()
    {
        QFETCH(GlanceTheme, theme);
        makeView(theme);
        const QList<QColor> colours{QColor(0xD9, 0x4F, 0x3D), QColor(0x3D, 0x8B, 0xD9), QColor(0x4F, 0xA8, 0x5C)};
        QList<QUrl> photos;
        for (int i = 0; i < colours.size(); ++i) {
            QImage photo(1200, 900, QImage::Format_RGB32);
            photo.fill(colours[i]);
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && photo.save(&buffer, "JPEG", 90));
            photos.append(file(QStringLiteral("IMG_40%1.jpg").arg(i + 12), jpeg));
        }
        m_model->addFiles(photos + QList<QUrl>{file("Quarterly plan.pdf", "%PDF")});
        // A voice note has no file to read, so it is the fifth chip and stays out of the pending
        // check on the first four.
        m_model->addAttachment(CaptureAttachment::recording("aac", 65, platform::Instant{}));
        // Each file's chip is there at once, quiet until its content is in.
        const QList<AttachmentChip*> chips = m_view->chipArea()->findChildren<AttachmentChip*>();
        // No event loop has run since addFiles(), so the chips must have been made inside that
        // call.
        QCOMPARE(chips.size(), 5);
        QVERIFY(std::all_of(chips.begin(), chips.begin() + 4, [](AttachmentChip* c) { return c->isThumbnailPending(); }));
        shot(QStringLiteral("view-photo-chips-reading-%1").arg(glanceThemeRawValue(theme)));
        QTRY_VERIFY(std::all_of(chips.begin(), chips.end(), [](AttachmentChip* c) { return !c->isThumbnailPending(); }));
        const QImage image = shot(QStringLiteral("view-photo-chips-%1").arg(glanceThemeRawValue(theme)));
        // The point is 17 pixels from the chip's left edge and halfway down, inside the thumbnail.
        // It is mapped to the view because the picture covers the whole view.
        const QPoint thumbnail = chips.first()->mapTo(m_view.get(), QPoint(6 + 11, chips.first()->height() / 2));
        // The tolerance leaves room for the colour shift of JPEG compression.
        QVERIFY(near(image.pixelColor(thumbnail), colours.first(), 12));
    }

    void dropPastTheLimitIsRefusedOneByOne()
    {
        makeView(GlanceTheme::light);
        for (int i = 0; i < 9; ++i)
            m_model->addFiles({file(QStringLiteral("f%1.txt").arg(i))});
        QTRY_VERIFY(!m_model->isReadingFiles());
        QCOMPARE(m_model->attachments().size(), 9);
        QMimeData files;
        files.setUrls({file("ten.txt"), file("eleven.txt")});
        // The drop as a whole is taken even though only one of its files fits. With nine attached,
        // ten.txt fills the last place and eleven.txt raises the error.
        QVERIFY(drop(&files));
        QTRY_VERIFY(m_model->error().has_value());
        QCOMPARE(m_model->attachments().size(), 10);
        QCOMPARE(m_model->attachments().last().filename, "ten.txt");
        QVERIFY(m_view->errorLine()->isVisible());
    }

    void chipRemoveReachesTheModel()
    {
        makeView(GlanceTheme::light);
        m_model->addFiles({file("a.txt"), file("b.txt")});
        // Finds one button per chip, in the order the chips were made, so the first belongs to
        // a.txt.
        auto chips = m_view->chipArea()->findChildren<QAbstractButton*>();
        QCOMPARE(chips.size(), 2);
        chips[0]->click();
        QTRY_COMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments()[0].filename, "b.txt");
    }
};

// Widgets need a QApplication, which this macro creates when QtWidgets is in use.
QTEST_MAIN(TestQuickCaptureView)
#include "tst_quickcapture_view.moc"
