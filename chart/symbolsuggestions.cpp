/*
 * Chooses the names listed under a symbol box. When the box holds the current symbol the list is
 * the recent history; otherwise appData.mSymsName is scanned from the index appData.mSymInfo gives
 * for the text's first character, relying on the names' sorted order to stop early.
 */
#include "symbolsuggestions.h"

#include "core/appdata.h"
#include "platform/formfactor.h"

namespace {

QStringList recentSymbols() {
    QStringList names;
    const qsizetype count = appData.mSymHistory.size();
    // The newest name is at the end of the history, so the walk goes backward: history A, B, C
    // with MAXSYMS() of 2 gives C, B.
    for (qsizetype i = count - 1; i >= 0 && names.size() < MAXSYMS(); --i) {
        names << appData.mSymHistory.at(i);
    }
    return names;
}

// The names holding text, from the first name that starts with its first character until a name
// that neither matches nor starts with that character or an earlier one.
QStringList matchingNames(const QString &text) {
    const QString lower = text.toLower();
    const QChar first = lower.front();
    // Keyed by the character's code; a missing key or a negative index means no names to scan.
    const auto start = appData.mSymInfo.find(first.unicode());
    QStringList names;
    if (start == appData.mSymInfo.end() || start->second < 0) {
        return names;
    }
    for (qsizetype i = start->second; i < appData.mSymsName.size(); ++i) {
        const QString name = appData.mSymsName.at(i).toLower();
        if (name.contains(lower)) {
            names << appData.mSymsName.at(i);
        } else if (!name.isEmpty() && name.front() > first) {
            break;
        }
    }
    return names;
}

} // namespace

SymbolSuggestions suggestSymbols(const QString &text, const QString &current, const QString &lastText) {
    SymbolSuggestions result;
    // A history of one entry falls through to the plain matching.
    if (text == current && appData.mSymHistory.size() > 1) {
        result.names = recentSymbols();
        return result;
    }
    if (text.isEmpty() || appData.mSymsName.isEmpty()) {
        return result;
    }
    result.names = matchingNames(text);
    // Only a text that grew, that is typing rather than deleting, switches, and never to the
    // symbol already shown.
    if (result.names.size() == 1 && lastText.size() < text.size() && result.names.front() != current) {
        result.switchTo = result.names.front();
    }
    return result;
}
