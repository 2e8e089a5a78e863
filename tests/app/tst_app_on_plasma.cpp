// The application on KDE Plasma, driven as its user does there (keys and
// clicks through KWin) and judged by KWin's screenshots. One desktop and one
// run of the application serve every case, in order.
// The status item: its icon stands out from the panel, light or dark, and
// follows when the user switches the panel's theme.

#include "support/DesktopApp.h"
#include "support/EventWait.h"
#include "support/GnomeDesktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

// Plasma's default panel along the bottom of the screen.
constexpr int panelHeight = 44;

// Kept for whoever looks at the run (BW_PLASMA_SHOTS names a folder).
void keep(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("BW_PLASMA_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QRect panel(const QImage& screen)
{
    return QRect(0, screen.height() - panelHeight, screen.width(), panelHeight);
}

QString sizeText(QRect rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// What appeared in the tray (the panel's right third, left of the clock):
// the item, and the items it pushed aside.
QRect newInTray(const QImage& before, const QImage& after)
{
    const QRect tray = panel(after).adjusted(after.width() * 2 / 3, 0, -180, 0);
    QRect area;
    for (int y = tray.top(); y <= tray.bottom(); ++y) {
        for (int x = tray.left(); x <= tray.right(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// The commonest colour in `area`: the panel behind an icon.
QRgb commonest(const QImage& image, QRect area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    }
    return std::max_element(counts.cbegin(), counts.cend())
        .key();
}

// The most distinct pixel of `area` against the panel behind it.
double contrastIn(const QImage& image, QRect area)
{
    const QRgb background = commonest(image, area);
    double contrast = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            contrast = std::max(contrast, contrastRatio(image.pixel(x, y), background));
    }
    return contrast;
}

// Switches the panel's theme as the user's theme settings do, while
// everything runs.
bool applyPanelTheme(const QString& theme)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("plasma-apply-desktoptheme"), {theme});
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

class TestAppOnPlasma : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_desktop.isAvailable(), "not on the Plasma test desktop");
        // The desktop as it settles, before the program: the panel (but its
        // clock) the same in two screenshots.
        QImage previousEmpty;
        QVERIFY2(waitUntil(
                     [&] {
                         previousEmpty = std::exchange(m_empty, m_desktop.screenshot());
                         return !m_empty.isNull() && !previousEmpty.isNull()
                             && changedArea(previousEmpty, m_empty, QRect(m_empty.width() - 240, 0, 240, m_empty.height()))
                                    .isEmpty();
                     },
                     30000),
                 qPrintable(m_desktop.errorString()
                            + sizeText(changedArea(previousEmpty, m_empty,
                                                   QRect(m_empty.width() - 240, 0, 240, m_empty.height())))));
        QVERIFY2(m_app.start(), qPrintable(m_app.errorString()));
        // The main window is up once a large part of the screen changed, and
        // in place once two screenshots agree on where.
        QRect previous;
        const QRegion panelStrip(panel(m_empty));
        QVERIFY2(waitUntil(
                     [&] {
                         previous = std::exchange(m_mainWindow, changedArea(m_empty, m_desktop.screenshot(), panelStrip));
                         return m_mainWindow.width() > 600 && previous == m_mainWindow;
                     },
                     90000),
                 qPrintable(m_app.output()));
        keep(m_desktop.screenshot(), QStringLiteral("main-window"));
    }

    // The item's icon stands out from the panel in its light theme and in
    // its dark one, to which the user switches while the program runs, and
    // back (the icon follows both ways).
    void theStatusItemIsLegibleOnLightAndDarkPanels()
    {
        QRect tray;
        QImage shown;
        QVERIFY2(waitUntil([&] { return (tray = newInTray(m_empty, shown = m_desktop.screenshot())).width() >= 16; },
                           30000),
                 "no status item in the tray");
        // The item comes first; the rest moved aside for it.
        const QRect icon(tray.left() - 2, panel(shown).top() + 4, 26, panelHeight - 8);
        for (const QString& theme : {QStringLiteral("breeze-light"), QStringLiteral("breeze-dark"),
                                     QStringLiteral("breeze-light")}) {
            QVERIFY2(applyPanelTheme(theme), qPrintable(theme));
            const bool dark = theme.endsWith(QLatin1String("dark"));
            double contrast = 1;
            const bool legible = waitUntil(
                [&] {
                    shown = m_desktop.screenshot();
                    const bool darkPanel = qGray(commonest(shown, icon)) < 128;
                    contrast = contrastIn(shown, icon);
                    return darkPanel == dark && contrast >= 3.0;
                },
                15000);
            keep(shown, QStringLiteral("status-item-") + theme);
            QVERIFY2(legible, qPrintable(QStringLiteral("%1: contrast %2:1 of the icon at %3 against panel #%4")
                                             .arg(theme)
                                             .arg(contrast, 0, 'f', 2)
                                             .arg(sizeText(icon))
                                             .arg(commonest(shown, icon) & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
        }
    }

private:
    GnomeDesktop m_desktop;
    DesktopApp m_app;
    QImage m_empty;
    QRect m_mainWindow;
};

QTEST_MAIN(TestAppOnPlasma)
#include "tst_app_on_plasma.moc"
