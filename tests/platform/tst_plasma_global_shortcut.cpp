// The global shortcut on a real KDE Plasma desktop: bound through the desktop
// portal's KDE back end (KWin's global-shortcut service behind it) and fired by
// the keys pressed through the compositor, as the user presses them.
#include "platform/GlobalShortcutPortal.h"
#include "support/GnomeDesktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <xkbcommon/xkbcommon-keysyms.h>

class TestPlasmaGlobalShortcut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(GnomeDesktop().isAvailable(), "runs on the Plasma test desktop (scripts/lib/with-plasma.sh)");
    }

    void theKeysPressedOnTheDesktopFireTheBoundShortcut()
    {
        GlobalShortcutPortal portal(QDBusConnection::sessionBus());
        QSignalSpy bound(&portal, &GlobalShortcutPortal::bound);
        QSignalSpy failed(&portal, &GlobalShortcutPortal::failed);
        QSignalSpy activated(&portal, &GlobalShortcutPortal::activated);
        portal.bind(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(bound.count() == 1 || failed.count() == 1, 20000);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));

        GnomeDesktop desktop;
        for (int round = 1; round <= 2; ++round) {
            QVERIFY2(desktop.pressKeys({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_space}),
                     qPrintable(desktop.errorString()));
            QTRY_COMPARE_WITH_TIMEOUT(activated.count(), round, 10000);
        }
    }
};

QTEST_GUILESS_MAIN(TestPlasmaGlobalShortcut)
#include "tst_plasma_global_shortcut.moc"
