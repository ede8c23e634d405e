/*
 * Builds the list of sample instruments for a day. It appends Vietnamese indices and futures, the
 * thirty stocks of the table, warrants and ETFs, and then world symbols, in that order. Two
 * helpers fill a SymbolSpec: vn() for instruments of the HOSE exchange and world() for those
 * flagged mIsFx, whose wire names take a "1" prefix. Only the warrant codes and the expired
 * warrant's last day depend on the day passed in, so the same day always gives the same list.
 */
#include "symboluniverse.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// One row of the stock table: the code, base price, description and sector.
struct StockRow {
    const char *mName;
    double mPrice;
    const char *mDescription;
    const char *mSector;
};

// Descriptions are sample texts; one of them holds a comma, as real company names do.
constexpr std::array<StockRow, 30> VN_STOCKS{{
    {"ACB", 24.5, "Asia Commercial Bank", "Banking"},
    {"BCM", 62.0, "Becamex IDC", "Real estate"},
    {"BID", 45.2, "BIDV", "Banking"},
    {"CTG", 33.1, "VietinBank", "Banking"},
    {"DGC", 98.4, "Duc Giang Chemicals", "Chemicals"},
    {"FPT", 96.3, "FPT Corp, JSC", "Technology"},
    {"GAS", 78.9, "PetroVietnam Gas", "Energy"},
    {"GVR", 21.7, "Vietnam Rubber Group", "Materials"},
    {"HDB", 22.4, "HDBank", "Banking"},
    {"HPG", 27.6, "Hoa Phat Group", "Steel"},
    {"MBB", 23.3, "Military Bank", "Banking"},
    {"MSN", 71.5, "Masan Group", "Consumer"},
    {"MWG", 48.8, "Mobile World", "Retail"},
    {"NVL", 15.2, "Novaland", "Real estate"},
    {"PDR", 19.9, "Phat Dat Real Estate", "Real estate"},
    {"PLX", 38.6, "Petrolimex", "Energy"},
    {"POW", 11.8, "PV Power", "Utilities"},
    {"REE", 61.3, "REE Corporation", "Industrials"},
    {"SAB", 58.7, "Sabeco", "Consumer"},
    {"SSI", 31.4, "SSI Securities", "Financials"},
    {"STB", 29.8, "Sacombank", "Banking"},
    {"TCB", 23.9, "Techcombank", "Banking"},
    {"TPB", 17.6, "TPBank", "Banking"},
    {"VCB", 89.5, "Vietcombank", "Banking"},
    {"VHM", 41.2, "Vinhomes", "Real estate"},
    {"VIC", 43.7, "Vingroup", "Conglomerate"},
    {"VJC", 101.5, "Vietjet Aviation", "Airlines"},
    {"VNM", 68.4, "Vinamilk", "Consumer"},
    {"VPB", 19.1, "VPBank", "Banking"},
    {"VRE", 18.3, "Vincom Retail", "Real estate"},
}};

// The main stocks get the full history; the others a shorter one.
constexpr std::array<const char *, 3> MAIN_STOCKS{"FPT", "VNM", "HPG"};

// Vietnamese instruments are not FX and are listed on HOSE. They are not main unless the caller
// sets mMain afterwards.
SymbolSpec vn(const char *name, SymbolKind kind, double price, int decimals, double sigma, int64_t volume) {
    SymbolSpec s;
    s.mName = QString::fromLatin1(name);
    s.mKind = kind;
    s.mBasePrice = price;
    s.mDecimals = decimals;
    s.mSigma = sigma;
    s.mBaseVolume = volume;
    s.mExchange = QStringLiteral("HOSE");
    return s;
}

// World instruments share a base volume of 500 and leave exchange, sector and group empty.
SymbolSpec world(const char *name, SymbolKind kind, double price, int decimals, double sigma, bool main) {
    SymbolSpec s;
    s.mName = QString::fromLatin1(name);
    s.mIsFx = true;
    s.mKind = kind;
    s.mBasePrice = price;
    s.mDecimals = decimals;
    s.mSigma = sigma;
    s.mBaseVolume = 500;
    s.mMain = main;
    return s;
}

void addVietnamIndices(std::vector<SymbolSpec> &u) {
    // Futures quote one decimal and indices two. The second-month future trades a fifth of the
    // front month's volume and, unlike the other three, is not main, so it gets the shorter
    // history.
    auto f1 = vn("VN30F1M", SymbolKind::VnFuture, 1285.0, 1, 0.0006, 3000);
    f1.mMain = true;
    f1.mDescription = QStringLiteral("VN30 index future, front month");
    u.push_back(f1);
    auto f2 = vn("VN30F2M", SymbolKind::VnFuture, 1287.0, 1, 0.0006, 600);
    f2.mDescription = QStringLiteral("VN30 index future, second month");
    u.push_back(f2);
    auto index = vn("VNIndex", SymbolKind::VnIndex, 1250.0, 2, 0.0005, 90000);
    index.mMain = true;
    index.mDescription = QStringLiteral("Ho Chi Minh City stock index");
    u.push_back(index);
    auto vn30 = vn("VN30", SymbolKind::VnIndex, 1280.0, 2, 0.0005, 40000);
    vn30.mMain = true;
    vn30.mDescription = QStringLiteral("VN30 index");
    u.push_back(vn30);
}

