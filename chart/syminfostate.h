#pragma once

// The symbol browser's catalogue: every known name sorted into fourteen categories, read from the
// symbol info file (the Vietnamese stocks with their descriptions) and the two name lists.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The sections of the browser, in the order they are shown.
enum class SymCategory {
    VnIndexDeriv,
    WorldIndexDeriv,
    UsStocks,
    UkStocks,
    DeStocks,
    FrStocks,
    HkStocks,
    Warrants,
    Etfs,
    VnStocks,
    Forex,
    Crypto,
    Commodities,
    Treasury,
};
inline constexpr int SYM_CATEGORIES = 14;

// The caption key (group "caption") of a section.
QString categoryCaptionKey(SymCategory category);

// One line of the symbol info file.
struct StockEntry {
    QString name;
    QString longName;
    QString detail; // the third descriptive text, shown at the right
};

// The category of a world name; none for names shorter than four characters.
std::optional<SymCategory> worldCategory(const QString &name);

// The category of a Vietnamese name; none for the names the browser leaves out.
std::optional<SymCategory> vnCategory(const QString &name);

// Covered warrants by "C" and underlying, then newest series first.
QStringList sortedWarrants(QStringList warrants);

// The underlyings of sorted warrant codes, in order of first appearance.
QStringList warrantBases(const QStringList &sorted);

// The initial letters of stocks sorted by name, each once, in order: the stock list's index.
QList<QChar> initialLetters(const std::vector<StockEntry> &sorted);

class SymInfoState {
public:
    // Fills the categories; false (every category empty, logged) when the info file is unreadable.
    bool load(QIODevice &symInfo, const QStringList &symsName, const QStringList &fxSymsName);

    // The names of a section; for the Vietnamese stocks their names in file order.
    [[nodiscard]] QStringList names(SymCategory category) const;

    // The names of a section that match a folded search text (`searchFolded`), in the section's
    // order; the Vietnamese stocks by name.
    [[nodiscard]] QStringList matching(SymCategory category, const QString &foldedQuery) const;

    // The Vietnamese stocks whose name or long name match, by name.
    [[nodiscard]] std::vector<StockEntry> stocksMatching(const QString &foldedQuery) const;

    // The name a search opens: the one typed in full, else the first the page lists (sections in
    // their order); none for an empty search or no match.
    [[nodiscard]] std::optional<QString> firstMatch(const QString &foldedQuery) const;

    // The warrants of an underlying, in their sorted order.
    [[nodiscard]] QStringList warrantsOf(const QString &base) const;

    std::array<QStringList, SYM_CATEGORIES> mLists; // by SymCategory; VnStocks holds the names
    std::vector<StockEntry> mVnStocks;
    std::optional<QString> mOpenWarrantBase;
};
