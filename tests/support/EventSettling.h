#pragma once

// Lets the work already queued on this thread's event loop run, and what that
// work queues in turn, `rounds` deep: each round posts a marker and processes
// events until the marker has been delivered. For checks that something did
// NOT happen: a queued continuation that was going to start a fetch has.
void settlePostedEvents(int rounds = 8);
