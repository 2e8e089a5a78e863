/*
 * Checks how a theme choice travels from the stored defaults through the controller to the
 * application palette, the notification centre and the desktop's light or dark preference. Around
 * each test, init gives it a defaults object and a light palette, and cleanup waits until the
 * portal's bus name is free again. The private bus and the notification centre live as long as the
 * test object, so the tests share them. Each test seeds the defaults before it builds a
 * controller, because theme() must already report the stored choice right after construction.
 */
#include "Brindlewick/style/palette/GlanceTheme.h"
#include "Brindlewick/style/theme/ApplicationPalette.h"
#include "Brindlewick/style/theme/ThemeController.h"
#include "platform/DesktopSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/FakeSettingsPortal.h"
#include "support/PrivateBus.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using platform::DesktopSettings;
using platform::NotificationCenter;
using platform::UserDefaults;

// The data tables below use these types as columns, and QTest stores and fetches column values
// through Qt's meta-type system.
Q_DECLARE_METATYPE(AppTheme)
Q_DECLARE_METATYPE(std::optional<AppTheme>)
Q_DECLARE_METATYPE(GlanceTheme)

namespace {

// Qt writes hex digits in lower case, so the result is raised to match the tables: "#f5f1e8"
// becomes "#F5F1E8". HexRgb leaves the alpha channel out.
QString hex(const QColor& colour)
{
    return colour.name(QColor::HexRgb).toUpper();
}

// One "BWThemeDidChange" as an observer saw it, with the state it read then.
struct Posted {
    // The pointer carried by the notification, compared by identity with the controller that
    // posted it.
    QObject* object = nullptr;
    AppTheme theme = AppTheme::system;
    std::optional<QString> stored;
    // Read inside the observer, so it tells whether the palette was already in place when the
    // notification went out.
    bool paletteDark = false;
};

} // namespace

// The theme controller against its real neighbours: a defaults file, a
// notification centre, the application's palette and a desktop portal on a
// private bus.
class TestStyleTheme : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Started once in initTestCase. Each test opens its own connections to it.
    std::unique_ptr<PrivateBus> m_bus;
    // Replaced by init before every test and data row. Controllers are local to a test, so none
    // outlives the defaults object it was given.
    std::unique_ptr<UserDefaults> m_defaults;
    // Shared by all tests, so a spy or an observer sees only what is posted after it was attached.
    NotificationCenter m_center;

    // Without a desktop the controller gets a null pointer, and the tests expect "system" to mean
    // light then. The controller is returned unapplied; tests call apply() themselves where they
    // need it.
    std::unique_ptr<ThemeController> makeController(DesktopSettings* desktop = nullptr)
    {
        return std::make_unique<ThemeController>(*m_defaults, m_center, desktop);
    }

    // A portal on its own connection to the private bus, answering `scheme`,
    // and a reader of the desktop's settings on another connection.
    struct Desktop {
        // Declared before the reader, so it is destroyed after it: the reader never outlives the
        // portal it listens to.
        FakeSettingsPortal portal;
        std::unique_ptr<DesktopSettings> scheme;
    };
    // Returns null when the portal cannot take its path or name, so callers check the result
    // first. The reader is created only once the portal serves, and its first read may still be
    // under way on return; tests wait for it through schemeReads().
    std::unique_ptr<Desktop> makeDesktop(uint scheme)
    {
        auto desktop = std::make_unique<Desktop>();
        if (!desktop->portal.serve(m_bus->connect(), scheme))
            return nullptr;
        desktop->scheme = std::make_unique<DesktopSettings>(m_bus->connect());
        return desktop;
    }

