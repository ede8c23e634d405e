#pragma once

// The symbol browser: every known symbol in fourteen collapsible sections (which stay open or
// closed for the run), under a search field that filters them all as one types; Enter picks the
// first match. Picking a symbol shows it in the topmost chart window and closes the page.

#include "chart/settingspage.h"
#include "chart/syminfostate.h"
#include "chart/watchquotes.h"

class QLineEdit;

class SymInfo : public SettingsPage {
    Q_OBJECT

public:
    // Loads the catalogue from the app folder's symbol info file and the loaded name lists.
    explicit SymInfo(QWidget *host);

    [[nodiscard]] const SymInfoState &state() const { return mState; }

    [[nodiscard]] QLineEdit *searchField() const { return mSearch; }

private:
    void addSearchField();
    void rebuild();
    void scheduleRebuild();
    void addSection(SymCategory category, const QString &query);
    void addCaption(SymCategory category, int count);
    void addNames(const QStringList &names, const QFont &font, Tone tone, int inset);
    void addWarrants();
    void addStocks(const std::vector<StockEntry> &stocks, bool indexed);
    void addLetterIndex(const QList<QChar> &letters);
    void scrollToLetter(QChar letter);
    void pickFirstMatch();
    void followQuotes();
    void showQuote(const QString &name);
    void pick(const QString &name);

    SymInfoState mState;
    QLineEdit *mSearch = nullptr;
    WatchQuotes mQuotes{LiveHold::Observe}; // of the names whose history is on disk
};
