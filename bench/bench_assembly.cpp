// One cold snapshot assembly against the fake service with every reply
// delayed, compared with the longest chain of requests that must run one
// after another. The ratio shows how much the parts serialise by accident.
//   bench_assembly [--delay-ms N]   (default 100)
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/store/BWMemorySessionStore.h"
#include "tools/fake-service/FakeService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

int delayMs = 100;

// For the working-day fixture: calendar range then a preparation, and two
// inbox pages; every other part is one request (or two at once).
constexpr int longestChain = 2;

void coldAssembly(benchmark::State& state)
{
    const std::optional<bwfake::Fixture> fixture =
        bwfake::Fixture::fromFile(QStringLiteral(BW_FAKE_SERVICE_FIXTURES "/workday.json"));
    if (!fixture) {
        state.SkipWithError("fixture missing");
        return;
    }
    bwfake::FakeService fake(*fixture);
    const Instant now = Instant::fromSecondsSince1970(1797411600);
    fake.setNow(now);
    fake.setDefaultDelay(std::chrono::milliseconds(delayMs));
    if (!fake.start()) {
        state.SkipWithError("fake service did not start");
        return;
    }
    auto clock = std::make_shared<FixedClock>(now, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    auto store = std::make_shared<BWMemorySessionStore>();
    const bwfake::MintedSession minted =
        fake.mintSession(fixture->users.first().value(QStringLiteral("id")).toString());
    BWSession session;
    session.accessToken = minted.accessToken;
    session.refreshToken = minted.refreshToken;
    session.userID = minted.userID;
    store->save(session);

    // One URL session for the process, as the application has.
    const std::shared_ptr<BWURLSession> urlSession = makeURLSession();
    double totalSeconds = 0;
    for (auto _ : state) {
        // A fresh client each time: cold caches, no open connections.
        urlSession->manager->clearConnectionCache();
        auto client = std::make_shared<BrindlewickAPI>(fake.apiUrl(), urlSession, store, std::nullopt, clock);
        QElapsedTimer timer;
        timer.start();
        const BWSnapshot snapshot = QCoro::waitFor(client->fetchSnapshot());
        const double seconds = timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(snapshot);
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
    }
    const double mean = totalSeconds / double(state.iterations());
    state.counters["chain_ms"] = longestChain * delayMs;
    state.counters["ratio"] = mean / (longestChain * delayMs / 1000.0);
}

} // namespace

BENCHMARK(coldAssembly)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--delay-ms") == 0)
            delayMs = std::max(1, atoi(argv[i + 1]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
