/*
 * Sorts the symbol catalogue into the browser's categories and answers queries on them. load reads
 * VN stocks from the symbol info lines, classes fxSymsName by world rules, then the rest of
 * symsName by VN rules, and sorts the warrants; it resets everything first and again on failure.
 * matching, stocksMatching and firstMatch filter with the same folded query the page builds, and
 * warrantsOf and warrantBases rely on the warrants being sorted.
 */
#include "syminfostate.h"

#include "core/logging.h"
#include "core/searchtext.h"
#include "core/syminfo.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr qsizetype WARRANT_LENGTH = 8;
constexpr qsizetype MIN_WORLD_LENGTH = 4;
constexpr qsizetype MIN_VN_LENGTH = 4;
constexpr qsizetype MIN_INFO_FIELDS = 4;

// categoryCaptionKey indexes this by the category's numeric value, so its order follows the
// categories' order.
const std::array<const char *, SYM_CATEGORIES> CAPTIONS{"vn_index_derivative",
                                                        "world_index_derivative",
                                                        "us_stock",
                                                        "uk_stock",
                                                        "de_stock",
                                                        "fr_stock",
                                                        "hk_stock",
                                                        "vn_cw",
                                                        "vn_etf",
                                                        "vn_stock",
                                                        "forex",
                                                        "crypto",
                                                        "commodities",
                                                        "treasury"};

const QStringList US_BASKETS{QStringLiteral("FAANG"),    QStringLiteral("ESPORTS"),  QStringLiteral("BIOTECH"),
                             QStringLiteral("AIRLINES"), QStringLiteral("CANNABIS"), QStringLiteral("CASINOS"),
                             QStringLiteral("TRAVEL"),   QStringLiteral("VOLX")};
const QStringList CRYPTO_PAIRS{QStringLiteral("BTC-USD"), QStringLiteral("ETH-USD"), QStringLiteral("LTC-USD"),
                               QStringLiteral("XRP-USD"), QStringLiteral("BCH-USD")};

// Succeeds only when the whole text is an integer: "25" passes, "2A" and an empty string fail.
bool isInteger(const QString &text) {
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

bool isUsStock(const QString &name) {
    return name.endsWith(QLatin1String(".us")) || name.startsWith(QLatin1String("US.")) || US_BASKETS.contains(name);
}

bool isHkStock(const QString &name) {
    return name.endsWith(QLatin1String(".hk")) || name.startsWith(QLatin1String("CHN.")) ||
           name == QLatin1String("ATMX");
}

bool isForex(const QString &name) {
    // These words mark forex first; otherwise any dash marks a pair unless the name starts with
    // XAG or XAU, which then falls to commodities in worldCategory.
    if (name.contains(QLatin1String("DOLLAR")) || name.contains(QLatin1String("Basket"))) {
        return true;
    }
    return name.contains(QLatin1Char('-')) && !name.startsWith(QLatin1String("XAG")) &&
           !name.startsWith(QLatin1String("XAU"));
}

// The series number of a warrant code; codes are checked before they are sorted, so it parses.
int warrantSeries(const QString &code) {
    // Example: "CABC2501" has series 2501.
    return code.right(4).toInt();
}

} // namespace

QString categoryCaptionKey(SymCategory category) {
    return QString::fromLatin1(CAPTIONS.at(static_cast<size_t>(category)));
}

