/*
 * Wires the development server together. The market is prepared and its texts built, then the HTTP
 * API and live hub are made over them. Finally the front door listens in front of the HTTP server.
 * Start-up stops at the first step that fails and returns 0.
 */
#include "devserver.h"

#include "core/compression.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/protocolsettings.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

// mOptions is declared before mClock, so it has already been moved in when mClock reads mNow.
DevServer::DevServer(ServerOptions options)
    : mOptions(std::move(options))
    , mClock(mOptions.mNow) {}

quint16 DevServer::start() {
    const int64_t now = mClock.now();
    MarketSettings settings{mOptions.mDataDir, mOptions.mSeed, mOptions.mDays, mOptions.mFaults.mCorruptSymbol};
    if (!mMarket.prepare(settings, now)) {
        return 0;
    }
    mTexts.build(mMarket, mMarket.createdYmd());
    mApi = std::make_unique<HttpApi>(mHttp, mMarket, mTexts, mAccounts, mClock, mOptions);
    mLive = std::make_unique<LiveHub>(mMarket, mTexts, mAccounts, mClock, mOptions);
    // The front door accepts a live-connection token only while the account store knows its owner.
    mDoor = new FrontDoor([this](const QString &token) { return mAccounts.owner(token).has_value(); }, mApi->paths(),
                          mOptions.mFaults);
    QObject::connect(mDoor, &FrontDoor::webSocketOpened, mLive.get(), &LiveHub::open);
    if (!mDoor->listen(QHostAddress(QString::fromLatin1(DEV_HOST)), mOptions.mPort)) {
        spdlog::error("cannot listen on {}:{}: {}", DEV_HOST, mOptions.mPort, mDoor->errorString());
        // Nothing owns the door yet, so it is deleted here.
        delete mDoor;
        mDoor = nullptr;
        return 0;
    }
    // Binding only after a successful listen hands the door over to mHttp.
    mHttp.bind(mDoor);
    return mDoor->serverPort();
}

bool writeAssets(const QString &dir, int64_t asOfYmd) {
    const std::vector<SymbolSpec> universe = makeUniverse(asOfYmd);
    const std::vector<std::pair<QString, QByteArray>> files{
        {QStringLiteral("symlist.gz"), gzipCompress(SampleTexts::symlistFor(universe))},
        {QStringLiteral("syminfo.gz"), gzipCompress(SampleTexts::syminfoFor(universe))},
        {QStringLiteral("appv2.conf"), SampleTexts::appConfFor(asOfYmd).toUtf8()},
    };
    QDir().mkpath(dir);
    for (const auto &[name, content] : files) {
        QFile file(dir + QLatin1Char('/') + name);
        // A short write counts as a failure, and files written before it stay on disk.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            spdlog::error("cannot write {}", file.fileName());
            return false;
        }
    }
    return true;
}
