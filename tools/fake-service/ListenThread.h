#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace bwfake {

// Runs a bound server's accept loop on `thread` and returns once the loop
// runs. httplib's stop() does nothing to a loop that has not started yet, so
// a stop that came sooner would leave the thread, and whoever joins it,
// waiting for ever. False, with the thread joined, when the loop never came.
inline bool startListening(httplib::Server& server, std::thread& thread)
{
    thread = std::thread([&server] { server.listen_after_bind(); });
    for (int waited = 0; !server.is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (server.is_running())
        return true;
    server.stop();
    thread.join();
    return false;
}

} // namespace bwfake
