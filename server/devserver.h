#pragma once

// The development data server: the sample market, its texts, the accounts, the HTTP endpoints and
// the live connections, behind one listening socket on 127.0.0.1.

#include "accountstore.h"
#include "frontdoor.h"
#include "httpapi.h"
#include "livehub.h"
#include "marketclock.h"
#include "samplemarket.h"
#include "sampletexts.h"
#include "serveroptions.h"

#include <QHttpServer>

#include <memory>

class DevServer {
public:
    explicit DevServer(ServerOptions options);

    // Prepares the data and listens; the port listened on, or 0 on failure.
    quint16 start();

private:
    ServerOptions mOptions;
    MarketClock mClock;
    SampleMarket mMarket;
    SampleTexts mTexts;
    AccountStore mAccounts;
    QHttpServer mHttp;
    std::unique_ptr<HttpApi> mApi;
    std::unique_ptr<LiveHub> mLive;
    FrontDoor *mDoor = nullptr; // owned by mHttp once bound
};

// Writes symlist.gz, syminfo.gz and appv2.conf, the client's packaged first-run files, for the
// market as of a day; false when a file cannot be written.
bool writeAssets(const QString &dir, int64_t asOfYmd);
