// Our status item in the tray of a real Plasma panel: shown there, and a
// click on it, made through the compositor as the user's, reaches the item as
// Activate at a point of the screen near where it was clicked.
#include "Brindlewick/glance/statusitem/StatusNotifierItem.h"
#include "support/GnomeDesktop.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// A colour nothing on the default panel has.
const QColor marker(255, 0, 255);

QImage markerIcon()
{
    QImage icon(22, 22, QImage::Format_ARGB32);
    icon.fill(marker);
    return icon;
}

} // namespace

class TestPlasmaTray : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(GnomeDesktop().isAvailable(), "runs on the Plasma test desktop (scripts/lib/with-plasma.sh)");
    }

    void theItemShowsInThePanelAndAClickActivatesItAtThePoint()
    {
        StatusNotifierItem item(QDBusConnection::sessionBus(), QStringLiteral("brindlewick"), nullptr);
        item.setTitle(QStringLiteral("Brindlewick"));
        item.setIcon(markerIcon());
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        item.setShown(true);
        QTRY_VERIFY_WITH_TIMEOUT(item.isRegistered(), 10000);

        GnomeDesktop desktop;
        QRect shown;
        QImage screen;
        QTRY_VERIFY_WITH_TIMEOUT((screen = desktop.screenshot(), shown = boundsOfColour(screen, marker, 24)).isValid(),
                                 20000);
        // In the panel along the bottom of the screen, not somewhere else.
        QVERIFY2(shown.top() > screen.height() - 80, qPrintable(QStringLiteral("item at %1,%2")
                                                                    .arg(shown.x())
                                                                    .arg(shown.y())));

        QVERIFY2(desktop.clickAt(shown.center()), qPrintable(desktop.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        const QPoint at = activated.first().first().toPoint();
        QVERIFY2((at - shown.center()).manhattanLength() < 200,
                 qPrintable(QStringLiteral("activated at %1,%2, clicked at %3,%4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(shown.center().x())
                                .arg(shown.center().y())));
    }
};

QTEST_MAIN(TestPlasmaTray)
#include "tst_plasma_tray.moc"
