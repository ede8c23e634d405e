#pragma once

// The about page: the version and build, what the program offers, how to reach support, and the
// libraries the program is built with and their licences.

#include "chart/settingspage.h"

#include <vector>

struct LibraryLicence {
    QString name;
    QString version; // empty when the build does not tell
    QString licence;
};

// The libraries the program ships with.
std::vector<LibraryLicence> libraryLicences();

// The installed version, or the version of this build when the platform does not tell.
QString aboutVersion();

// The commit the program was built from.
QString aboutBuild();

class AboutPage : public SettingsPage {
    Q_OBJECT

public:
    explicit AboutPage(QWidget *host);

private:
    void addText(const QString &text, const QFont &font, const QString &style = QString());
    void addLinks();
    void addLicences();
};
