#pragma once

// The program's entry. A later launch (on GNOME every press of the capture
// shortcut is one) hands its request to the running instance with nothing
// but Qt Core loaded, and ends. Only the launch that is to run loads the
// application (the module `brindlewick-app.so`, with the engine, widgets and
// everything else) and runs it, handing it the claim it holds.
int runLauncher(int argc, char** argv);

// The module's entry, `extern "C"` under this name: runs the application
// (runApplication) with the claim's lock descriptor, negative for none.
using ApplicationEntry = int (*)(int argc, char** argv, int claimedLock);
inline constexpr char ApplicationEntryName[] = "brindlewickRunApplication";
