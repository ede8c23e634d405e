#pragma once

// Installs the signals, analytics and dashboard code into the seams the session, the live stream,
// the configuration loader and the symbols call.
void installSignalHooks();
