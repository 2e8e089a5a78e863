#pragma once

// The program: one running instance per user, the application object, its
// delegate and the event loop. Returns the process's exit status.
int runApplication(int argc, char** argv);
