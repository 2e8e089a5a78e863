// Opening the glance again, as the user does: a click on the status item
// (Activate from the panel's host over the bus), keys typed on the X server,
// Escape to close, a click again. Each opening shows the day as it is then,
// and keeps what the user left in it. Xvfb + openbox.
#include "Brindlewick/glance/statusitem/MenuBarController.h"
#include "Brindlewick/glance/statusitem/StatusNotifierItem.h"
#include "Brindlewick/glance/views/AgentCard.h"
#include "Brindlewick/glance/views/CaptureField.h"
#include "Brindlewick/glance/views/GlanceText.h"
#include "Brindlewick/glance/views/TaskCheckBox.h"
#include "Brindlewick/glance/views/TodayGlanceView.h"
#include "Brindlewick/glance/views/TodaySection.h"
#include "Brindlewick/store/BWDataError.h"
#include "Brindlewick/store/CurrentSnapshot.h"
#include "Brindlewick/style/buttons/GlanceEyebrow.h"
#include "Brindlewick/style/buttons/GlancePillButton.h"
#include "Brindlewick/style/fonts/Typefaces.h"
#include "GlanceViewFixture.h"
#include "platform/UserDefaults.h"
#include "platform/WakeObserver.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace GlanceViewFixture;

namespace {

// Every text the glance shows, with the names it gives the screen reader,
// in alphabetical order.
QStringList shownTexts(const QWidget& view)
{
    QStringList texts;
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view))
            continue;
        if (const auto* text = qobject_cast<const GlanceText*>(widget))
            texts.append(text->text());
        else if (const auto* eyebrow = qobject_cast<const GlanceEyebrow*>(widget))
            texts.append(eyebrow->text());
        if (!widget->accessibleName().isEmpty())
            texts.append(widget->accessibleName());
    }
    texts.sort();
    return texts;
}

// Keys typed on the X server, as a keyboard does (xdotool's names).
bool press(const QStringList& keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys) == 0;
}

bool type(const QString& text)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), text}) == 0;
}

// Notes what `atFirst` says when the desktop first exposes a window (its
// pixels go to the screen then).
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWidget* window, std::function<QString()> atFirst)
        : m_window(window)
        , m_atFirst(std::move(atFirst))
    {
        // The window's native side may not exist before its first showing.
        qApp->installEventFilter(this);
    }

    bool exposed = false;
    QString seenAtFirst;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window->windowHandle() && event->type() == QEvent::Expose && !exposed
            && m_window->windowHandle()->isExposed()) {
            exposed = true;
            seenAtFirst = m_atFirst();
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<QString()> m_atFirst;
};

} // namespace

class TestGlanceReopening : public QObject {
    Q_OBJECT

    TestSandbox m_sandbox;
    std::unique_ptr<platform::UserDefaults> m_defaults;
    std::shared_ptr<platform::FixedClock> m_clock;
    std::shared_ptr<PromisedDataSource> m_source;
    std::unique_ptr<platform::WakeObserver> m_wake;
    std::unique_ptr<MenuBarController> m_controller;
    double m_uptime = 100;

    TrayPopoverController& tray() const { return m_controller->tray(); }
    TodayGlanceView* view() const { return tray().view(); }

    // A click on the status item, well after the last closing.
    bool open()
    {
        m_uptime += 10;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDBusInterface item(m_controller->statusItem().serviceName(), StatusNotifierItem::itemPath,
                            StatusNotifierItem::itemInterface, QDBusConnection::sessionBus());
        const QDBusReply<void> reply = item.call(QStringLiteral("Activate"), area.right() - 5, area.top() + 5);
        if (!reply.isValid())
            return false;
        return QTest::qWaitFor([this] { return tray().isShown(); }) && QTest::qWaitForWindowExposed(tray().popover())
            && QTest::qWaitForWindowActive(tray().popover());
    }

