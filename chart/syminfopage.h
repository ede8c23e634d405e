#pragma once

// The symbol browser: every known symbol in fourteen collapsible sections (which stay open or
// closed for the run). Picking a symbol shows it in the topmost chart window and closes the page.

#include "chart/settingspage.h"
#include "chart/syminfostate.h"

class SymInfo : public SettingsPage {
    Q_OBJECT

public:
    // Loads the catalogue from the app folder's symbol info file and the loaded name lists.
    explicit SymInfo(QWidget *host);

    [[nodiscard]] const SymInfoState &state() const { return mState; }

private:
    void rebuild();
    void scheduleRebuild();
    void addSection(SymCategory category);
    void addCaption(SymCategory category, int count);
    void addNames(const QStringList &names);
    void addWarrants();
    void addStocks();
    void pick(const QString &name);

    SymInfoState mState;
};
