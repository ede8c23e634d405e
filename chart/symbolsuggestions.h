#pragma once

// The symbol names listed under a window's symbol box while the user types.

#include <QString>
#include <QStringList>

#include <optional>

struct SymbolSuggestions {
    QStringList names;               // shown under the box, in list order; empty hides the list
    std::optional<QString> switchTo; // the only match of text that just grew: the window takes it
};

// With the current symbol's name in the box: the recent symbols, newest first (MAXSYMS of them).
// Otherwise the names of appData.mSymsName containing the text (any case), walked from the
// first-character index; a single match of a text that grew since lastText names the switch.
SymbolSuggestions suggestSymbols(const QString &text, const QString &current, const QString &lastText);
