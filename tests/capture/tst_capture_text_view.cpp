/*
 * Drives a CaptureTextView with synthetic keys, input-method events and clipboard data, and checks
 * what arrives in the QuickCaptureModel behind it. Before each test init() builds a new window,
 * view and model on a fake recorder and a fake uploader, and waits until the view has the focus.
 * The view's submit callback is replaced by a counter, so a submit is counted without sending; one
 * test builds a second view that keeps the default callback and follows the text to the uploader.
 * Later tests measure the fitted height and render the window to compare pixels with the palette.
 */
#include "CaptureFakes.h"
#include "style/StyleRendering.h"

#include "Brindlewick/capture/models/QuickCaptureModel.h"
#include "Brindlewick/capture/send/CaptureSender.h"
#include "Brindlewick/capture/views/CaptureTextView.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "Brindlewick/style/palette/GlancePalette.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

using namespace StyleRendering;

class TestCaptureTextView : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeRecorder> m_recorder;
    std::shared_ptr<FakeUploader> m_uploader;
    std::unique_ptr<QuickCaptureModel> m_model;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its Qt child, so it is valid from init() until cleanup() and must not
    // be deleted here.
    CaptureTextView* m_view = nullptr;
    int m_submits = 0;

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(m_view, key, modifiers); }

private Q_SLOTS:
    // Runs once before the first init(), so the bundled typefaces are registered by the time a
    // view lays out text.
    void initTestCase() { Typefaces::registerBundled(); }

    void init()
    {
        m_recorder = std::make_shared<FakeRecorder>();
        m_uploader = std::make_shared<FakeUploader>();
        // The lambda holds its own shared pointer, so the sender reaches the same fake that the
        // tests inspect through m_uploader.
        auto sender = std::make_shared<CaptureSender>([uploader = m_uploader] { return uploader; });
        m_model = std::make_unique<QuickCaptureModel>(sender, m_recorder, [] { return true; });
        m_window = std::make_unique<QWidget>();
        m_window->resize(500, 240);
        m_view = new CaptureTextView(m_model.get(), GlanceTheme::light, m_window.get());
        // Just the width is pinned. The height is left to the view, and heightFits() expects it to
        // follow fitHeight().
        m_view->setFixedWidth(480);
        m_submits = 0;
        m_view->onSubmit = [this] { ++m_submits; };
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The first showing takes the focus (the model's first request).
        QTRY_VERIFY(m_view->hasFocus());
    }

    void cleanup()
    {
        // The view was handed a raw pointer to the model, so the window that owns the view goes
        // first. The other order would leave the view pointing at a destroyed model.
        m_window.reset();
        m_model.reset();
    }

    // Plain, keypad and Ctrl Return submit and leave the text as it was; Shift and Alt Return
    // insert a line break and submit nothing. Keys and modifiers travel as ints and are cast back
    // in returnKeys().
    void returnKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("submits");
        QTest::addColumn<QString>("text");
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << 1 << "ab";
        // Qt reports the keypad's Enter as a different key and with KeypadModifier set, so a test
        // for "Return without modifiers" would miss it.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << "ab";
        QTest::newRow("shift return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0 << "ab\n";
        QTest::newRow("alt return") << int(Qt::Key_Return) << int(Qt::AltModifier) << 0 << "ab\n";
        QTest::newRow("ctrl return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 1 << "ab";
    }
    void returnKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, submits);
        QFETCH(QString, text);
        QTest::keyClicks(m_view, "ab");
        QCOMPARE(m_model->text(), "ab");
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_submits, submits);
        QCOMPARE(m_model->text(), text);
    }

    // With no callback set the key is still consumed: it does not fall through to the editor's own
    // line break.
    void returnWithoutSubmitInsertsNothing()
    {
        m_view->onSubmit = nullptr;
        QTest::keyClicks(m_view, "ab");
        press(Qt::Key_Return);
        QCOMPARE(m_model->text(), "ab");
    }

    void returnSubmitsTheModel()
    {
        // The default submit reaches the model: a capture is sent.
        CaptureTextView plain(m_model.get(), GlanceTheme::light);
        m_model->setText("buy milk");
        QTest::keyClick(&plain, Qt::Key_Return);
        // The send finishes through the event loop, so the call is awaited rather than read
        // straight after the key.
        QTRY_COMPARE(m_uploader->calls.size(), 1);
        QVERIFY(QJsonDocument(*m_uploader->calls[0].body).toJson().contains("buy milk"));
    }

    // While a preedit text is open, Return and Escape belong to the input method: neither a submit
    // nor a cancel may come of them. After the commit the same Return submits, which shows that
    // the composition was what held it back.
    void compositionIsLeftToTheInputMethod()
    {
        QInputMethodEvent preedit(QStringLiteral("ni"), {});
        QApplication::sendEvent(m_view, &preedit);
        QVERIFY(m_view->isComposing());
        QSignalSpy cancels(m_view, &CaptureTextView::cancelRequested);
        press(Qt::Key_Return);
        press(Qt::Key_Escape);
        QCOMPARE(m_submits, 0);
        QCOMPARE(cancels.size(), 0);
        // A default event has an empty preedit, so sending it with a commit string both ends the
        // composition and inserts the character.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("你"));
        QApplication::sendEvent(m_view, &commit);
        QVERIFY(!m_view->isComposing());
        QCOMPARE(m_model->text(), QString::fromUtf8("你"));
        press(Qt::Key_Return);
        QCOMPARE(m_submits, 1);
    }

    void escapeReachesThePanel()
    {
        QSignalSpy cancels(m_view, &CaptureTextView::cancelRequested);
        press(Qt::Key_Escape);
        QCOMPARE(cancels.size(), 1);
    }

    void pastePlainAndStyledText()
    {
        // The clipboard takes ownership of the mime data, so it is made with new and not deleted
        // here.
        auto* styled = new QMimeData;
        styled->setHtml("<b>bold</b> move");
        styled->setText("bold move");
        QApplication::clipboard()->setMimeData(styled, QClipboard::Clipboard);
        m_view->paste();
        QCOMPARE(m_model->text(), "bold move");
        QVERIFY(m_model->attachments().isEmpty());
        QTextCursor bold(m_view->document());
        // At position 2 charFormat() describes the character before the cursor, the "o" of "bold",
        // which the HTML marks bold. The default weight there shows that the styling was dropped.
        bold.setPosition(2);
        QCOMPARE(bold.charFormat().fontWeight(), m_view->document()->defaultFont().weight());
    }

    void pasteFilesAndImages_data()
    {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<bool>("withUrl");
        // Each pasteboard also holds text, which must not be inserted.
        QTest::newRow("file url and text") << false << true;
        QTest::newRow("image and text") << true << false;
    }
    void pasteFilesAndImages()
    {
        QFETCH(bool, withImage);
        QFETCH(bool, withUrl);
        QTemporaryDir dir;
        const QString path = dir.filePath("note.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        // Closed before the paste so that the five bytes are on disk when the file is read.
        file.close();
        auto* data = new QMimeData;
        data->setText("should not appear");
        if (withUrl)
            data->setUrls({QUrl::fromLocalFile(path)});
        if (withImage) {
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            data->setImageData(image);
        }
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        m_view->paste();
        // Checked without waiting: the attachment is listed as soon as paste() returns, even where
        // a file's content follows later.
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->text(), QString());
        QCOMPARE(m_view->toPlainText(), QString());
    }

    void heightFits()
    {
        QSignalSpy heights(m_view, &CaptureTextView::fitHeightChanged);
        // 24 is the floor, which an empty text and a single line both get. Typing "one" therefore
        // changes nothing, and the one signal counted below comes from the second line.
        QCOMPARE(m_view->fitHeight(), 24);
        QTest::keyClicks(m_view, "one");
        QCOMPARE(m_view->fitHeight(), 24);
        press(Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(m_view, "two");
        const int twoLines = m_view->fitHeight();
        QVERIFY(twoLines > 24);
        QCOMPARE(heights.size(), 1);
        for (int i = 0; i < 12; ++i)
            press(Qt::Key_Return, Qt::ShiftModifier);
        // Two lines and twelve more breaks make fourteen lines, which would need more than the
        // ceiling of 192. The widget's own height has to stop there too.
        QCOMPARE(m_view->fitHeight(), 192);
        QCOMPARE(m_view->height(), 192);
        // Deleting lines shrinks it again.
        for (int i = 0; i < 12; ++i)
            press(Qt::Key_Backspace);
        QCOMPARE(m_view->fitHeight(), twoLines);
        // Cleared by the model (after a delivery): back to 24 on the next turn.
        m_model->setText({});
        QCOMPARE(m_view->toPlainText(), QString());
        QTRY_COMPARE(m_view->fitHeight(), 24);
    }

    // The used height is rounded up and then held between 24 and 192: 21.2 becomes 22 and is
    // raised to 24, 44.1 becomes 45, and 800 is cut to 192.
    void fittedHeight_data()
    {
        QTest::addColumn<qreal>("used");
        QTest::addColumn<int>("fitted");
        QTest::newRow("empty") << qreal(0) << 24;
        QTest::newRow("one line") << qreal(21.2) << 24;
        QTest::newRow("rounded up") << qreal(44.1) << 45;
        QTest::newRow("ceiling") << qreal(800) << 192;
    }
    void fittedHeight()
    {
        QFETCH(qreal, used);
        QFETCH(int, fitted);
        QCOMPARE(CaptureTextView::fittedHeight(used), fitted);
    }

    void focusFollowsRequests()
    {
        QTest::keyClicks(m_view, "abc");
        // Puts the caret at 0, so that finding it at 3, after "abc", proves the focus request
        // moved it to the end.
        m_view->moveCursor(QTextCursor::Start);
        m_window->setFocus();
        QVERIFY(!m_view->hasFocus());
        m_model->begin();
        QTRY_VERIFY(m_view->hasFocus());
        QCOMPARE(m_view->textCursor().position(), m_view->toPlainText().size());
    }

    void themeColours()
    {
        for (GlanceTheme theme : allGlanceThemes) {
            const GlancePalette palette{theme};
            // The previous theme's pass left "Hello" in the model; the placeholder shows only in
            // an empty text.
            m_model->setText({});
            m_view->setTheme(theme);
            QCOMPARE(m_view->palette().color(QPalette::Text), palette.primaryText());
            QCOMPARE(m_view->palette().color(QPalette::PlaceholderText), palette.secondaryText());
            QCOMPARE(m_view->caretColor(), palette.accent());
            QColor selection = palette.accent();
            selection.setAlphaF(0.25f);
            QCOMPARE(m_view->palette().color(QPalette::Highlight), selection);

            // The placeholder at the top-left corner, the accent caret.
            m_window->setPalette(QPalette(palette.background()));
            m_window->setAutoFillBackground(true);
            QImage empty = render(*m_window);
            keep(empty, "text-view-empty-" + glanceThemeRawValue(theme));
            const QRect area = m_view->geometry();
            bool placeholder = false;
            // Scans 56 by 24 pixels for one match, since smoothed glyph edges blend with the
            // background. Starting 4 pixels in keeps clear of the caret, which is checked at the
            // left edge below.
            for (int x = area.left() + 4; x < area.left() + 60 && !placeholder; ++x)
                for (int y = area.top(); y < area.top() + 24 && !placeholder; ++y)
                    placeholder = near(empty.pixelColor(x, y), palette.secondaryText(), 6);
            QVERIFY(placeholder);
            QVERIFY(near(empty.pixelColor(area.left(), area.top() + 12), palette.accent()));

            QTest::keyClicks(m_view, "Hello");
            const QImage typed = render(*m_window);
            keep(typed, "text-view-typed-" + glanceThemeRawValue(theme));
            const QRect caretRect = m_view->cursorRect();
            // cursorRect() is relative to the view and the image to the window, so the view's
            // corner is added. Half the height picks a point in the middle of the caret.
            const QPoint caret = QPoint(caretRect.left(), caretRect.top() + caretRect.height() / 2) + area.topLeft();
            QVERIFY2(near(typed.pixelColor(caret), palette.accent()), qPrintable(describe(typed.pixelColor(caret))));
        }
    }

    void sameThemeChangesNothing()
    {
        const QPalette before = m_view->palette();
        m_view->setTheme(GlanceTheme::light);
        QCOMPARE(m_view->palette(), before);
    }
};

// Widgets and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(TestCaptureTextView)
#include "tst_capture_text_view.moc"
