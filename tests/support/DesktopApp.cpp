/*
 * Runs a fake service and the application as child processes for desktop tests. start() launches
 * the service, reads the address it prints, writes that into the application's settings file and
 * only then launches the application, which so finds the address at startup.
 */
#include "support/DesktopApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

DesktopApp::DesktopApp()
{
    // Error output joins standard output, so output() returns both.
    m_app.setProcessChannelMode(QProcess::MergedChannels);
}

DesktopApp::~DesktopApp()
{
    // The application goes first, so its service is still there while it shuts down. Each process
    // gets 10 s to end by itself before it is killed.
    for (QProcess* process : {&m_app, &m_fake}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

QString DesktopApp::programPath()
{
    return QStringLiteral(BW_APP_PATH);
}

bool DesktopApp::start(const QStringList& arguments)
{
    const QString runFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Brindlewick");
    QDir().mkpath(runFolder);
    m_fake.start(QStringLiteral(BW_FAKE_SERVICE_PATH),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--foreign-port"), QStringLiteral("0"),
                  QStringLiteral("--fixture"), QStringLiteral(BW_FIXTURE_PATH), QStringLiteral("--auto-sign-in"),
                  QStringLiteral("--tokens"), runFolder + QStringLiteral("/fake-tokens.json")});
    QByteArray line;
    // Output may arrive in pieces, so it is gathered up to the first newline. If the service ends
    // or stays silent for 20 s, the prefix check below fails.
    while (!line.contains('\n') && m_fake.waitForReadyRead(20000))
        line += m_fake.readAllStandardOutput();
    const QByteArray prefix = "listening on ";
    if (!line.startsWith(prefix)) {
        m_error = QStringLiteral("the fake service did not start: ") + QString::fromUtf8(line + m_fake.readAllStandardError());
        return false;
    }
    const QString url = QString::fromUtf8(line.left(line.indexOf('\n')).mid(prefix.size()).trimmed());
    {
        // The block ends the QSettings object, whose destructor writes the file before the
        // application starts.
        QSettings defaults(runFolder + QStringLiteral("/Brindlewick.conf"), QSettings::IniFormat);
        defaults.setValue(QStringLiteral("BWAppURL"), url);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!m_platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), m_platform);
    m_app.setProcessEnvironment(environment);
    m_app.start(programPath(), arguments);
    if (!m_app.waitForStarted(10000)) {
        m_error = QStringLiteral("the application did not start: ") + m_app.errorString();
        return false;
    }
    return true;
}

int DesktopApp::launchAgain(const QStringList& arguments)
{
    QProcess launch;
    launch.start(programPath(), arguments);
    if (!launch.waitForFinished(20000)) {
        launch.kill();
        launch.waitForFinished(5000);
        return -1;
    }
    return launch.exitCode();
}

QString DesktopApp::output()
{
    // readAll() empties the process buffer, so earlier output is kept in m_appOutput.
    m_appOutput += m_app.readAll();
    return QString::fromUtf8(m_appOutput);
}
