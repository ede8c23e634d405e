#pragma once

// The one application-wide state object. Every subsystem reads and writes its members directly
// on the UI thread; there is no message bus and no other registry.
//
// Members whose types belong to higher layers (the live connection, the home page, the level
// finder, the dashboard) are pointers to forward-declared types, so this layer includes none of
// their headers. The chart windows are reached through WindowRegistry.

#include "core/marketrecords.h"

#include <QMetaObject>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;
class MyHomePage;
class SiteDashboard;
class Symbol;
class SymLevels;
class WindowRegistry;

// The data host used until the configuration or the command line names another.
inline constexpr const char *DEFAULT_DATA_HOST = "data.tessaro.app";

class AppData {
public:
    static AppData &instance();

    AppData(const AppData &) = delete;
    AppData &operator=(const AppData &) = delete;

    // --- Server link and sign-in ---
    // Where a sign-in starts: the built-in host, or the user's choice (--server, the connection page).
    QString mHomeServer = QString::fromLatin1(DEFAULT_DATA_HOST);
    QString mServer = QString::fromLatin1(DEFAULT_DATA_HOST); // the data host in use
    QStringList mRelayList;                                   // relay hosts of appv2.conf, in file order
    QWebSocket *mChannel = nullptr;                           // the live connection
    QMetaObject::Connection mSubscription;                    // the listener on mChannel's frames
    QString mToken;                                           // empty: not signed in
    QString mUserId;
    QString mEmail;
    QString mPsw; // password, or the social provider code
    QString mDisplayName;
    QString mPhotoUrl;
    std::optional<QString> mProvider; // "E" e-mail, "G" Google, "A" Apple, "F" Facebook
    bool mManualLogin = false;        // the live connection is reopened only by hand
    bool mBusyAuthenLogin = false;    // a sign-in or connection opening is running
    bool mTopicsBusy = false;         // alert topics are being fetched for the notifications page
    int mAuthenLoginCounter = 0;      // failed attempts since the last success
    bool mNoEmailRefused = false;
    bool mLegacyAccSupport = true;
    QString mDeviceID; // the device identity; also an input of the protected-file key
    std::optional<QString> mFirebaseToken;
    bool mNetworking = true;
    bool mMustUpgrade = false;
    std::optional<QString> mPackageVersion;
    std::optional<int> mYmdAppv2Conf;

    // --- Ticks, in units of mTick (one a second) ---
    int64_t mTick = 0;
    int64_t mLastDataTick = 0;
    // The wall-clock time (ms since the epoch) of the last live frame, for the offline state's
    // "last update"; 0 before the first.
    int64_t mLastDataMs = 0;
    int64_t mLoginTick = 0;
    int64_t mDesktopAuthenTick = -1000;
    int64_t mRateLimitTick = -60;
    int64_t mDesktopPairTick = -1;

    // --- Market data ---
    QStringList mSymsName;
    QStringList mFxSymsName;     // the world symbols; isFx tests membership
    std::map<int, int> mSymInfo; // lower-case first-letter code -> position of the first name with it
    std::map<QString, AdjInfo> mSymAdjInfo;
    int mYmdAdj = 0;
    int mAdjUpdatedYmd = 0;
    std::map<QString, std::shared_ptr<SymLevels>> mSymLevels;
    std::shared_ptr<SiteDashboard> mDashboard;
    QStringList mWatchList;
    QStringList mSymHistory; // newest last

    // --- Signals, analytics and topics ---
    QStringList mGenSigs;
    std::map<QString, std::vector<Trade>> mTrade;
    std::map<QString, QString> mTradeKey;
    QStringList mAnalytics;
    std::map<int, QString> mAnaStages;
    int mLastRefreshAnaSiggen = 0;
    std::optional<QStringList> mTopics;
    std::map<QString, QStringList> mTopicConfig; // empty: the configuration is not loaded yet
    QStringList mTopicOrder;                     // mTopicConfig's section names in configuration order
    bool mSignalsNotiOption = true;
    bool mVNSignalsNotiOption = true;

    // --- Display and UI anchors ---
    QRgb mUpBarColor = 0xffffffff;
    QRgb mDownBarColor = 0xff000000;
    double mUpBarLuminance = 1.0;
    double mDownBarLuminance = 0.0;
    std::array<BarDrawSize, 5> mBARDRAWSZ{{{4, 1, 2}, {6, 2, 4}, {8, 3, 6}, {10, 4, 8}, {12, 5, 10}}};
    std::array<double, 21> mPriceSteps{500, 200,  100,  50,   20,    10,    5,     2,      1,      0.5,   0.2,
                                       0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0005, 0.0002, 0.0001};
    std::optional<double> mWLabel;
    std::optional<double> mHLabel;
    SymInfoView mSymInfoView;
    std::optional<QSizeF> mScrSz;
    std::optional<double> mWidth;
    std::optional<double> mHeight;
    int mShowDekstopTip = 1;
    bool mDataWindowShown = false; // the data window beside the charts (a desktop's)
    bool mToSaveSetting = false;
    MyHomePage *mHomeState = nullptr;
    WindowRegistry *mMdiController = nullptr; // the chart windows; their symbols are the registry
    QString mAppDocDir;                       // the app folder; empty until known

    // The live connection counts as open only when both halves are present.
    [[nodiscard]] bool isConnected() const { return mChannel != nullptr && static_cast<bool>(mSubscription); }

    // The Symbol of every chart window, in window order; a name occurs twice for two windows on it.
    [[nodiscard]] std::vector<Symbol *> symbols() const;

    // The latest user gesture over all chart windows, or 0 without windows.
    [[nodiscard]] int64_t getLastUserActionTick() const;

    // Forgets the account's identity texts; the token, the user id and the connection stay.
    void resetAcc();

    void setUpBarColor(QRgb colour);
    void setDownBarColor(QRgb colour);

private:
    AppData();
};

extern AppData &appData;

// Whether a symbol is a world symbol (traded around the clock) rather than a Vietnamese one.
bool isFx(const QString &name);

// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double relativeLuminance(QRgb colour);

// The zoom preset at index, the nearest one for an index out of range.
const BarDrawSize &zoomPreset(int index);

// The index of the last zoom preset (the widest bars).
int lastZoomPreset();

// The narrowest and widest bars of a continuous zoom: a little beyond the presets.
inline constexpr double MIN_BAR_WIDTH = 1.0;
inline constexpr double MAX_BAR_WIDTH = 40.0;

// The bar size of a continuous zoom at pixPerBar: the candle body leaves two pixels between bars
// (at least one pixel wide) and the wick runs through its middle, as in every preset.
BarDrawSize barDrawSizeFor(double pixPerBar);

// The index of the preset nearest to pixPerBar (the narrower one on a tie).
int nearestZoomPreset(double pixPerBar);
