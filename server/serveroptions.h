#pragma once

// The command line of the development data server: where it listens, where its data lives, how
// the sample data is generated, and the fault switches that let tests reach every failure path.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct FaultSwitches {
    int mDropWsAfterSec = 0;    // close every live connection this many seconds after it opened
    bool mRefuseToken = false;  // refuse every token at the live connection's handshake
    bool mDownload429 = false;  // answer every download with 429 (rate limited)
    int mDelayUpdateMs = 0;     // hold every "/update" reply this long
    QString mCorruptSymbol;     // serve this symbol's history files with a cancelled price spike
    int mLogoutAfterSec = 0;    // send "logout" this many seconds after a live connection opened
    bool mIgnoreUpdate = false; // never answer "updatev3"
};

struct ServerOptions {
    quint16 mPort = 0;
    QString mDataDir;
    quint64 mSeed = 1;
    bool mDemo = false;           // "/desktoplogin" accepts every device
    std::optional<int64_t> mNow;  // the market clock's start, yyyymmddhhmmss Vietnam time
    int mDays = 366;              // calendar days of history of the main symbols
    int mLiveIntervalMs = 1000;   // live bar lines and depth are pushed this often
    int mBurstLinesPerSecond = 0; // burst mode: forming-bar lines a second per connection; 0 is off
    QString mWriteAssetsDir;      // write the packaged first-run files there and exit
    FaultSwitches mFaults;
};

// The options, or an error text for the usage message.
struct ParsedOptions {
    std::optional<ServerOptions> mOptions;
    QString mError;
    bool mHelp = false;
    QString mHelpText;
};

ParsedOptions parseServerOptions(const QStringList &arguments);
