#pragma once

#include <functional>

// Waits until `condition` holds or `timeoutMs` have passed, inside a running
// event loop, and returns whether it holds. Unlike QTest::qWaitFor, which
// sleeps between rounds of event processing, the thread stays ready for what
// other threads post to it: the web engine's browser side runs on this thread
// and answers its page processes through posted tasks, so a sleeping wait
// stretches a page load from a fraction of a second to several seconds. The
// condition is checked every few milliseconds.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);
