#pragma once

// Installs the signals, analytics and dashboard code into the seams the session, the live stream,
// the configuration loader and the symbols call.
void installSignalHooks();

// The watchlist's formations reader over the dashboard in use (part of installSignalHooks).
void installDashboardReader();