    // Tab until `control` holds the focus; false when it never does.
    bool tabTo(QWidget* control)
    {
        for (int tab = 0; tab < 30 && QApplication::focusWidget() != control; ++tab) {
            if (!press({QStringLiteral("Tab")})
                || !QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }))
                return false;
            QTest::qWait(1); // the focus moves on the key's own event
        }
        return QApplication::focusWidget() == control;
    }

    // Escape on the keyboard.
    bool close()
    {
        return press({QStringLiteral("Escape")}) && QTest::qWaitFor([this] { return !tray().isShown(); });
    }

    // What a glance built afresh over the same model shows.
    QStringList freshlyBuilt()
    {
        TodayGlanceView fresh(tray().model(),
                              GlanceContext{GlancePalette{},
                                            BWCalendar(m_clock->timeZone()),
                                            QLocale(QLocale::English, QLocale::UnitedStates),
                                            {}});
        return shownTexts(fresh);
    }

    // A day fetched at the clock's time, its meeting `minutes` away.
    BWSnapshot dayWithMeetingIn(double minutes) const
    {
        BWSnapshot day = shortDay();
        day.fetchedAt = m_clock->now();
        day.nextMeeting = meeting(minutes);
        day.nextMeeting->startAt = m_clock->now().addingSeconds(minutes * 60);
        day.nextMeeting->endAt = day.nextMeeting->startAt.addingSeconds(1800);
        day.approvals = {approval(QStringLiteral("a1"))};
        day.approvalsCount = 1;
        return day;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(Typefaces::registerBundled());
        registerStatusItemTypes();
    }

    void init()
    {
        m_defaults = std::make_unique<platform::UserDefaults>(m_sandbox.path() + QStringLiteral("/defaults.ini"));
        m_clock = std::make_shared<platform::FixedClock>(morning, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
        m_source = std::make_shared<PromisedDataSource>();
        m_wake = std::make_unique<platform::WakeObserver>(QDBusConnection::sessionBus());
        m_uptime = 100;
        publishSnapshot(dayWithMeetingIn(30));

        MenuBarController::Options options;
        options.popover.dataSource = [this]() -> BWDataSource* { return m_source.get(); };
        options.popover.clock = m_clock;
        options.popover.theme = [] { return GlanceTheme::light; };
        options.popover.uptime = [this] { return m_uptime; };
        options.popover.reduceMotion = [] { return true; };
        options.popover.context = {GlancePalette{},
                                   BWCalendar(m_clock->timeZone()),
                                   QLocale(QLocale::English, QLocale::UnitedStates),
                                   {}};
        options.defaults = m_defaults.get();
        options.wake = m_wake.get();
        m_controller = std::make_unique<MenuBarController>(options, nullptr);
    }

    void cleanup()
    {
        m_controller.reset();
        m_source->failAll();
        m_wake.reset();
        QCoreApplication::processEvents();
    }

    // While the glance is closed the clock goes on: the next opening shows
    // the countdown, the greeting, the date and the times as they are then.
    void eachOpeningShowsTheDayAsItIsNow_data()
    {
        QTest::addColumn<bool>("withMeeting");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("seen");
        const QByteArray berlin("Europe/Berlin");
        QTest::newRow("a minute later") << true << 1.0 << berlin << QStringLiteral("Starts in 29 minutes");
        QTest::newRow("the meeting has begun") << true << 31.0 << berlin << QStringLiteral("NOW · ZOOM · 10:30");
        QTest::newRow("afternoon") << false << 181.0 << berlin << QStringLiteral("Good afternoon.");
        QTest::newRow("the next day") << false << 1440.0 << berlin << QStringLiteral("THURSDAY · DEC 17");
        QTest::newRow("another time zone")
            << true << 0.0 << QByteArray("America/New_York") << QStringLiteral("NEXT · ZOOM · 4:30");
    }

    void eachOpeningShowsTheDayAsItIsNow()
    {
        QFETCH(bool, withMeeting);
        QFETCH(double, minutes);
        QFETCH(QByteArray, zone);
        QFETCH(QString, seen);
        BWSnapshot day = dayWithMeetingIn(30);
        if (!withMeeting)
            day.nextMeeting.reset();
        publishSnapshot(day);
        QVERIFY(open());
        const QStringList before = shownTexts(*view());
        QCOMPARE(before, freshlyBuilt());
        QVERIFY(close());

        m_clock->advance(minutes * 60);
        m_clock->setTimeZone(QTimeZone(zone));
        QVERIFY(open());
        const QStringList after = shownTexts(*view());
        QCOMPARE(after, freshlyBuilt());
        QVERIFY2(after.contains(seen), qPrintable(after.join(QLatin1Char('|'))));
        QVERIFY(after != before);
    }

    // Closing cancels nothing: a task change on its way, an approval on its
    // way and the text typed into the capture field are all there at the
    // next opening, which gives the keys to the window itself.
    void anOpeningKeepsWhatTheUserStarted()
    {
        QVERIFY(open());
        TaskCheckBox* first = view()->todaySection()->rows().first()->checkBox();
        QVERIFY(!first->isDone());
        QVERIFY(tabTo(first));
        QVERIFY(press({QStringLiteral("space")}));
        QTRY_VERIFY(m_source->isWaiting(QStringLiteral("complete t0 true")));
        QVERIFY(tabTo(view()->captureField()->lineEdit()));
        QVERIFY(type(QStringLiteral("buy milk")));
        QTRY_COMPARE(tray().model().captureText(), QStringLiteral("buy milk"));
        // Last, as its undo window runs on its own time.
        QVERIFY(tabTo(view()->agentCard()->approveButton()));
        QVERIFY(press({QStringLiteral("space")}));
        QTRY_VERIFY(!view()->agentCard()->approveButton());
        QVERIFY(close());

        QVERIFY(open());
        QVERIFY(view()->todaySection()->rows().first()->checkBox()->isDone());
        QVERIFY(!view()->agentCard()->approveButton());
        QVERIFY(shownTexts(*view()).contains(QStringLiteral("Sending…")));
        QCOMPARE(view()->captureField()->lineEdit()->text(), QStringLiteral("buy milk"));
        // The window itself holds the keys: no control shows the focus.
        QCOMPARE(QApplication::focusWidget(), tray().popover());
        QCOMPARE(shownTexts(*view()), freshlyBuilt());
    }

    // An opening applies the current day again and asks for a stale one: a
    // sign-out that the glance's own refresh reported gives way to the
    // fetched day while it is asked for again, and a first fetch that failed
    // is tried again.
    void anOpeningAsksAgainAfterAFailure_data()
    {
        QTest::addColumn<bool>("neverFetched");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<QString>("whileClosed");
        QTest::addColumn<QString>("atTheNextOpening");
        QTest::newRow("signed out") << false << true << QStringLiteral("signed out") << QStringLiteral("day");
        QTest::newRow("service error, never fetched")
            << true << false << QStringLiteral("Couldn't get your day.") << QStringLiteral("Getting your day…");
    }

    void anOpeningAsksAgainAfterAFailure()
    {
        QFETCH(bool, neverFetched);
        QFETCH(bool, signedOut);
        QFETCH(QString, whileClosed);
        QFETCH(QString, atTheNextOpening);
        const auto shows = [this](const QString& what) {
            if (what == QLatin1String("signed out"))
                return view()->signedOutCard() != nullptr;
            if (what == QLatin1String("day"))
                return view()->todaySection() != nullptr;
            return view()->loadingLine() && shownTexts(*view()).contains(what);
        };
        // A stale day (or none): each opening asks for it.
        BWSnapshot day = neverFetched ? placeholderSnapshot() : dayWithMeetingIn(30);
        publishSnapshot(day);
        m_clock->advance(120);
        QVERIFY(open());
        QTRY_COMPARE(m_source->fetches, 1);
        m_source->failFetch(signedOut ? BWDataError::signedOut() : BWDataError::server(500));
        QTRY_VERIFY2(shows(whileClosed), qPrintable(shownTexts(*view()).join(QLatin1Char('|'))));
        QVERIFY(close());

        QVERIFY(open());
        QTRY_COMPARE(m_source->fetches, 2);
        QVERIFY2(shows(atTheNextOpening), qPrintable(shownTexts(*view()).join(QLatin1Char('|'))));
        QCOMPARE(shownTexts(*view()), freshlyBuilt());
    }

    // A stale day shows at once and is asked for once the popover has been
    // drawn; a day never fetched is asked for first, so the popover opens on
    // "Getting your day…".
    void theFirstPaintShowsTheDayBeforeItIsAskedFor_data()
    {
        QTest::addColumn<bool>("neverFetched");
        QTest::addColumn<QString>("atFirstPaint");
        QTest::newRow("stale day") << false << QStringLiteral("0 fetches, the day");
        QTest::newRow("never fetched") << true << QStringLiteral("1 fetches, Getting your day…");
    }

    void theFirstPaintShowsTheDayBeforeItIsAskedFor()
    {
        QFETCH(bool, neverFetched);
        QFETCH(QString, atFirstPaint);
        publishSnapshot(neverFetched ? placeholderSnapshot() : dayWithMeetingIn(30));
        m_clock->advance(120);
        for (int opening = 1; opening <= 2; ++opening) {
            ExposeWatch watch(tray().popover(), [this] {
                const auto* line = qobject_cast<const GlanceText*>(view()->loadingLine());
                const QString shown = view()->todaySection() ? QStringLiteral("the day")
                    : line                                   ? line->text()
                                                             : QStringLiteral("something else");
                return QStringLiteral("%1 fetches, %2").arg(m_source->fetches).arg(shown);
            });
            m_source->fetches = 0;
            QVERIFY(open());
            QTRY_VERIFY(watch.exposed);
            QCOMPARE(watch.seenAtFirst, atFirstPaint);
            QTRY_COMPARE(m_source->fetches, 1);
            m_source->failFetch(BWDataError::server(500));
            QVERIFY(close());
        }
    }
};

QTEST_MAIN(TestGlanceReopening)
#include "tst_glance_reopening.moc"
