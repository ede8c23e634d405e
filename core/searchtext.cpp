/*
 * Folds text for searching by decomposing it, dropping combining marks, mapping the stroked d to
 * 'd' and lower-casing the rest.
 */
#include "searchtext.h"

namespace {

constexpr char16_t SMALL_D_STROKE = 0x0111;
constexpr char16_t CAPITAL_D_STROKE = 0x0110;

} // namespace

QString searchFolded(const QString &text) {
    // Form D splits a letter such as 'ữ' into 'u' followed by combining marks, which the loop then
    // drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) {
            continue;
        }
        if (c == QChar(SMALL_D_STROKE) || c == QChar(CAPITAL_D_STROKE)) {
            folded += QLatin1Char('d');
            continue;
        }
        folded += c.toLower();
    }
    // Trims the ends and turns each run of inner whitespace into a single space.
    return folded.simplified();
}

bool matchesSearch(const QString &foldedQuery, const QString &name, const QString &longName) {
    if (foldedQuery.isEmpty()) {
        return true;
    }
    return searchFolded(name).contains(foldedQuery) || searchFolded(longName).contains(foldedQuery);
}