// The first rule that matches wins, so the order matters: "CHN.X12" ends in two digits and becomes
// an index derivative before the HK rule sees it. Names shorter than MIN_WORLD_LENGTH are left
// out; anything no rule claims and that is not forex ends in commodities.
std::optional<SymCategory> worldCategory(const QString &name) {
    if (name.size() < MIN_WORLD_LENGTH) {
        return std::nullopt;
    }
    if (isInteger(name.right(2)) || name.contains(QLatin1String("Equities")) || name == QLatin1String("EMBasket")) {
        return SymCategory::WorldIndexDeriv;
    }
    if (isUsStock(name)) {
        return SymCategory::UsStocks;
    }
    if (name.endsWith(QLatin1String(".uk"))) {
        return SymCategory::UkStocks;
    }
    if (name.endsWith(QLatin1String(".de"))) {
        return SymCategory::DeStocks;
    }
    if (name.endsWith(QLatin1String(".fr"))) {
        return SymCategory::FrStocks;
    }
    if (isHkStock(name)) {
        return SymCategory::HkStocks;
    }
    if (name == QLatin1String("Bund")) {
        return SymCategory::Treasury;
    }
    if (name.toLower().contains(QLatin1String("crypto")) || CRYPTO_PAIRS.contains(name)) {
        return SymCategory::Crypto;
    }
    return isForex(name) ? SymCategory::Forex : SymCategory::Commodities;
}

std::optional<SymCategory> vnCategory(const QString &name) {
    // Checked before the length rule, so short index or futures names are still kept.
    if (name.endsWith(QLatin1String("Index")) || name.startsWith(QLatin1String("VN30F"))) {
        return SymCategory::VnIndexDeriv;
    }
    // A warrant is eight characters: 'C', three base characters, and a four-digit series such as
    // "CABC2501"; this check is what lets warrantSeries parse.
    if (name.size() == WARRANT_LENGTH && name.startsWith(QLatin1Char('C')) && isInteger(name.right(4))) {
        return SymCategory::Warrants;
    }
    // What is left is listed as ETFs unless it is shorter than MIN_VN_LENGTH or is VNXAll.
    if (name.size() < MIN_VN_LENGTH || name == QLatin1String("VNXAll")) {
        return std::nullopt;
    }
    return SymCategory::Etfs;
}

QStringList sortedWarrants(QStringList warrants) {
    // Ascending by the first four characters, then by series from highest to lowest: CAAA2501,
    // CBBB2401, CAAA2502 become CAAA2502, CAAA2501, CBBB2401.
    std::stable_sort(warrants.begin(), warrants.end(), [](const QString &a, const QString &b) {
        const int prefix = QString::compare(a.left(4), b.left(4));
        if (prefix != 0) {
            return prefix < 0;
        }
        return warrantSeries(a) > warrantSeries(b);
    });
    return warrants;
}

QStringList warrantBases(const QStringList &sorted) {
    QStringList bases;
    for (const QString &code : sorted) {
        // The base is the three characters after the leading 'C'; first-seen order is kept and
        // repeats are dropped.
        const QString base = code.mid(1, 3);
        if (!bases.contains(base)) {
            bases << base;
        }
    }
    return bases;
}

bool SymInfoState::load(QIODevice &symInfo, const QStringList &symsName, const QStringList &fxSymsName) {
    // Cleared first, so a repeated load or a failed open leaves no entries from an earlier load.
    mLists = {};
    mVnStocks.clear();
    try {
        // A device that is already open is read as it is; a device that fails to open, such as a
        // file with an empty path, gives false.
        if (!symInfo.isOpen() && !symInfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
            spdlog::error("symbol browser: the symbol info file could not be read: {}", symInfo.errorString());
            return false;
        }
        while (!symInfo.atEnd()) {
            const QStringList fields = symInfoFields(QString::fromUtf8(symInfo.readLine()).trimmed());
            // Lines with fewer than MIN_INFO_FIELDS fields or a blank first field are skipped; the
            // third field is not used.
            if (fields.size() >= MIN_INFO_FIELDS && !fields.at(0).trimmed().isEmpty()) {
                mVnStocks.push_back({fields.at(0).trimmed(), fields.at(1).trimmed(), fields.at(3).trimmed()});
                mLists.at(static_cast<size_t>(SymCategory::VnStocks)) << mVnStocks.back().name;
            }
        }
        for (const QString &name : fxSymsName) {
            if (const std::optional<SymCategory> category = worldCategory(name)) {
                mLists.at(static_cast<size_t>(*category)) << name;
            }
        }
        // Names in both lists are classed once, by the world rules; a world name too short for any
        // category is still kept out of the VN categories.
        const QSet<QString> world(fxSymsName.begin(), fxSymsName.end());
        for (const QString &name : symsName) {
            if (world.contains(name)) {
                continue;
            }
            if (const std::optional<SymCategory> category = vnCategory(name)) {
                mLists.at(static_cast<size_t>(*category)) << name;
            }
        }
        // Sorted after every name is collected, so warrantBases and warrantsOf see them in series
        // order.
        QStringList &warrants = mLists.at(static_cast<size_t>(SymCategory::Warrants));
        warrants = sortedWarrants(warrants);
        spdlog::info("vn stocks: {}", mVnStocks.size());
        return true;
    } catch (const std::exception &error) {
        spdlog::error("symbol browser: {}", error.what());
        mLists = {};
        mVnStocks.clear();
        return false;
    }
}

