// Time to draw each widget once, from the plug-in the host loads, with the
// preview day (the fullest content). Target: a median within one 60 Hz frame
// (16.7 ms). Run with --benchmark_repetitions=10 for the median.
#include "widget-host/WidgetBundleLoader.h"
#include "widget-host/WidgetRenderer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Loads the plug-in on the first call and hands out the same loader afterwards. It is never
// deleted, so views and entries from the bundle can't outlive the plug-in's code. A failed load
// ends the process through qFatal.
host::WidgetBundleLoader& loader()
{
    static host::WidgetBundleLoader* instance = [] {
        auto* loaded = new host::WidgetBundleLoader;
        if (!loaded->load(QStringLiteral(BW_WIDGETS_PLUGIN_FILE)))
            qFatal("%s", qPrintable(loaded->errorString()));
        // The bundle is started here once, before callers ask it for kinds, views or entries.
        loaded->bundle()->start(nullptr, loaded->pluginFolder());
        return loaded;
    }();
    return *instance;
}

// Finding the kind, its view and its entry happens before the loop, so only the drawing is timed.
void renderKind(benchmark::State& state, const QString& kindName)
{
    platform::WidgetBundleInterface* bundle = loader().bundle();
    platform::WidgetKind kind;
    for (const platform::WidgetKind& offered : bundle->kinds()) {
        if (offered.kind == kindName)
            kind = offered;
    }
    const auto view = bundle->view(kindName);
    // One entry serves all iterations, so each draws the same content.
    const auto entry = bundle->provider(kindName)->snapshot(true);
    for (auto _ : state) {
        QImage image = host::renderWidget(*view, *entry, kind.family, platform::WidgetScheme::light);
        // Without this the compiler could drop an image that nothing reads.
        benchmark::DoNotOptimize(image);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // QGuiApplication reads the platform name while it is constructed, so it must be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const char* kind : {"today", "upnext", "capture", "brief", "inbox"}) {
        const QString name = QStringLiteral("com.brindlewick.widget.") + QString::fromLatin1(kind);
        benchmark::RegisterBenchmark((std::string("render/") + kind).c_str(), renderKind, name)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(10)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
