#pragma once

// A desktop logout (SIGTERM) or Ctrl+C in a terminal (SIGINT) ends the program the way closing its
// main window does: the event loop quits, and the pages write their settings and close the live
// connection as they are torn down.

// Installs the handlers once; the signal only wakes the event loop, which then quits.
void quitOnTerminationSignals();
