#pragma once

class QWebEngineView;

// Marks of the launch's phases for the start-up benchmark. Off unless the
// environment's BW_STARTUP_TRACE names a file; then each mark appends a line
// "NAME MONOTONIC_MS CPU_MS": the monotonic clock (CLOCK_MONOTONIC, the one
// QElapsedTimer reads, so another process can place the mark on its own clock) and the
// process's CPU time so far.
namespace StartupTrace {

bool enabled();
void mark(const char* phase);
// Once the view's first load finishes: marks it, and the page's own record
// of when its document was asked for and when it first painted content.
void watchFirstLoad(QWebEngineView* view);
// Watches the GUI thread's event loop from its first turn until
// `endGuiThreadWatch`: every stretch over 20 ms in which it ran no timer
// (the launch mark's animation stops for as long) is written as a line
// "gap FROM_MS TO_MS" on the monotonic clock.
void watchGuiThread();
void endGuiThreadWatch();

} // namespace StartupTrace
