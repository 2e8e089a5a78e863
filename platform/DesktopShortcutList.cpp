/*
 * Keeps one custom keyboard shortcut in the desktop's GSettings: an entry with name, command and
 * binding, and a list of paths that has to name that entry. setBinding turns a key sequence into
 * accelerator text, fills the entry and then lists it; remove unlists it first and then resets its
 * keys. holds reads both back and compares bindings by meaning rather than by spelling. Changes to
 * either settings object come back through onChanged as the changed signal. Check isAvailable
 * before constructing: GSettings aborts the process when a schema is not installed.
 */
#include "platform/DesktopShortcutList.h"

#include "platform/KeySymbol.h"

#include <QByteArray>
#include <QRegularExpression>

#include <gio/gio.h>
#include <xkbcommon/xkbcommon.h>

#include <optional>

namespace {

constexpr auto nameKey = "name";
constexpr auto commandKey = "command";
constexpr auto bindingKey = "binding";

bool hasSchema(const char* id)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    // TRUE searches the parent sources as well. A hit is a reference the caller owns, hence the
    // unref below.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema)
        return false;
    g_settings_schema_unref(schema);
    return true;
}

QString stringOf(GSettings* settings, const char* key)
{
    gchar* value = g_settings_get_string(settings, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// A chord as the desktop's accelerator text gives it: modifiers and keysym.
struct Accelerator {
    // One bit each, so order and repeats in the text do not matter: "<Alt><Shift>" and
    // "<Shift><Alt>" both give 5.
    enum Modifier { shift = 1, control = 2, alt = 4, super = 8 };
    int modifiers = 0;
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;
    bool operator==(const Accelerator&) const = default;
};

// Strips one leading <...> per round and takes the remainder as the key name: "<Primary><Alt>T"
// gives modifiers 6 and the keysym of t. An unknown modifier or key yields nothing rather than a
// partial chord.
std::optional<Accelerator> parseAccelerator(const QString& text)
{
    static const QRegularExpression modifier(QStringLiteral("^<([^>]*)>"));
    Accelerator accelerator;
    QString rest = text.trimmed();
    for (QRegularExpressionMatch match = modifier.match(rest); match.hasMatch(); match = modifier.match(rest)) {
        const QString name = match.captured(1).toLower();
        if (name == QLatin1String("shift"))
            accelerator.modifiers |= Accelerator::shift;
        else if (name == QLatin1String("control") || name == QLatin1String("ctrl") || name == QLatin1String("ctl")
                 || name == QLatin1String("primary"))
            accelerator.modifiers |= Accelerator::control;
        else if (name == QLatin1String("alt") || name == QLatin1String("mod1"))
            accelerator.modifiers |= Accelerator::alt;
        else if (name == QLatin1String("super") || name == QLatin1String("mod4") || name == QLatin1String("meta"))
            accelerator.modifiers |= Accelerator::super;
        else
            return std::nullopt;
        rest = rest.mid(match.capturedLength());
    }
    const QByteArray key = rest.toUtf8();
    if (key.isEmpty())
        return std::nullopt;
    // The exact spelling goes first because case can tell keysyms apart; the second lookup accepts
    // variants such as "return" for "Return".
    xkb_keysym_t keysym = xkb_keysym_from_name(key.constData(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol)
        keysym = xkb_keysym_from_name(key.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    // Folds letter case, so "<Shift>A" equals "<Shift>a".
    accelerator.keysym = xkb_keysym_to_lower(keysym);
    return accelerator;
}

void onChanged(GSettings*, gchar*, gpointer list)
{
    Q_EMIT static_cast<DesktopShortcutList*>(list)->changed();
}

} // namespace

bool DesktopShortcutList::isAvailable()
{
    return hasSchema(listSchema) && hasSchema(entrySchema);
}

bool DesktopShortcutList::servesThisSession()
{
    // The variable is a colon-separated list, such as "ubuntu:GNOME", so one matching element is
    // enough.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    const bool gnome = desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return gnome && wayland && isAvailable();
}

QString DesktopShortcutList::acceleratorFor(const QKeySequence& binding)
{
    if (binding.isEmpty())
        return {};
    // Only the first chord of a sequence counts; later ones are ignored.
    const QKeyCombination chord = binding[0];
    const quint32 keysym = keysymForKey(chord.key());
    char name[64];
    if (!keysym || xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return {};
    const Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    QString text;
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("<Shift>");
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("<Control>");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("<Alt>");
    // On this platform Qt reports the Super key as Meta.
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("<Super>");
    return text + QString::fromLatin1(name);
}

bool DesktopShortcutList::sameAccelerator(const QString& first, const QString& second)
{
    const std::optional<Accelerator> a = parseAccelerator(first);
    const std::optional<Accelerator> b = parseAccelerator(second);
    // Text that does not parse equals nothing, not even itself: two empty strings compare false.
    return a && b && *a == *b;
}

DesktopShortcutList::DesktopShortcutList(QString name, QStringList command, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
    // Each argument is quoted on its own, so one with spaces stays one argument: {"/opt/my app",
    // "--show"} becomes '/opt/my app' '--show'.
    QStringList quoted;
    for (const QString& argument : command) {
        gchar* text = g_shell_quote(argument.toUtf8().constData());
        quoted << QString::fromUtf8(text);
        g_free(text);
    }
    m_commandLine = quoted.join(QLatin1Char(' '));
    m_list = g_settings_new(listSchema);
    m_entry = g_settings_new_with_path(entrySchema, entryPath);
    g_signal_connect(m_list, "changed::custom-keybindings", G_CALLBACK(onChanged), this);
    g_signal_connect(m_entry, "changed", G_CALLBACK(onChanged), this);
}

DesktopShortcutList::~DesktopShortcutList()
{
    // The handlers carry a raw pointer to this object, so they are cut before the references are
    // dropped; a settings object still referenced elsewhere could otherwise call into a destroyed
    // list.
    g_signal_handlers_disconnect_by_data(m_list, this);
    g_signal_handlers_disconnect_by_data(m_entry, this);
    g_object_unref(m_list);
    g_object_unref(m_entry);
}

QStringList DesktopShortcutList::listedPaths() const
{
    gchar** paths = g_settings_get_strv(m_list, listKey);
    QStringList list;
    for (gchar** path = paths; *path; ++path)
        list << QString::fromUtf8(*path);
    g_strfreev(paths);
    return list;
}

bool DesktopShortcutList::writeList(const QStringList& paths)
{
    // Owns the UTF-8 text that the raw pointers in values refer to, so it must live until
    // g_settings_set_strv returns.
    QList<QByteArray> bytes;
    for (const QString& path : paths)
        bytes << path.toUtf8();
    std::vector<const gchar*> values;
    for (const QByteArray& path : bytes)
        values.push_back(path.constData());
    // GLib finds the end of the array by this null.
    values.push_back(nullptr);
    const bool written = g_settings_set_strv(m_list, listKey, values.data());
    // GSettings writes are asynchronous; this waits until the pending ones are done.
    g_settings_sync();
    return written;
}

bool DesktopShortcutList::holds(const QKeySequence& binding) const
{
    const QString wanted = acceleratorFor(binding);
    // All of it must match: an entry that is filled but unlisted, or one that runs a different
    // command line, does not count as held.
    return !wanted.isEmpty() && listedPaths().contains(QString::fromLatin1(entryPath))
        && stringOf(m_entry, commandKey) == m_commandLine
        && sameAccelerator(stringOf(m_entry, bindingKey), wanted);
}

bool DesktopShortcutList::setBinding(const QKeySequence& binding)
{
    if (binding.isEmpty())
        return remove();
    const QString accelerator = acceleratorFor(binding);
    // Leaves before any write, so a chord without accelerator text keeps the previous binding in
    // place.
    if (accelerator.isEmpty())
        return false;
    // The entry is complete before the list names it, so that the desktop
    // never sees it half written.
    const bool written = g_settings_set_string(m_entry, nameKey, m_name.toUtf8().constData())
        && g_settings_set_string(m_entry, commandKey, m_commandLine.toUtf8().constData())
        && g_settings_set_string(m_entry, bindingKey, accelerator.toUtf8().constData());
    g_settings_sync();
    if (!written)
        return false;
    // Read afresh and extended, so the paths of the user's other shortcuts survive the rewrite.
    QStringList paths = listedPaths();
    if (paths.contains(QString::fromLatin1(entryPath)))
        return true;
    paths << QString::fromLatin1(entryPath);
    return writeList(paths);
}

bool DesktopShortcutList::remove()
{
    QStringList paths = listedPaths();
    // A path that was not listed counts as removed, so a repeated call still succeeds.
    bool removed = true;
    if (paths.removeAll(QString::fromLatin1(entryPath)) > 0)
        removed = writeList(paths);
    // Runs after the unlisting, so that the keys are not emptied while the list still names the
    // entry.
    for (const char* key : {nameKey, commandKey, bindingKey})
        g_settings_reset(m_entry, key);
    g_settings_sync();
    return removed;
}
