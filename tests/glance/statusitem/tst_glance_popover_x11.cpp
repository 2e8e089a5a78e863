// The glance popover on an X server under a window manager (openbox, no
// compositor): its look follows whether a compositing manager runs, as the
// desktop reports it, at each opening. As the window the compositor
// activates (its kind through XWayland), the user's click on another window
// or Esc closes it, and the window manager is told where its shadow lies.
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
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>

using namespace GlanceViewFixture;

namespace {

const QColor behindColour(40, 120, 200);

// The window's _GTK_FRAME_EXTENTS (left, right, top, bottom) as the window
// manager reads it from the server, on a connection of its own; empty
// without the property.
QList<quint32> frameExtents(const QWidget* window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const QByteArray name("_GTK_FRAME_EXTENTS");
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, xcb_window_t(window->winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 16), nullptr);
    std::free(atom);
    QList<quint32> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            values.append(data[i]);
    }
    std::free(reply);
    xcb_disconnect(connection);
    return values;
}

// The window's map state as the server has it, on a connection of its own;
// nothing when the server knows no such window.
std::optional<int> mapState(WId window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(window)), nullptr);
    std::optional<int> state;
    if (reply)
        state = reply->map_state;
    std::free(reply);
    xcb_disconnect(connection);
    return state;
}

// Real input through the X server, as the user's.
bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

class TestGlancePopoverX11 : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::shared_ptr<PromisedDataSource> m_source;
    std::unique_ptr<TrayPopoverController> m_tray;
    std::unique_ptr<QWidget> m_behind;

    // The desktop's own answer to whether it composites: no option set.
    TrayPopoverController::Options options()
    {
        TrayPopoverController::Options options;
        options.dataSource = [this]() -> BWDataSource* { return m_source.get(); };
        options.clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        options.theme = [] { return GlanceTheme::light; };
        options.reduceMotion = [] { return true; };
        return options;
    }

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
        m_tray = std::make_unique<TrayPopoverController>(options());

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

    // Closed by Escape, by a click elsewhere or by the program, the popover
    // keeps its window on the server (unmapped): the next opening maps it
    // again rather than making a new one.
    void theWindowOutlivesItsClosing()
    {
        GlancePopover* popover = openAtTheBottomEdge();
        QVERIFY(popover);
        const WId window = popover->winId();
        QTRY_VERIFY(popover->isActiveWindow());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!m_tray->isShown());
        QTRY_COMPARE(mapState(window), std::optional<int>(XCB_MAP_STATE_UNMAPPED));

        QCOMPARE(openAtTheBottomEdge(), popover);
        QCOMPARE(popover->winId(), window);
        QTRY_VERIFY(popover->isActiveWindow());
        const QPoint elsewhere = m_behind->geometry().topLeft() + QPoint(40, 40);
        QVERIFY(!popover->geometry().contains(elsewhere));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(elsewhere.x()), QString::number(elsewhere.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!m_tray->isShown());
        QTRY_COMPARE(mapState(window), std::optional<int>(XCB_MAP_STATE_UNMAPPED));

        QCOMPARE(openAtTheBottomEdge(), popover);
        QCOMPARE(popover->winId(), window);
        m_tray->close();
        QVERIFY(!m_tray->isShown());
        QTRY_COMPARE(mapState(window), std::optional<int>(XCB_MAP_STATE_UNMAPPED));
        QCOMPARE(openAtTheBottomEdge(), popover);
        QCOMPARE(popover->winId(), window);
        QTRY_COMPARE(mapState(window), std::optional<int>(XCB_MAP_STATE_VIEWABLE));
    }

    // Opened again while the desktop's news that the last one lost the focus
    // is still on its way, and kept busy until well after it (the program
    // waits a moment for a focus that comes back before it counts itself
    // left, and then closes its popups), the glance stays open.
    void anOpeningRightAfterAClosingStaysOpen()
    {
        // No window of the program's own takes the focus back at the closing.
        m_behind.reset();
        GlancePopover* popover = openAtTheBottomEdge();
        QVERIFY(popover);
        QTRY_VERIFY(popover->isActiveWindow());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!m_tray->isShown());
        QTest::qWait(100);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_tray->show(QPoint(screen.center().x(), screen.bottom() - 2));
        QThread::msleep(600);
        QTest::qWait(600);
        QVERIFY(m_tray->isShown());
        QTRY_VERIFY(popover->isActiveWindow());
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

    // The window the compositor activates stays open while the activation
    // is on its way and once it has come; the user's click on another window
    // then closes it, and so does Esc at the next opening.
    void anActivatedWindowClosesOnAClickElsewhereOrEsc()
    {
        TrayPopoverController::Options activated = options();
        activated.kind = GlancePopover::Kind::activatedWindow;
        m_tray = std::make_unique<TrayPopoverController>(activated);
        QCOMPARE(m_tray->popover()->windowType(), Qt::Tool);

        GlancePopover* popover = openAtTheBottomEdge();
        QVERIFY(popover);
        QTRY_VERIFY(popover->isActiveWindow());
        QVERIFY(m_tray->isShown());
        const QPoint elsewhere = m_behind->geometry().topLeft() + QPoint(40, 40);
        QVERIFY(!popover->geometry().contains(elsewhere));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(elsewhere.x()), QString::number(elsewhere.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!m_tray->isShown());

        popover = openAtTheBottomEdge();
        QVERIFY(popover);
        QTRY_VERIFY(popover->isActiveWindow());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!m_tray->isShown());
    }

    // The window manager is told the room of the shadow that the window it
    // places carries around the card, side by side, so that it keeps the
    // card itself where it was asked; at an opening without a compositor
    // there is no shadow, and no room left to tell of.
    void anActivatedWindowTellsTheWindowManagerWhereItsShadowLies()
    {
        TrayPopoverController::Options activated = options();
        activated.kind = GlancePopover::Kind::activatedWindow;
        m_tray = std::make_unique<TrayPopoverController>(activated);
        {
            FakeCompositor compositor;
            QTRY_VERIFY(platform::Compositing::isActive());
            GlancePopover* popover = openAtTheBottomEdge();
            QVERIFY(popover);
            const QMargins shadow = CardShadow::margins();
            QCOMPARE(popover->shadowMargins(), shadow);
            QCOMPARE(frameExtents(popover),
                     (QList<quint32>{quint32(shadow.left()), quint32(shadow.right()), quint32(shadow.top()),
                                     quint32(shadow.bottom())}));
            m_tray->close();
        }
        QTRY_VERIFY(!platform::Compositing::isActive());
        GlancePopover* popover = openAtTheBottomEdge();
        QVERIFY(popover);
        QCOMPARE(popover->shadowMargins(), QMargins());
        QCOMPARE(frameExtents(popover), QList<quint32>());
    }
};

QTEST_MAIN(TestGlancePopoverX11)
#include "tst_glance_popover_x11.moc"
