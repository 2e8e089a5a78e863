#include "platform/PlasmaPanelTheme.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <optional>
#include <tuple>
#include <utility>

namespace platform {

namespace {

const QString colourGroup = QStringLiteral("Colors:Window");

// One entry of a desktop configuration file ("[Group]" lines, then
// "key=value"); nothing when the file, the group or the key is missing.
std::optional<QString> entry(const QString& path, const QString& group, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream stream(&file);
    bool inGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

// "r,g,b" as the desktop writes colours; invalid otherwise.
QColor colour(const std::optional<QString>& text)
{
    if (!text)
        return {};
    const QStringList parts = text->split(QLatin1Char(','));
    if (parts.size() < 3)
        return {};
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channels[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok || channels[i] < 0 || channels[i] > 255)
            return {};
    }
    return QColor(channels[0], channels[1], channels[2]);
}

// The panel colours one file gives; invalid colours when it gives none.
std::pair<QColor, QColor> coloursIn(const QString& path)
{
    return {colour(entry(path, colourGroup, QStringLiteral("ForegroundNormal"))),
            colour(entry(path, colourGroup, QStringLiteral("BackgroundNormal")))};
}

// The chosen Plasma theme: the user's choice first, then the system's.
QString themeName()
{
    for (const QString& path : QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QStringLiteral("plasmarc"))) {
        const std::optional<QString> name = entry(path, QStringLiteral("Theme"), QStringLiteral("name"));
        // A theme is one folder of the themes' folder.
        if (name && !name->isEmpty() && !name->contains(QLatin1Char('/')) && *name != QLatin1String("..")
            && *name != QLatin1String("."))
            return *name;
    }
    return QStringLiteral("default");
}

} // namespace

PlasmaPanelTheme::PlasmaPanelTheme(QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(50);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        const QColor foreground = m_foreground;
        const QColor background = m_background;
        read();
        watch();
        if (foreground != m_foreground || background != m_background)
            Q_EMIT changed();
    });
    // A file is written as a new one put in place of the old: the folder
    // tells of it, and a watch on the file itself is lost with it.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    read();
    watch();
}

bool PlasmaPanelTheme::isPlasmaSession()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String("KDE"));
}

void PlasmaPanelTheme::read()
{
    const QString colours = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                   QStringLiteral("plasma/desktoptheme/") + themeName()
                                                       + QStringLiteral("/colors"));
    auto [foreground, background] = colours.isEmpty() ? std::pair<QColor, QColor>() : coloursIn(colours);
    if (!foreground.isValid() || !background.isValid()) {
        for (const QString& path :
             QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"))) {
            std::tie(foreground, background) = coloursIn(path);
            if (foreground.isValid() && background.isValid())
                break;
        }
    }
    if (!foreground.isValid() || !background.isValid()) {
        // Breeze, light: what Plasma draws without any choice made.
        foreground = QColor(35, 38, 41);
        background = QColor(239, 240, 241);
    }
    m_foreground = foreground;
    m_background = background;
}

void PlasmaPanelTheme::watch()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList paths;
    if (QDir(folder).exists())
        paths.append(folder);
    for (const QString& name : {QStringLiteral("plasmarc"), QStringLiteral("kdeglobals")}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFile::exists(path))
            paths.append(path);
    }
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : paths) {
        if (!watched.contains(path))
            m_watcher.addPath(path);
    }
}

} // namespace platform
