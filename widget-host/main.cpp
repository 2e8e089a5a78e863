// The widget host: shows the widget plug-in's widgets on the desktop, or
// renders one widget to a PNG file.
#include "platform/WindowSystem.h"
#include "widget-host/GalleryWindow.h"
#include "widget-host/WidgetBundleLoader.h"
#include "widget-host/WidgetHost.h"
#include "widget-host/WidgetHostService.h"
#include "widget-host/WidgetRenderer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTextStream>

#include <optional>

namespace {

// Returns the exit status as well as printing, so a caller can report and leave in one statement:
// `return fail(...)`. Every failure reported through it ends with status 2.
int fail(const QString& message)
{
    QTextStream(stderr) << "widget-host: " << message << '\n';
    return 2;
}

// Written without dashes because it is compared after they are stripped. The same name is declared
// to the command line parser, although takePluginOption has removed the option by then, so --help
// still lists it.
const QLatin1String pluginOption("plugin");

// QGuiApplication takes "-plugin NAME" and "--plugin NAME" for its own input
// plug-ins and drops them from the arguments, so the widget plug-in's option
// is taken out of argv before the application object is made. Nothing when
// the option is absent; an empty name when it has no value.
std::optional<QString> takePluginOption(int& argc, char** argv)
{
    // Overwritten at each match, so the last --plugin on the command line wins.
    std::optional<QString> value;
    // Kept arguments are shifted down over the removed ones in place. Counting starts at 1 because
    // argv[0], the program name, stays.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // An argument without a dash loses its first character here too, so both tests below also
        // check for the dash. Otherwise a plain "xplugin" would count as the option.
        const QString bare = argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
        if (argument.startsWith(QLatin1Char('-')) && bare == pluginOption) {
            // The increment consumes the value as well, so it is neither kept in argv nor examined
            // as an option, even if it starts with a dash.
            value = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString();
            continue;
        }
        // "--plugin=/a/b.so" gives the bare text "plugin=/a/b.so"; dropping 6 + 1 characters
        // leaves "/a/b.so". A bare "--plugin=" gives an empty name, not an absent one.
        if (argument.startsWith(QLatin1Char('-')) && bare.startsWith(pluginOption + QLatin1Char('='))) {
            value = bare.mid(pluginOption.size() + 1);
            continue;
        }
        argv[kept++] = argv[i];
    }
    // argv must stay null-terminated at its new length: "host --plugin x.so --gallery" goes from 4
    // arguments to 2, and argv[2] becomes the terminator.
    argc = kept;
    argv[argc] = nullptr;
    return value;
}

// --render draws into an image and shows no window, so it needs no display:
// it runs on the offscreen platform whatever the session offers.
void renderOffscreenWhenAsked(int argc, char** argv)
{
    // Scans argv by hand because Qt picks its platform when the application object is made, before
    // the parser can run.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const QString bare = argument.startsWith(QLatin1String("--")) ? argument.mid(2) : argument.mid(1);
        if (argument.startsWith(QLatin1Char('-'))
            && (bare == QLatin1String("render") || bare.startsWith(QLatin1String("render=")))) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
    }
}

