#pragma once

// The program's entry, on the C and C++ libraries alone. A later launch (on
// GNOME every press of the capture shortcut is one) hands its request to the
// running instance (HandOver) and ends, having loaded no library of Qt. Any
// other launch loads the application (the module `brindlewick-app.so`, with
// the engine, widgets and everything else) and lets it decide (the module's
// launch entry): hand over what only Qt can judge, wait for an instance that
// is still starting, or take the claim and run.
int runLauncher(int argc, char** argv);

// The module's entry, `extern "C"` under this name.
using LaunchEntry = int (*)(int argc, char** argv);
inline constexpr char LaunchEntryName[] = "brindlewickLaunch";

// What a launch whose request the running instance did not take says, with
// exit status 1.
inline constexpr char UnansweredMessage[] = "Brindlewick: the running instance did not take this launch's request";
