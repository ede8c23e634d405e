#pragma once

// The keyboard-shortcuts page: every entry of the shortcut table, its keys beside what they do.

#include "chart/settingspage.h"

class ShortcutsPage : public SettingsPage {
    Q_OBJECT

public:
    explicit ShortcutsPage(QWidget *host);
};
