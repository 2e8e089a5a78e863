#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>

// The whole workspace as KWin shows it, through its ScreenShot2 D-Bus
// interface: KWin writes the raw pixels into a pipe it is handed and answers
// with their size and format. KWin lets only programs it knows call it, unless
// started with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS set.
class KWinScreenshot {
public:
    explicit KWinScreenshot(QDBusConnection bus);

    // A null image (and error()) when KWin refuses or the pixels do not come.
    QImage captureWorkspace();
    QString error() const { return m_error; }

private:
    QDBusConnection m_bus;
    QString m_error;
};