QStringList SymInfoState::names(SymCategory category) const {
    return mLists.at(static_cast<size_t>(category));
}

// Only neighbouring names are compared, so the input must be sorted: AB, AC, BX give A, B, while
// unsorted input could repeat a letter.
QList<QChar> initialLetters(const std::vector<StockEntry> &sorted) {
    QList<QChar> letters;
    for (const StockEntry &stock : sorted) {
        if (!stock.name.isEmpty() && (letters.isEmpty() || letters.back() != stock.name.front())) {
            letters << stock.name.front();
        }
    }
    return letters;
}

QStringList SymInfoState::matching(SymCategory category, const QString &foldedQuery) const {
    // VN stocks match on their name or their long name; every other category matches on the name
    // alone.
    if (category == SymCategory::VnStocks) {
        QStringList names;
        for (const StockEntry &stock : stocksMatching(foldedQuery)) {
            names << stock.name;
        }
        return names;
    }
    QStringList names = mLists.at(static_cast<size_t>(category));
    names.removeIf([&foldedQuery](const QString &name) { return !matchesSearch(foldedQuery, name); });
    return names;
}

std::vector<StockEntry> SymInfoState::stocksMatching(const QString &foldedQuery) const {
    std::vector<StockEntry> stocks;
    std::copy_if(mVnStocks.begin(), mVnStocks.end(), std::back_inserter(stocks),
                 [&foldedQuery](const StockEntry &s) { return matchesSearch(foldedQuery, s.name, s.longName); });
    // Stable, so stocks with the same name keep their file order.
    std::stable_sort(stocks.begin(), stocks.end(),
                     [](const StockEntry &a, const StockEntry &b) { return a.name < b.name; });
    return stocks;
}

std::optional<QString> SymInfoState::firstMatch(const QString &foldedQuery) const {
    if (foldedQuery.isEmpty()) {
        return std::nullopt;
    }
    std::optional<QString> first;
    // Categories are walked in order: the first exact match anywhere wins, and otherwise the first
    // name of the earliest section with matches.
    for (int i = 0; i < SYM_CATEGORIES; ++i) {
        for (const QString &name : matching(static_cast<SymCategory>(i), foldedQuery)) {
            // A typed name wins over the names that merely contain it ("FPT" before "CFPT2501").
            if (searchFolded(name) == foldedQuery) {
                return name;
            }
            first = first.value_or(name);
        }
    }
    return first;
}

QStringList SymInfoState::warrantsOf(const QString &base) const {
    QStringList codes;
    // Example: base "ABC" takes the codes starting "CABC", in the series order set at load.
    const QString prefix = QLatin1Char('C') + base;
    for (const QString &code : mLists.at(static_cast<size_t>(SymCategory::Warrants))) {
        if (code.startsWith(prefix)) {
            codes << code;
        }
    }
    return codes;
}
