// The glance popover on an X server under a window manager (openbox, no
// compositor): its look follows whether a compositing manager runs, as the
// desktop reports it, at each opening.
#include "Brindlewick/glance/statusitem/TrayPopoverController.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/buttons/CardShadow.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "GlanceViewFixture.h"
#include "platform/Compositing.h"
#include "support/FakeCompositor.h"
#include "support/ScreenPixel.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using namespace GlanceViewFixture;

namespace {

const QColor behindColour(40, 120, 200);

} // namespace

class TestGlancePopoverX11 : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::shared_ptr<PromisedDataSource> m_source;
    std::unique_ptr<TrayPopoverController> m_tray;
    std::unique_ptr<QWidget> m_behind;

    // Opens the glance from a click by the bottom edge of the screen, over
    // another window.
    GlancePopover* openAtTheBottomEdge()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_tray->show(QPoint(screen.center().x(), screen.bottom() - 2));
        GlancePopover* popover = m_tray->popover();
        if (!QTest::qWaitForWindowExposed(popover))
            return nullptr;
        return popover;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(Typefaces::registerBundled());
    }

    void init()
    {
        m_source = std::make_shared<PromisedDataSource>();
        publishSnapshot(shortDay());
        // The desktop's own answer to whether it composites: no option set.
        TrayPopoverController::Options options;
        options.dataSource = [this]() -> BWDataSource* { return m_source.get(); };
        options.clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        options.theme = [] { return GlanceTheme::light; };
        options.reduceMotion = [] { return true; };
        m_tray = std::make_unique<TrayPopoverController>(options);

        m_behind = std::make_unique<QWidget>();
        QPalette palette = m_behind->palette();
        palette.setColor(QPalette::Window, behindColour);
        m_behind->setPalette(palette);
        m_behind->setAutoFillBackground(true);
        m_behind->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        m_behind->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_behind.get()));
    }

    void cleanup()
    {
        m_tray.reset();
        m_behind.reset();
    }

    // Without a compositor the window is the card, cut to its rounded shape:
    // the window behind shows in the corners, never black.
    void withoutACompositorTheCornersShowTheWindowBehind()
    {
        QVERIFY(!platform::Compositing::isActive());
        GlancePopover* popover = openAtTheBottomEdge();
        QVERIFY(popover);
        QVERIFY(!popover->isCompositing());
        const QRect card = popover->cardGeometry();
        QCOMPARE(popover->geometry(), card);
        QTRY_COMPARE(screenPixel(card.topLeft()), behindColour);
        QTRY_COMPARE(screenPixel(card.bottomRight()), behindColour);
        QTRY_COMPARE(screenPixel(card.topLeft() + QPoint(card.width() / 2, 2)), GlancePalette{}.background());
    }

    // A compositor that starts while the glance is closed brings the shadow
    // at the next opening; when it stops, the next opening is the plain card
    // again.
    void aCompositorBringsTheShadowAtTheNextOpening()
    {
        {
            FakeCompositor compositor;
            QTRY_VERIFY(platform::Compositing::isActive());
            GlancePopover* popover = openAtTheBottomEdge();
            QVERIFY(popover);
            QVERIFY(popover->isCompositing());
            QCOMPARE(popover->geometry().marginsRemoved(CardShadow::margins()), popover->cardGeometry());
            QVERIFY(popover->mask().isEmpty());
            m_tray->close();
        }
        QTRY_VERIFY(!platform::Compositing::isActive());
        GlancePopover* popover = openAtTheBottomEdge();
        QVERIFY(popover);
        QVERIFY(!popover->isCompositing());
        QCOMPARE(popover->geometry(), popover->cardGeometry());
    }
};

QTEST_MAIN(TestGlancePopoverX11)
#include "tst_glance_popover_x11.moc"
