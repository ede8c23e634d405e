#pragma once

// The about page: the version and build, what the program offers, how to reach support, and the
// libraries the program is built with and their licences (app/librarylist.h).

#include "chart/settingspage.h"

// The installed version, or the version of this build when the platform does not tell.
QString aboutVersion();

// The commit the program was built from.
QString aboutBuild();

class AboutPage : public SettingsPage {
    Q_OBJECT

public:
    explicit AboutPage(QWidget *host);

private:
    void addText(const QString &text, const QFont &font, Tone tone = Tone::Text);
    void addLinks();
    void addLicences();
};
