#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The application as its user runs it on the test desktop: the fake service
// on 127.0.0.1 with the workday fixture (signed in), the application pointed
// at it through its user defaults and started in the desktop's own HOME and
// runtime folder, so that what the desktop starts (a custom shortcut's
// command, a second launch) reaches this instance. The platform is left to
// the application as on a fresh desktop (the test's own `QT_QPA_PLATFORM`
// is not passed on) unless `setPlatform` names one. Both stop when the
// object goes.
// The programs' paths come from the build: BW_APP_PATH, BW_FAKE_SERVICE_PATH,
// and BW_FIXTURE_PATH (compile definitions, see
// tests/support/CMakeLists.txt).
class DesktopApp {
public:
    DesktopApp();
    ~DesktopApp();

    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    static QString programPath();
    // The application's QT_QPA_PLATFORM ("wayland", "xcb"); before `start`.
    void setPlatform(const QString& platform) { m_platform = platform; }

    // Starts the fake and then the application with `arguments`; false,
    // with `errorString`, when either does not start.
    bool start(const QStringList& arguments = {});
    // A later launch of the program with `arguments`, as the desktop would
    // start it; its exit code (-1 when it did not end within 20 s).
    int launchAgain(const QStringList& arguments);
    QProcess& process() { return m_app; }
    QString errorString() const { return m_error; }
    // What the application printed so far (for a failing test's message).
    QString output();

private:
    QProcess m_fake;
    QProcess m_app;
    QByteArray m_appOutput;
    QString m_error;
    QString m_platform;
};
