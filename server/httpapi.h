#pragma once

// The HTTP endpoints of the protocol in their development form: POST with a JSON body, the
// "token" header where the endpoint needs one. Every handler checks its own input and answers a
// clean error status; every request is logged without token or password values.

#include "accountstore.h"
#include "marketclock.h"
#include "samplemarket.h"
#include "sampletexts.h"
#include "serveroptions.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSet>

#include <nlohmann/json.hpp>

#include <functional>

class HttpApi {
public:
    HttpApi(QHttpServer &server, SampleMarket &market, const SampleTexts &texts, AccountStore &accounts,
            const MarketClock &clock, const ServerOptions &options);

    // The paths of the endpoints.
    [[nodiscard]] const QSet<QByteArray> &paths() const { return mPaths; }

private:
    enum class Guard { None, Account, DownloadToken };

    struct Call {
        nlohmann::json mBody;
        QString mToken;
        Account *mAccount = nullptr; // for Guard::Account
    };

    using Handler = std::function<QHttpServerResponse(HttpApi &, Call &)>;

    void add(QHttpServer &server, const char *path, Guard guard, Handler handler);
    QHttpServerResponse serve(const char *path, Guard guard, const Handler &handler, const QHttpServerRequest &request);

    QHttpServerResponse login(Call &call);
    QHttpServerResponse desktopLogin(Call &call);
    QHttpServerResponse appConf(Call &call);
    QHttpServerResponse update(Call &call);
    QHttpServerResponse download(Call &call);
    QHttpServerResponse getTopics(Call &call);
    QHttpServerResponse setTopics(Call &call);
    QHttpServerResponse setDesktopId(Call &call);
    QHttpServerResponse deleteAccount(Call &call);

    SampleMarket &mMarket;
    const SampleTexts &mTexts;
    AccountStore &mAccounts;
    const MarketClock &mClock;
    const ServerOptions &mOptions;
    QByteArray mSymlistGz;
    QByteArray mSyminfoGz;
    QSet<QByteArray> mPaths;
};
