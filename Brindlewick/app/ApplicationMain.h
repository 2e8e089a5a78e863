#pragma once

// The application: the application object, its delegate and the event
// loop, serving the single-instance claim that the launcher (Launcher.h)
// took, whose lock is `claimedLock` (negative: none, the application then
// runs on its own). Returns the process's exit status.
int runApplication(int argc, char** argv, int claimedLock);
