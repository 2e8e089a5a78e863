#pragma once

// SIGINT and SIGTERM end the event loop, so the application shuts down in
// order (pages before the engine) instead of dying mid-way.
void quitOnTerminationSignals();
