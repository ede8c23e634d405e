#pragma once

// The instruments of the sample market: every category the symbol browser sorts into, each with
// the parameters of its random walk and its line of the symbol info file.

#include <QString>

#include <cstdint>
#include <vector>

enum class SymbolKind { VnIndex, VnFuture, VnStock, VnWarrant, VnEtf, Forex, Metal, WorldIndex, Crypto, WorldStock };

struct SymbolSpec {
    QString mName;      // the name the client shows
    bool mIsFx = false; // a world symbol: "1" on the wire, trades around the clock on weekdays
    SymbolKind mKind = SymbolKind::VnStock;
    double mBasePrice = 10.0;
    int mDecimals = 2;      // prices are rounded to this many decimals
    double mSigma = 0.0008; // standard deviation of the log return of one minute
    int64_t mBaseVolume = 1000;
    bool mMain = false;   // a main symbol gets the full history length
    int64_t mLastYmd = 0; // the last trading day of an expired instrument, 0 while it trades
    QString mDescription; // symbol info fields 1 to 4
    QString mExchange;
    QString mSector;
    QString mGroup;

    [[nodiscard]] QString wireName() const { return mIsFx ? QStringLiteral("1") + mName : mName; }
};

// The universe as of a day yyyymmdd: covered-warrant codes carry their expiry year, so the
// expired warrant is dated two years before that day's year.
std::vector<SymbolSpec> makeUniverse(int64_t asOfYmd);

// The stock that pays the dividend whose gap the adjustment records repair.
inline constexpr const char *DIVIDEND_STOCK = "VNM";
