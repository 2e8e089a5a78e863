#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVariantList>

// What KWin shows, through its ScreenShot2 D-Bus interface: KWin writes the
// raw pixels into a pipe it is handed and answers with their size and format.
// KWin lets only programs it knows call it, unless started with
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS set.
class KWinScreenshot {
public:
    explicit KWinScreenshot(QDBusConnection bus);

    // A null image (and error()) when KWin refuses or the pixels do not come.
    // The whole workspace.
    QImage captureWorkspace();
    // `area` of the workspace alone, in its coordinates: KWin repaints and
    // reads back just that, so a small area comes in about one frame.
    QImage captureArea(QRect area);
    QString error() const { return m_error; }

private:
    // Calls `method` with `arguments`, then the options and the pipe's end.
    QImage capture(const QString& method, QVariantList arguments);

    QDBusConnection m_bus;
    QString m_error;
};