private Q_SLOTS:
    // Runs once before the first test. If the bus is not running, the failure here keeps Qt Test
    // from running the tests at all.
    void initTestCase()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(m_bus->isRunning());
    }

    void init()
    {
        // currentTestFunction() gives the function's name without the data row, so all rows of one
        // test use the same file. A row that depends on a stored value must set it itself.
        m_defaults =
            std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("%1.conf").arg(QTest::currentTestFunction())));
        // The palette belongs to the whole application, so a dark one left by the previous test is
        // reset here.
        ApplicationPalette::install(false);
    }

    // Runs after the test's locals are destroyed, also when the test failed early, so a portal has
    // already begun to give up its name. Tests that served none pass the check at once.
    void cleanup()
    {
        // The portal's name is released with its connection; wait for the
        // bus to see it gone so the next test can take it.
        QDBusConnection observer = m_bus->connect();
        QTRY_VERIFY(!observer.interface()->isServiceRegistered(FakeSettingsPortal::service).value());
    }

    void parsesOnlyExactNames_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<AppTheme>>("expected");
        QTest::newRow("light") << "light" << std::optional(AppTheme::light);
        QTest::newRow("dark") << "dark" << std::optional(AppTheme::dark);
        QTest::newRow("charcoal") << "charcoal" << std::optional(AppTheme::charcoal);
        QTest::newRow("night") << "night" << std::optional(AppTheme::night);
        QTest::newRow("system") << "system" << std::optional(AppTheme::system);
        // The rejected rows need the typed empty optional, since the column holds
        // std::optional<AppTheme> and not a plain theme.
        QTest::newRow("capital") << "Night" << std::optional<AppTheme>();
        QTest::newRow("spaces") << " dark " << std::optional<AppTheme>();
        QTest::newRow("empty") << "" << std::optional<AppTheme>();
        QTest::newRow("other") << "sepia" << std::optional<AppTheme>();
    }
    void parsesOnlyExactNames()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<AppTheme>, expected);
        QCOMPARE(appThemeFromRawValue(raw), expected);
        // Accepted names must also survive the way back, as "night" to AppTheme::night to "night".
        // A rejected name has no theme to convert.
        if (expected)
            QCOMPARE(appThemeRawValue(*expected), raw);
    }

    void restoresTheStoredThemeWithoutWritingOrApplying_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<AppTheme>("expected");
        // An invalid variant means that nothing is stored. This row comes first because the rows
        // share one defaults file, and a later place would find an earlier row's value in it.
        QTest::newRow("absent") << QVariant() << AppTheme::system;
        QTest::newRow("night") << QVariant(QStringLiteral("night")) << AppTheme::night;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << AppTheme::light;
        QTest::newRow("capital N") << QVariant(QStringLiteral("Night")) << AppTheme::system;
        // A variant with a one-element string list converts to that string, so a plain conversion
        // to text would yield "dark". The value must count as no theme all the same.
        QTest::newRow("not text") << QVariant(QStringList{QStringLiteral("dark")}) << AppTheme::system;
    }
    void restoresTheStoredThemeWithoutWritingOrApplying()
    {
        QFETCH(QVariant, stored);
        QFETCH(AppTheme, expected);
        if (stored.isValid())
            m_defaults->setValue(ThemeController::defaultsKey, stored);
        // Attached after the seeding above, so that write is not counted.
        QSignalSpy writes(m_defaults.get(), &UserDefaults::changed);
        // Dark on purpose: in the rows that resolve to light, a constructor that applied its theme
        // would turn the palette light and fail the last check.
        ApplicationPalette::install(true);

        const auto controller = makeController();
        QCOMPARE(controller->theme(), expected);
        QCOMPARE(writes.size(), 0);
        // A bad value is not repaired, and nothing was applied yet.
        QCOMPARE(m_defaults->value(ThemeController::defaultsKey), stored);
        QVERIFY(ApplicationPalette::isInstalledDark());
    }

    void applySetsTheApplicationsLightOrDarkPalette_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
        QTest::newRow("charcoal") << "charcoal" << true;
        QTest::newRow("night") << "night" << true;
        QTest::newRow("system without a portal") << "system" << false;
    }
    void applySetsTheApplicationsLightOrDarkPalette()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        m_defaults->setValue(ThemeController::defaultsKey, theme);
        // Starts from the opposite palette, so the check passes only if apply() really changed it.
        // For "night" the light palette is installed first.
        ApplicationPalette::install(!dark);
        const auto controller = makeController();
        controller->apply();
        QCOMPARE(ApplicationPalette::isInstalledDark(), dark);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(controller->isDark(), dark);
    }

    // The observer records the stored value and the palette at the moment of the post. Each record
    // therefore proves the order: both must already be updated when the notification arrives.
    void setThemeStoresAppliesThenPosts()
    {
        m_defaults->setValue(ThemeController::defaultsKey, QStringLiteral("night"));
        const auto controller = makeController();
        // Makes the palette dark for "night", so the light palette recorded after "system" is a
        // real change and not the state left by init.
        controller->apply();
        QList<Posted> posted;
        QObject context;
        m_center.observe(ThemeController::didChangeNotification, &context, [&](const QVariant& object) {
            posted.append({object.value<QObject*>(), controller->theme(),
                           m_defaults->string(ThemeController::defaultsKey), ApplicationPalette::isInstalledDark()});
        });

        controller->setTheme(QStringLiteral("system"));
        QCOMPARE(controller->theme(), AppTheme::system);
        // No event loop runs between setTheme() and this line, so the notification has to be
        // delivered within the call.
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0].object, controller.get());
        QCOMPARE(posted[0].theme, AppTheme::system);
        QCOMPARE(posted[0].stored, std::optional(QStringLiteral("system")));
        QCOMPARE(posted[0].paletteDark, false); // cleared: follows the desktop, light without a portal

        // Dark to charcoal keeps the dark appearance and still announces.
        controller->setTheme(QStringLiteral("dark"));
        controller->setTheme(QStringLiteral("charcoal"));
        // One post each for system, dark and charcoal, so index 2 belongs to charcoal.
        QCOMPARE(posted.size(), 3);
        QCOMPARE(posted[2].stored, std::optional(QStringLiteral("charcoal")));
        QCOMPARE(posted[2].paletteDark, true);
    }

    void setThemeIgnoresTheCurrentThemeAndUnknownNames_data()
    {
        QTest::addColumn<QString>("raw");
        // "dark" is already the current theme, so this row checks a repeat; the others check names
        // that do not parse.
        QTest::newRow("same") << "dark";
        QTest::newRow("unknown") << "sepia";
        QTest::newRow("capitalised") << "Light";
        QTest::newRow("padded") << "light ";
        QTest::newRow("empty") << "";
    }
    void setThemeIgnoresTheCurrentThemeAndUnknownNames()
    {
        QFETCH(QString, raw);
        m_defaults->setValue(ThemeController::defaultsKey, QStringLiteral("dark"));
        const auto controller = makeController();
        controller->apply();
        // Both spies start after the seeding and apply(), so the zero counts below concern
        // setTheme() alone.
        QSignalSpy writes(m_defaults.get(), &UserDefaults::changed);
        QSignalSpy posts(&m_center, &NotificationCenter::posted);

        controller->setTheme(raw);
        QCOMPARE(controller->theme(), AppTheme::dark);
        QCOMPARE(writes.size(), 0);
        QCOMPARE(posts.size(), 0);
        QVERIFY(ApplicationPalette::isInstalledDark());
    }

    void darknessAndBackgroundPerTheme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<uint>("desktop");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("background");
        QTest::addColumn<GlanceTheme>("glance");
        // The explicit themes are paired with the opposite desktop preference, so a controller
        // that followed the desktop would fail. Charcoal is tried with both.
        QTest::newRow("light") << "light" << uint(FakeSettingsPortal::preferDark) << false << "#F5F1E8"
                               << GlanceTheme::light;
        QTest::newRow("dark") << "dark" << uint(FakeSettingsPortal::preferLight) << true << "#121418"
                              << GlanceTheme::dark;
        QTest::newRow("charcoal, desktop light")
            << "charcoal" << uint(FakeSettingsPortal::preferLight) << true << "#161513" << GlanceTheme::charcoal;
        QTest::newRow("charcoal, desktop dark")
            << "charcoal" << uint(FakeSettingsPortal::preferDark) << true << "#161513" << GlanceTheme::charcoal;
        QTest::newRow("night") << "night" << uint(FakeSettingsPortal::preferLight) << true << "#0A0F1E"
                               << GlanceTheme::night;
        // "system" has no look of its own: it is expected to give the background and glance theme
        // of "dark" or "light".
        QTest::newRow("system, desktop dark")
            << "system" << uint(FakeSettingsPortal::preferDark) << true << "#121418" << GlanceTheme::dark;
        QTest::newRow("system, desktop light")
            << "system" << uint(FakeSettingsPortal::preferLight) << false << "#F5F1E8" << GlanceTheme::light;
        // A desktop without a preference counts as light.
        QTest::newRow("system, no preference")
            << "system" << uint(FakeSettingsPortal::noPreference) << false << "#F5F1E8" << GlanceTheme::light;
    }
    void darknessAndBackgroundPerTheme()
    {
        QFETCH(QString, theme);
        QFETCH(uint, desktop);
        QFETCH(bool, dark);
        QFETCH(QString, background);
        QFETCH(GlanceTheme, glance);
        const auto fake = makeDesktop(desktop);
        QVERIFY(fake);
        // The portal lives in this thread and can answer only while events are processed, which
        // QTRY_COMPARE does between its tries.
        QTRY_COMPARE(fake->portal.schemeReads(), 1);
        // Only preferDark counts as dark; the other two values must read as false. Waiting here
        // lets the controller start from the settled preference.
        QTRY_COMPARE(fake->scheme->prefersDark(), desktop == FakeSettingsPortal::preferDark);
        m_defaults->setValue(ThemeController::defaultsKey, theme);
        const auto controller = makeController(fake->scheme.get());
        controller->apply();

        QCOMPARE(controller->isDark(), dark);
        QCOMPARE(hex(controller->backgroundColor()), background);
        QCOMPARE(glanceThemeCurrent(*controller), glance);
        QCOMPARE(ApplicationPalette::isInstalledDark(), dark);
    }

    void systemFollowsThePortalWithoutPosting()
    {
        const auto fake = makeDesktop(FakeSettingsPortal::preferLight);
        QVERIFY(fake);
        QTRY_COMPARE(fake->portal.schemeReads(), 1);
        // Nothing is stored for this test, so the controller starts with "system".
        const auto controller = makeController(fake->scheme.get());
        controller->apply();
        QSignalSpy flips(controller.get(), &ThemeController::effectiveAppearanceChanged);
        QSignalSpy posts(&m_center, &NotificationCenter::posted);
        QSignalSpy writes(m_defaults.get(), &UserDefaults::changed);

        QVERIFY(fake->portal.setScheme(FakeSettingsPortal::preferDark));
        // The change travels over the bus as a signal, so its effect is waited for and not checked
        // at once.
        QTRY_COMPARE(flips.size(), 1);
        QCOMPARE(flips[0][0].toBool(), true);
        QVERIFY(controller->isDark());
        QVERIFY(ApplicationPalette::isInstalledDark());
        QCOMPARE(hex(controller->backgroundColor()), QStringLiteral("#121418"));

        QVERIFY(fake->portal.setScheme(FakeSettingsPortal::preferLight));
        QTRY_COMPARE(flips.size(), 2);
        QVERIFY(!controller->isDark());
        // Checked after both flips: a change of the desktop is neither a new choice to announce
        // nor one to store.
        QCOMPARE(posts.size(), 0);
        QCOMPARE(writes.size(), 0);
        QCOMPARE(controller->theme(), AppTheme::system);

        // An explicit look no longer follows the desktop.
        controller->setTheme(QStringLiteral("light"));
        QVERIFY(fake->portal.setScheme(FakeSettingsPortal::preferDark));
        // Waits until the reader has seen the change. Before that, a controller that is still
        // light would prove nothing.
        QTRY_VERIFY(fake->scheme->prefersDark());
        QVERIFY(!controller->isDark());
        QVERIFY(!ApplicationPalette::isInstalledDark());
    }

    void desktopWithoutPortalIsLight()
    {
        DesktopSettings scheme(m_bus->connect());
        // No portal means no reply or signal to wait for, so a fixed pause gives a wrong answer
        // time to show up.
        QTest::qWait(100);
        QVERIFY(!scheme.prefersDark());
        const auto controller = makeController(&scheme);
        controller->apply();
        QVERIFY(!controller->isDark());
        QCOMPARE(glanceThemeCurrent(*controller), GlanceTheme::light);
    }
};

// Supplies the application object that the palette and style checks need. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestStyleTheme)
#include "tst_style_theme.moc"
