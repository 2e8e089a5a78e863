/*
 * Makes the program start at login by writing, checking and deleting a desktop entry. The file
 * holds the registration, and status() reads it anew on each call, so a switch flipped there by
 * the desktop is noticed. registerItem() asks status() whether the program exists, gets the
 * command from execLine() and then writes the entry.
 */
#include "platform/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("LoginItem", text);
}

// Whether the entry's [Desktop Entry] group switches it off: Hidden=true,
// or GNOME's own X-GNOME-Autostart-enabled=false.
bool isSwitchedOff(QFile& file)
{
    bool inMainGroup = false;
    bool off = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Each header sets the flag anew, so keys in other groups of the entry do not count.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        // Passes over blank lines and lines with nothing before the "=".
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            off = true;
    }
    return off;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString entryPath, QString programPath)
    : m_entryPath(std::move(entryPath))
    , m_programPath(std::move(programPath))
{
}

XdgAutostartLoginItem XdgAutostartLoginItem::mainApp()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart");
    return XdgAutostartLoginItem(folder + QStringLiteral("/brindlewick.desktop"),
                                 QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    const QFileInfo program(m_programPath);
    // Checked before the entry, so one left behind by a program that is gone gives notFound, not
    // enabled.
    if (m_programPath.isEmpty() || !program.isFile() || !program.isExecutable())
        return Status::notFound;
    QFile entry(m_entryPath);
    if (!entry.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    return isSwitchedOff(entry) ? Status::notRegistered : Status::enabled;
}

std::optional<QString> XdgAutostartLoginItem::execLine(const QString& programPath)
{
    QString quoted;
    for (const QChar c : programPath) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return std::nullopt;
        // These four keep a special meaning inside double quotes, so each gets a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // Field codes start with "%"; then the file's own string escape doubles
    // every backslash, the quoting's included.
    quoted.replace(u'%', QStringLiteral("%%"));
    // Must come after the quoting to double its backslashes too: a$b is a\$b after the loop and
    // a\\$b here, and a single backslash in the path ends up as four.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

std::optional<QString> XdgAutostartLoginItem::registerItem()
{
    // Only notFound stops here. An existing entry, even a switched-off one, is replaced as a
    // whole, which drops its Hidden=true and so switches it on again.
    if (status() == Status::notFound)
        return tr("The location of the Brindlewick program is not known.");
    const std::optional<QString> exec = execLine(m_programPath);
    if (!exec)
        return tr("The location of the Brindlewick program cannot be written into an autostart entry.");
    if (!QDir().mkpath(QFileInfo(m_entryPath).absolutePath()))
        return tr("The autostart folder could not be created.");
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return tr("The autostart entry could not be written (%1).").arg(file.errorString());
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Brindlewick\n"
                                        "Exec=%1\n"
                                        "Icon=brindlewick\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(*exec);
    file.write(text.toUtf8());
    // Covers the write above as well: QSaveFile remembers a failed write and then refuses to
    // commit, leaving the former entry in place.
    if (!file.commit())
        return tr("The autostart entry could not be written (%1).").arg(file.errorString());
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::unregisterItem()
{
    QFile file(m_entryPath);
    // Having no entry is already the wanted outcome, so unregistering twice succeeds.
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return tr("The autostart entry could not be removed (%1).").arg(file.errorString());
    return std::nullopt;
}

} // namespace platform