// Checks the options first and draws only once they all hold, so a bad option leaves no output
// file. The result is the process's exit status.
int render(const QCommandLineParser& options, host::WidgetHost& widgetHost)
{
    const QString kindName = options.value(QStringLiteral("render"));
    const std::optional<platform::WidgetKind> kind = widgetHost.kind(kindName);
    if (!kind) {
        QStringList kinds;
        for (const platform::WidgetKind& offered : widgetHost.bundle()->kinds())
            kinds.append(offered.kind);
        return fail(QStringLiteral("unknown widget kind \"%1\"; the kinds are %2")
                        .arg(kindName, kinds.join(QStringLiteral(", "))));
    }
    const QString schemeName = options.value(QStringLiteral("scheme"));
    // The parser supplies "light" when the option is absent, so only a value that was typed
    // wrongly fails. The comparison is case-sensitive.
    if (schemeName != QLatin1String("light") && schemeName != QLatin1String("dark"))
        return fail(QStringLiteral("--scheme takes light or dark"));
    const platform::WidgetScheme scheme = schemeName == QLatin1String("dark") ? platform::WidgetScheme::dark
                                                                              : platform::WidgetScheme::light;

    QDateTime now = QDateTime::currentDateTimeUtc();
    if (options.isSet(QStringLiteral("now"))) {
        // Text without a zone parses as local time and is refused, since the picture would then
        // depend on the machine's time zone. "2026-12-16T09:00:00" fails; the same text with "Z"
        // or "+01:00" passes.
        now = QDateTime::fromString(options.value(QStringLiteral("now")), Qt::ISODateWithMs);
        if (!now.isValid() || now.timeSpec() == Qt::LocalTime)
            return fail(QStringLiteral("--now takes an ISO-8601 date and time with a zone, e.g. 2026-12-16T09:00:00Z"));
    }
    const QString out = options.value(QStringLiteral("out"));
    if (out.isEmpty())
        return fail(QStringLiteral("--render needs --out FILE.png"));

    const platform::WidgetEntryPtr entry = widgetHost.bundle()->entryAt(now, options.value(QStringLiteral("snapshot")));
    const std::shared_ptr<platform::WidgetView> view = widgetHost.bundle()->view(kind->kind);
    const QImage image = host::renderWidget(*view, *entry, kind->family, scheme);
    // The format is named explicitly, so the file is a PNG whatever its suffix.
    if (!image.save(out, "PNG"))
        return fail(QStringLiteral("could not write %1").arg(out));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> plugin = takePluginOption(argc, argv);
    renderOffscreenWhenAsked(argc, argv);
    // The widgets are placed and stacked on the desktop: through XWayland
    // under Wayland, as the application.
    platform::WindowSystem::choose();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brindlewick-widget-host"));
    // Its own identity beside the application's: the gallery is its one
    // window that a switcher lists, under this entry and icon.
    QApplication::setDesktopFileName(QStringLiteral("brindlewick-widget-host"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/widget-host/brindlewick.svg")));
    // Closing the gallery or the last widget must not end the process, which goes on serving the
    // bus.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Shows the Brindlewick widgets on the desktop."));
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("render"),
         QStringLiteral("Render one widget with the data of your own snapshot (see --snapshot) to a PNG file and "
                        "quit; needs no display."),
         QStringLiteral("KIND")},
        {QStringLiteral("scheme"), QStringLiteral("Colour scheme of --render: light or dark."),
         QStringLiteral("SCHEME"), QStringLiteral("light")},
        {QStringLiteral("now"), QStringLiteral("The moment --render shows (ISO 8601 with a zone)."),
         QStringLiteral("ISO")},
        {QStringLiteral("snapshot"),
         QStringLiteral("The snapshot file --render shows (default: the one the application keeps for you, "
                        "~/.local/share/group.com.brindlewick.desktop/snapshot.json)."),
         QStringLiteral("FILE")},
        {QStringLiteral("out"), QStringLiteral("The PNG file --render writes."), QStringLiteral("PNG")},
        {QStringLiteral("gallery"), QStringLiteral("Open the widget gallery.")},
        {pluginOption, QStringLiteral("The widget plug-in to load."), QStringLiteral("FILE"),
         host::WidgetBundleLoader::defaultPluginPath()},
    });
    // Handles --help and unknown options by exiting the process itself, so neither gets as far as
    // loading the plug-in.
    options.process(app);
    if (!options.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"").arg(options.positionalArguments().first()));

    // An absent option falls back to the default path below; one given without a value is an
    // error.
    if (plugin && plugin->isEmpty())
        return fail(QStringLiteral("--plugin needs a FILE"));
    // Declared before the host that uses its bundle, so it is destroyed after it.
    host::WidgetBundleLoader loader;
    if (!loader.load(plugin.value_or(host::WidgetBundleLoader::defaultPluginPath())))
        return fail(QStringLiteral("could not load the widgets: %1").arg(loader.errorString()));
    host::WidgetHost widgetHost(loader.bundle(), host::WidgetHost::Parts{});
    loader.bundle()->start(&widgetHost, loader.pluginFolder());

    // Leaves before the bus registration, so rendering needs no session bus and works while
    // another host is running.
    if (options.isSet(QStringLiteral("render")))
        return render(options, widgetHost);

    host::WidgetHostService service(&widgetHost.timelines());
    // Registration comes before any widget is shown, so a second host quits without putting
    // duplicates on the desktop.
    if (!service.registerOnBus())
        return fail(QStringLiteral("another widget host runs already, or there is no session bus"));
    widgetHost.observeSystem(QDBusConnection::systemBus());

    widgetHost.showPlacedWidgets();
    // Stored first so the call is made even with --gallery, where the condition below would skip
    // it. The window check relies on the placed widgets having been shown: a first start that
    // already has some opens no gallery unless asked.
    const bool firstStart = widgetHost.opensGalleryAtStart();
    if (options.isSet(QStringLiteral("gallery")) || (firstStart && widgetHost.windows().isEmpty()))
        host::GalleryWindow::showFor(&widgetHost);
    return app.exec();
}
