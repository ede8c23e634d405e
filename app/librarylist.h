#pragma once

// The libraries the program is built with, as the build found them (written at configure time
// by app/librarylist.cmake from the link of the program), each once.

#include <QString>

#include <vector>

struct LinkedLibrary {
    QString name;
    QString version;
    QString licence;
    bool headersOnly; // compiled in; nothing of it is loaded at run time
};

std::vector<LinkedLibrary> linkedLibraries();
