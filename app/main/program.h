// The start of the cash register from the process's first step to its end;
// main and the tests run the same path.
#pragma once

#include "shell/mainwindow.h"

namespace shell {
class Dialogs;
}

// Core dumps off (the process holds the database and certificate
// passwords), the single-instance rule, the windows in their order, the
// start of the main window and its message loop. The exit code: 0 after a
// normal end, also when another instance runs or the user ended the program
// during the start; 1 when the program could not start.
// Runs under the process's QApplication, which the caller has made.
// dialogs: the main window's dialog seam, its own message boxes when null.
int runTilo05(StartOptions options, shell::Dialogs *dialogs = nullptr);

// No core file and no debugger attached without privileges.
void forbidCoreDumps();
