/*
 * Checks the capture panel in two ways: the placement arithmetic as plain functions, and the rest
 * through a CapturePanelController built anew for each test. init() hands the controller a fake
 * recorder, a fake uploader, a clock that the tests advance by hand, and hooks that note their
 * calls in m_calls. A test prepares the fakes, sends keys or clicks to real widgets, then reads
 * the model, the panel and m_calls. Focus and window activation come from the window system some
 * time after they are asked for, so tests that depend on them wait with the QTRY macros.
 */
#include "CaptureFakes.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/panel/CapturePanel.h"
#include "Brindlewick/capture/panel/CapturePanelController.h"
#include "Brindlewick/capture/panel/CapturePanelPlacement.h"
#include "Brindlewick/capture/views/CaptureIconButton.h"
#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/capture/views/QuickCaptureView.h"
#include "Brindlewick/style/buttons/GlanceTextButton.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace CapturePanelPlacement;
using Phase = QuickCaptureModel::Phase;

// Lets a list of screens travel through a test data column, which stores its values by metatype.
Q_DECLARE_METATYPE(QList<CapturePanelPlacement::Screen>)

class TestCapturePanel : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeRecorder> m_recorder;
    // Shared with the controller through a hook, so a test can still set hold or failWith after
    // the controller exists.
    std::shared_ptr<FakeUploader> m_uploader;
    std::shared_ptr<platform::FixedClock> m_clock;
    // Its hooks reach back into this object through `this`, so it must not outlive the other
    // fields; cleanup() sees to that.
    std::unique_ptr<CapturePanelController> m_controller;
    // The hooks' calls in the order they came; deliveryFollowUp() compares the order too.
    QStringList m_calls;
    // The isSignedIn hook reads this afresh at each call, so a test sets it before show().
    bool m_signedIn = true;