void addVietnamStocks(std::vector<SymbolSpec> &u) {
    for (const StockRow &row : VN_STOCKS) {
        // Every stock shares the same sigma, volume and two decimals; only its price, description
        // and sector come from its row.
        auto s = vn(row.mName, SymbolKind::VnStock, row.mPrice, 2, 0.0009, 2000);
        // Main only when the name is one of the MAIN_STOCKS, i.e. FPT, VNM and HPG.
        s.mMain = std::any_of(MAIN_STOCKS.begin(), MAIN_STOCKS.end(),
                              [&s](const char *name) { return s.mName == QLatin1String(name); });
        s.mDescription = QString::fromLatin1(row.mDescription);
        s.mSector = QString::fromLatin1(row.mSector);
        s.mGroup = QStringLiteral("VN30");
        u.push_back(s);
    }
}

void addWarrantsAndEtfs(std::vector<SymbolSpec> &u, int64_t asOfYmd) {
    // The two-digit year of the day: 20240615 gives 24.
    const auto yy = static_cast<int>((asOfYmd / 10000) % 100);
    // Joins "C", the underlying, a two-digit year and a two-digit series, e.g. ("FPT", 24, 1)
    // gives "CFPT2401". Because of year % 100, a year of 100 is written as 00.
    const auto code = [](const char *base, int year, int series) {
        return QStringLiteral("C%1%2%3")
            .arg(QString::fromLatin1(base))
            .arg(year % 100, 2, 10, QLatin1Char('0'))
            .arg(series, 2, 10, QLatin1Char('0'));
    };
    const std::array<std::pair<const char *, int>, 5> warrants{
        {{"FPT", yy}, {"FPT", yy + 1}, {"HPG", yy}, {"MWG", yy + 1}, {"VNM", yy + 1}}};
    // The series counts across all five warrants, not per underlying, so the codes end in 01 to 05
    // and the prices run 1.9, 2.3, 2.7, 3.1 and 3.5.
    int series = 1;
    for (const auto &[base, year] : warrants) {
        // The name given to vn() is replaced on the next line by the real code.
        auto w = vn("CFPT0000", SymbolKind::VnWarrant, 1.5 + series * 0.4, 2, 0.0015, 5000);
        w.mName = code(base, year, series++);
        w.mDescription = QStringLiteral("Covered warrant on ") + QString::fromLatin1(base);
        u.push_back(w);
    }
    // Expired more than a year ago: the client drops it from its list, and its history is stale.
    auto expired = vn("CVNM0000", SymbolKind::VnWarrant, 0.8, 2, 0.0015, 5000);
    // Series 9 keeps this code apart from the live warrants; as of 2024 it is "CVNM2209".
    expired.mName = code("VNM", yy - 2, 9);
    // 15 December two years before the day's year: as of 20240615 this is 20221215, more than a
    // year back.
    expired.mLastYmd = (asOfYmd / 10000 - 2) * 10000 + 1215;
    expired.mDescription = QStringLiteral("Covered warrant on VNM (expired)");
    u.push_back(expired);
    // Three funds with their own prices and a shared sigma, volume and description.
    for (const auto &[name, price] :
         std::array<std::pair<const char *, double>, 3>{{{"E1VFVN30", 22.1}, {"FUEVFVND", 27.4}, {"FUESSVFL", 16.8}}}) {
        auto e = vn(name, SymbolKind::VnEtf, price, 2, 0.0006, 1500);
        e.mDescription = QStringLiteral("Exchange-traded fund");
        u.push_back(e);
    }
}

void addWorld(std::vector<SymbolSpec> &u) {
    // mMain is true only for EUR-USD, XAU-USD, the four world indices and BTC-USD; the other world
    // symbols get the shorter history.
    u.push_back(world("EUR-USD", SymbolKind::Forex, 1.0850, 5, 0.00012, true));
    u.push_back(world("USD-JPY", SymbolKind::Forex, 149.20, 3, 0.00013, false));
    u.push_back(world("GBP-USD", SymbolKind::Forex, 1.2650, 5, 0.00013, false));
    u.push_back(world("AUD-USD", SymbolKind::Forex, 0.6580, 5, 0.00014, false));
    u.push_back(world("XAU-USD", SymbolKind::Metal, 2035.0, 2, 0.00025, true));
    u.push_back(world("XAG-USD", SymbolKind::Metal, 23.10, 3, 0.00035, false));
    u.push_back(world("US30", SymbolKind::WorldIndex, 37500.0, 1, 0.00018, true));
    u.push_back(world("SPX500", SymbolKind::WorldIndex, 4780.0, 2, 0.0002, true));
    u.push_back(world("NAS100", SymbolKind::WorldIndex, 16800.0, 2, 0.00025, true));
    u.push_back(world("GER30", SymbolKind::WorldIndex, 16700.0, 1, 0.0002, true));
    u.push_back(world("BTC-USD", SymbolKind::Crypto, 43000.0, 1, 0.0008, true));
    u.push_back(world("ETH-USD", SymbolKind::Crypto, 2300.0, 2, 0.0009, false));
    u.push_back(world("BIOTECH", SymbolKind::WorldStock, 88.0, 2, 0.0004, false));
    // Listed foreign shares take the same sigma and decimals as BIOTECH and are not main.
    for (const auto &[name, price] : std::array<std::pair<const char *, double>, 6>{{{"AAPL.us", 192.0},
                                                                                     {"MSFT.us", 375.0},
                                                                                     {"TSLA.us", 245.0},
                                                                                     {"BARC.uk", 152.0},
                                                                                     {"SAP.de", 140.0},
                                                                                     {"BMW.de", 101.0}}}) {
        u.push_back(world(name, SymbolKind::WorldStock, price, 2, 0.0004, false));
    }
}

} // namespace

// The order of these calls fixes the order of the returned vector.
std::vector<SymbolSpec> makeUniverse(int64_t asOfYmd) {
    std::vector<SymbolSpec> u;
    addVietnamIndices(u);
    addVietnamStocks(u);
    addWarrantsAndEtfs(u, asOfYmd);
    addWorld(u);
    return u;
}