private Q_SLOTS:
    void screenUnderPointer_data()
    {
        QTest::addColumn<QList<Screen>>("screens");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QRect>("area");
        // The available area differs from the first rectangle on both screens, so handing back the
        // wrong one of the two fails a row.
        const Screen left{{0, 0, 1440, 900}, {0, 25, 1440, 850}};
        const Screen right{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1040}};
        QTest::newRow("on the left") << QList<Screen>{left, right} << QPoint(100, 100) << 0 << left.available;
        QTest::newRow("on the right") << QList<Screen>{left, right} << QPoint(1500, 10) << 0 << right.available;
        // The left screen covers x from 0 to 1439, so x = 1440 is already the first column of the
        // right one.
        QTest::newRow("right edge belongs to the next")
            << QList<Screen>{left, right} << QPoint(1440, 10) << 0 << right.available;
        // The last row of a 900 pixel high screen is 899. No screen holds y = 900, and the
        // primary, index 0, answers.
        QTest::newRow("bottom edge is off the screen") << QList<Screen>{left} << QPoint(10, 900) << 0 << left.available;
        QTest::newRow("nowhere: the primary") << QList<Screen>{left, right} << QPoint(-5, -5) << 1 << right.available;
        // A primary of -1 means there is none, and it must not be used as an index into the list.
        QTest::newRow("nowhere, no primary: the first")
            << QList<Screen>{left, right} << QPoint(-5, -5) << -1 << left.available;
        // Even an empty list gives a usable area, a fixed 1440x900 at the origin.
        QTest::newRow("no screens") << QList<Screen>{} << QPoint(0, 0) << -1 << QRect(0, 0, 1440, 900);
    }
    void screenUnderPointer()
    {
        QFETCH(QList<Screen>, screens);
        QFETCH(QPoint, pointer);
        QFETCH(int, primary);
        QFETCH(QRect, area);
        QCOMPARE(availableAreaUnderPointer(screens, pointer, primary), area);
    }

    void frame_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        // Top edge a quarter down: 225 from the top of 900 (675 up from the bottom).
        QTest::newRow("1440x900") << QSize(640, 92) << QRect(0, 0, 1440, 900) << QRect(400, 225, 640, 92);
        // The area's own origin counts: x is 1440 + (1920 - 640) / 2 = 2080, y is 25 + 1040 / 4 =
        // 285.
        QTest::newRow("offset area") << QSize(640, 92) << QRect(1440, 25, 1920, 1040) << QRect(2080, 285, 640, 92);
        // The width is cut to the area's 500, which puts x at 0; the height stays 92.
        QTest::newRow("narrow area") << QSize(640, 92) << QRect(0, 0, 500, 900) << QRect(0, 225, 500, 92);
        // From 225 the panel would end at 1025, past the area's 900, so its top moves up to 900 -
        // 800 = 100.
        QTest::newRow("tall panel moves up") << QSize(640, 800) << QRect(0, 0, 1440, 900) << QRect(400, 100, 640, 800);
        // No position fits 1200 into 900, so the height is cut to 900 and the top lands on 0.
        QTest::newRow("too tall: cut to the area")
            << QSize(640, 1200) << QRect(0, 0, 1440, 900) << QRect(400, 0, 640, 900);
        // Centring gives (1441 - 640) / 2 = 400.5, which goes to 401, not down to 400 as integer
        // division would.
        QTest::newRow("odd width rounds half away")
            << QSize(640, 92) << QRect(0, 0, 1441, 900) << QRect(401, 225, 640, 92);
    }
    void frame()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        QCOMPARE(panelFrame(size.width(), size.height(), available), frame);
    }

    // Growing from 92 to 180 moves only the bottom edge; a panel that gets taller as the user
    // types must not jump.
    void fitKeepsTheTop() { QCOMPARE(fittedFrame(QRect(400, 225, 640, 92), 180), QRect(400, 225, 640, 180)); }

    // Qt Test runs this before each data row as well, so no row inherits text, attachments or
    // calls from the one before.
    void init()
    {
        m_recorder = std::make_shared<FakeRecorder>();
        m_uploader = std::make_shared<FakeUploader>();
        m_clock = std::make_shared<platform::FixedClock>(platform::Instant::fromSecondsSince1970(1000));
        m_calls.clear();
        m_signedIn = true;
        CapturePanelHooks hooks;
        hooks.uploader = [this] { return m_uploader; };
        hooks.isSignedIn = [this] { return m_signedIn; };
        hooks.refreshSnapshot = [this] { m_calls << "refresh"; };
        hooks.capturesChanged = [this] { m_calls << "captures-changed"; };
        hooks.openSignIn = [this] { m_calls << "sign-in"; };
        m_controller = std::make_unique<CapturePanelController>(hooks, m_recorder, m_clock);
    }
    // Destroys the controller while the fakes and m_calls, which its hooks use, are still there.
    void cleanup() { m_controller.reset(); }

    void showsWithTheEditorFocused()
    {
        m_controller->show();
        CapturePanel* panel = m_controller->panel();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->windowFlags().testFlag(Qt::Tool));
        QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // cardGeometry() leaves out the shadow margins, so the width is the card's 640 and not the
        // wider window's.
        QCOMPARE(panel->cardGeometry().width(), 640);
        QTRY_VERIFY(panel->view()->editor()->hasFocus());
        // The panel fits the card once the card reports its height.
        QTRY_COMPARE(panel->cardGeometry().height(), panel->view()->height());
        QCOMPARE(m_controller->contentHeight(), panel->view()->height());
        const QMargins margins = panel->shadowMargins();
        QCOMPARE(panel->view()->pos(), QPoint(margins.left(), margins.top()));
        // The strip's geometry is in window coordinates, so the margins come off first. On the 640
        // wide card it leaves 64 free on each side: 64 + 512 + 64.
        QCOMPARE(panel->dragStrip()->geometry().translated(-margins.left(), -margins.top()), QRect(64, 0, 512, 10));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("hides");
        QTest::newRow("esc") << int(Qt::Key_Escape) << 0 << true;
        QTest::newRow("ctrl w") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
        // Ctrl+W closes only with Ctrl alone; one more modifier makes it a different shortcut,
        // which must leave the panel open.
        QTest::newRow("ctrl shift w") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("ctrl alt w") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::AltModifier) << false;
    }
    // The keys go to the editor, where the user's focus is, so a closing key has to work from
    // inside the text widget and not just at the panel.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, hides);
        m_controller->show();
        CaptureTextView* editor = m_controller->panel()->view()->editor();
        QTRY_VERIFY(editor->hasFocus());
        editor->setPlainText("kept");
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_controller->panel()->isVisible(), !hides);
        if (hides) {
            // The unsent text waits for the next show.
            m_controller->show();
            QCOMPARE(m_controller->panel()->view()->editor()->toPlainText(), "kept");
        }
    }

    // The device fails while the phase still reads recording (before the
    // meter's next tick has seen it): nothing records any more, so Esc
    // closes the panel, and what was recorded before the failure is kept.
    void escClosesAfterTheRecorderFailed_data()
    {
        QTest::addColumn<bool>("recordedBefore");
        QTest::newRow("at once") << false;
        QTest::newRow("after a while") << true;
    }
    void escClosesAfterTheRecorderFailed()
    {
        QFETCH(bool, recordedBefore);
        m_controller->show();
        QuickCaptureModel* model = m_controller->model();
        QTRY_VERIFY(m_controller->panel()->view()->editor()->hasFocus());
        model->toggleRecording();
        QTRY_COMPARE(model->phase(), Phase::recording);
        m_recorder->failed = true;
        if (recordedBefore)
            m_recorder->result = RecordedAudio{"aac", 2.0};
        // Going by the phase alone, Esc would stop the recording and leave the panel open, as
        // recordingKeys() expects while the recorder still works.
        QTest::keyClick(m_controller->panel(), Qt::Key_Escape);
        QVERIFY(!m_controller->panel()->isVisible());
        QCOMPARE(model->phase(), Phase::editing);
        // The failure itself adds no attachment; there is one only when the recorder has audio to
        // give back.
        QTRY_COMPARE(model->attachments().size(), recordedBefore ? 1 : 0);
        // A failed recorder is still stopped, and just once, though Esc both ends the recording
        // and hides the panel.
        QCOMPARE(m_recorder->stops, 1);
    }

    // Covers a recorder that works: Esc ends the recording without closing, and Enter ends it and
    // sends in one step.
    void recordingKeys()
    {
        m_controller->show();
        QuickCaptureModel* model = m_controller->model();
        QTRY_VERIFY(m_controller->panel()->view()->editor()->hasFocus());
        model->toggleRecording();
        QTRY_COMPARE(model->phase(), Phase::recording);
        // Esc stops and keeps the recording; the panel stays.
        m_recorder->result = RecordedAudio{"aac", 3.0};
        QTest::keyClick(m_controller->panel(), Qt::Key_Escape);
        QCOMPARE(model->phase(), Phase::editing);
        QVERIFY(m_controller->panel()->isVisible());
        QCOMPARE(model->attachments().size(), 1);
        // Return while recording saves (and keeps) the recording.
        model->toggleRecording();
        QTRY_COMPARE(model->phase(), Phase::recording);
        // Enter on the keypad carries KeypadModifier, so a check for a key without any modifiers
        // would miss it.
        QTest::keyClick(m_controller->panel(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(m_uploader->calls.size(), 1);
    }

    // The snapshot is refreshed before the web app hears of the change, each once for one upload.
    // The clock stands still throughout, so the panel's closing has to come from a real timer.
    void deliveryFollowUp()
    {
        m_controller->show();
        m_controller->model()->setText("buy milk");
        QTest::keyClick(m_controller->panel()->view()->editor(), Qt::Key_Return);
        QTRY_COMPARE(m_calls, QStringList({"refresh", "captures-changed"}));
        QCOMPARE(m_uploader->calls.size(), 1);
        // "Captured", then the panel closes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->panel()->isVisible(), 3000);
    }

    void editsDuringSavingAreKept_data()
    {
        QTest::addColumn<bool>("retypes");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("files");
        // The first note and a.txt leave with the upload. The text was not edited since, so the
        // editor ends up empty, while b.txt came too late and stays.
        QTest::newRow("sent, text untouched") << false << false << QString() << QStringList{"b.txt"};
        QTest::newRow("sent, a second draft typed")
            << true << false << QStringLiteral("second draft") << QStringList{"b.txt"};
        // After a failure nothing was delivered, so a.txt stays beside b.txt, and the newer draft
        // is not overwritten with the first note.
        QTest::newRow("failed, a second draft typed")
            << true << true << QStringLiteral("second draft") << QStringList{"a.txt", "b.txt"};
    }
    // Sends a note with one file, holds the upload, edits the capture meanwhile, then lets the
    // upload end. What was sent must be what was there at Return, and what is left must be what
    // the upload did not take.
    void editsDuringSavingAreKept()
    {
        QFETCH(bool, retypes);
        QFETCH(bool, fails);
        QFETCH(QString, text);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        // Goes through the clipboard and Ctrl+V, so the file takes the editor's own paste path.
        // The clipboard takes ownership of the mime data.
        const auto pasteFile = [&](const QString& name, QWidget* editor) {
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(dir.filePath(name))});
            QGuiApplication::clipboard()->setMimeData(data);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        };
        // Set before Return, so that the upload stays open until release() and the phase stays at
        // saving for the edits below.
        m_uploader->hold = true;
        if (fails)
            m_uploader->failWith = BWDataError::offline();
        m_controller->show();
        QuickCaptureModel* model = m_controller->model();
        CaptureTextView* editor = m_controller->panel()->view()->editor();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(editor, "first note");
        pasteFile("a.txt", editor);
        QCOMPARE(model->attachments().size(), 1);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m_uploader->calls.size(), 1);
        QCOMPARE(model->phase(), Phase::saving);

        // While the upload is slow: Esc, another window, the shortcut again,
        // more typing and a file.
        QTest::keyClick(editor, Qt::Key_Escape);
        // During a save Esc only hides the panel; the upload goes on and the model keeps its
        // content.
        QVERIFY(!m_controller->panel()->isVisible());
        // A window that really takes the activation, so that showing the panel again has to win
        // the focus back.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        m_controller->toggle();
        // Fetched again after the second show instead of trusting the old pointer, since the card
        // belongs to the panel.
        editor = m_controller->panel()->view()->editor();
        QTRY_VERIFY(editor->hasFocus());
        if (retypes) {
            // Selecting everything first makes the typing replace the first note; without it the
            // text would become "first notesecond draft".
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, "second draft");
        }
        pasteFile("b.txt", editor);
        QCOMPARE(model->attachments().size(), 2);

        m_uploader->release();
        QTRY_COMPARE(model->phase(), fails ? Phase::editing : Phase::saved);
        // The body was fixed at Return: it holds one attachment although the model has two by now.
        const QJsonObject sent = *m_uploader->calls.first().body;
        QCOMPARE(sent.value("content").toString(), QStringLiteral("first note"));
        QCOMPARE(sent.value("attachments").toArray().size(), 1);
        QCOMPARE(model->text(), text);
        QCOMPARE(editor->toPlainText(), text);
        QStringList kept;
        for (const CaptureAttachment& attachment : model->attachments())
            kept << attachment.filename;
        QCOMPARE(kept, files);
    }

    // The paper clip opens the file chooser: the panel waits behind it (the
    // modal watch) instead of hiding, and eleven files chosen leave ten
    // attached and the limit's message on screen once the chooser closes.
    void fileChooserKeepsThePanelAndShowsTheLimit()
    {
        QTemporaryDir dir;
        QStringList names;
        // Eleven files, one more than the limit, so the last one is turned away and the message
        // appears.
        for (int i = 0; i < 11; ++i) {
            names << QStringLiteral("f%1.txt").arg(i);
            QFile file(dir.filePath(names.last()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        m_controller->show();
        QTRY_VERIFY(m_controller->panel()->isActiveWindow());
        // Moves past the time in which the panel takes a lost focus back. At 2 s losing the focus
        // would hide it, as losingFocus() shows, so staying visible has to come from the modal
        // watch.
        m_clock->advance(2.0);
        QTest::mouseClick(m_controller->panel()->view()->attachButton(), Qt::LeftButton);
        // The click has returned although the chooser is still open, so the test can go on to
        // operate the dialog.
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QTRY_VERIFY(m_controller->isModalWatchRunning());
        QVERIFY(m_controller->panel()->isVisible());

        // Lets the names typed below be relative to the temporary directory.
        dialog->setDirectory(dir.path());
        // This is the object name inside Qt's own file dialog; a native chooser would have no such
        // child, and the test would stop here.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // Qt's dialog takes several files as quoted names with spaces between them: "f0.txt"
        // "f1.txt" and so on.
        QStringList quoted;
        for (const QString& file : names)
            quoted << QLatin1Char('"') + file + QLatin1Char('"');
        name->setFocus();
        QTest::keyClicks(name, quoted.join(QLatin1Char(' ')));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(m_controller->model()->attachments().size(), 10);
        QTRY_COMPARE(m_controller->model()->error(), std::optional<QString>("You can attach up to 10 files."));
        QTRY_VERIFY(!m_controller->isModalWatchRunning());
        QTRY_VERIFY(m_controller->panel()->isActiveWindow());
        QVERIFY(m_controller->panel()->view()->errorLine()->isVisible());
    }

    // A fit grows the card from where it was placed, also when the window
    // system reported the window elsewhere meanwhile; once the user moves
    // the panel by its strip, from where the user put it.
    void fitsKeepThePlacement_data()
    {
        QTest::addColumn<bool>("userMoves");
        QTest::newRow("reported at the corner") << false;
        QTest::newRow("moved by the user") << true;
    }
    void fitsKeepThePlacement()
    {
        QFETCH(bool, userMoves);
        m_controller->show();
        CapturePanel* panel = m_controller->panel();
        CaptureTextView* editor = panel->view()->editor();
        QTRY_VERIFY(editor->hasFocus());
        // Waits for the first fit; otherwise `placed` could hold a height that changes without any
        // typing.
        QTRY_COMPARE(panel->cardGeometry().height(), panel->view()->height());
        const QRect placed = panel->cardGeometry();
        // A press and release on the strip tells the panel that the user has taken hold of it. The
        // move itself is the same call in both rows, so only this press tells them apart.
        if (userMoves) {
            QTest::mousePress(panel->dragStrip(), Qt::LeftButton);
            QTest::mouseRelease(panel->dragStrip(), Qt::LeftButton);
        }
        panel->move(0, 0);
        // Not (0, 0): the window went there, and the card sits inside it by the shadow margins.
        const QPoint moved = panel->cardGeometry().topLeft();
        QTest::keyClicks(editor, "one");
        // Shift+Return starts a new line instead of sending, and the second line makes the card
        // taller, which brings on a fit.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, "two");
        QTRY_VERIFY(panel->cardGeometry().height() > placed.height());
        // Without a press on the strip, the fit puts the card back where it was placed and undoes
        // the move to the corner.
        QCOMPARE(panel->cardGeometry().topLeft(), userMoves ? moved : placed.topLeft());
    }

    // Showing again reuses the card: nothing is rebuilt while the look stays.
    void theCardIsKeptAcrossShows()
    {
        m_controller->show();
        // A QPointer turns null when its widget is deleted, so a rebuilt card is noticed even if
        // the new one gets the same address.
        const QPointer<QuickCaptureView> card = m_controller->panel()->view();
        m_controller->hide();
        m_controller->show();
        QVERIFY(card);
        QCOMPARE(m_controller->panel()->view(), card.data());
    }

    void titleIsQuickCapture()
    {
        m_controller->show();
        QCOMPARE(m_controller->panel()->windowTitle(), QStringLiteral("Quick Capture"));
    }

    void signInHandOff()
    {
        // Set before show(), which then offers the sign-in button.
        m_signedIn = false;
        m_controller->show();
        QVERIFY(m_controller->panel()->view()->signInButton()->isVisible());
        m_controller->panel()->view()->signInButton()->click();
        // The panel gets out of the way of the sign-in, and the hook is called just once.
        QVERIFY(!m_controller->panel()->isVisible());
        QCOMPARE(m_calls, QStringList({"sign-in"}));
    }

    void losingFocus_data()
    {
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("visible");
        QTest::newRow("0.5 s: taken back") << 0.5 << false << true;
        // The limit is inclusive: a loss of focus exactly 1 s after showing counts as the user's
        // own and hides the panel, while at 0.5 s the panel takes the focus back.
        QTest::newRow("1 s: hidden") << 1.0 << false << false;
        QTest::newRow("1 s while recording: stays") << 1.0 << true << true;
    }
    void losingFocus()
    {
        QFETCH(double, after);
        QFETCH(bool, busy);
        QFETCH(bool, visible);
        m_controller->show();
        if (busy) {
            m_controller->model()->toggleRecording();
            QTRY_COMPARE(m_controller->model()->phase(), Phase::recording);
        }
        // Another window takes the focus; the panel's check runs one turn later.
        m_clock->advance(after);
        QWidget other;
        other.show();
        other.activateWindow();
        if (!visible)
            QTRY_VERIFY(!m_controller->panel()->isVisible());
        else if (!busy)
            QTRY_VERIFY(m_controller->panel()->isActiveWindow());
        // A panel that is to stay while recording gives no change to wait for. This pause leaves
        // time for a late hide, which would otherwise go unseen.
        QTest::qWait(50);
        QCOMPARE(m_controller->panel()->isVisible(), visible);
    }

    // Looks at single pixels of the grabbed window. They are counted in image pixels, so the
    // points match widget coordinates only at a device pixel ratio of 1.
    void compositedPanelPaintsItsShadowInItsMargins()
    {
        m_controller->show();
        CapturePanel* panel = m_controller->panel();
        QVERIFY(panel->isCompositing());
        const QMargins margins = panel->shadowMargins();
        // The shadow falls downwards and needs more room below the card than above it.
        QVERIFY(margins.bottom() > margins.top());
        // With a compositor the transparent margins shape the window, so no mask may cut into the
        // shadow.
        QVERIFY(panel->mask().isEmpty());
        const QImage image = panel->grab().toImage();
        QDir().mkpath(BW_STYLE_PNG_DIR);
        image.save(BW_STYLE_PNG_DIR "/capture-panel-composited.png"); // for a person to look at
        const QRect card = panel->rect().marginsRemoved(margins);
        // Beside the card, under its bottom edge: a soft dark shadow.
        const QColor below = image.pixelColor(card.center().x(), card.bottom() + 4);
        QVERIFY2(below.alpha() > 8 && below.alpha() < 128, qPrintable(QString::number(below.alpha())));
        QCOMPARE(below.red(), 0);
        // Far out in the margin: nothing.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        // The card itself is opaque.
        QCOMPARE(image.pixelColor(card.center()).alpha(), 255);
    }

    // Switches an open panel to the plain look and back; the card must keep its place on the
    // screen both times.
    void withoutACompositorTheWindowIsTheCardCutRound()
    {
        m_controller->show();
        CapturePanel* panel = m_controller->panel();
        // Taken before the switch. Without margins the window itself has to shrink to exactly this
        // rectangle.
        const QRect card = panel->cardGeometry();
        panel->setCompositing(false);
        QCOMPARE(panel->shadowMargins(), QMargins());
        QCOMPARE(panel->geometry(), card);
        QCOMPARE(panel->view()->pos(), QPoint(0, 0));
        // The corners are outside the window's shape, the card inside it.
        const QRegion mask = panel->mask();
        QVERIFY(!mask.contains(QPoint(0, 0)));
        QVERIFY(!mask.contains(QPoint(card.width() - 1, card.height() - 1)));
        // Sixteen pixels in from the left the shape already reaches the second row, which bounds
        // how far the rounding may go.
        QVERIFY(mask.contains(QPoint(16, 1)));
        QVERIFY(mask.contains(QPoint(card.width() / 2, card.height() / 2)));
        // Under the card, the card's colour: no translucent pixel anywhere.
        const QImage image = panel->grab().toImage();
        // The same point is fully transparent in the composited test; here nothing blends the
        // window with what lies behind, so it has to be painted.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 255);
        panel->setCompositing(true);
        QCOMPARE(panel->cardGeometry(), card);
        QVERIFY(panel->mask().isEmpty());
    }

    // One call both opens and closes. The second comes only once the panel is active, as when the
    // user presses the shortcut with the panel in front.
    void toggle()
    {
        m_controller->toggle();
        QVERIFY(m_controller->panel()->isVisible());
        QTRY_VERIFY(m_controller->panel()->isActiveWindow());
        m_controller->toggle();
        QVERIFY(!m_controller->panel()->isVisible());
    }
};

QTEST_MAIN(TestCapturePanel)
#include "tst_capture_panel.moc"
