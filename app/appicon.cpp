/*
 * Builds the window icon from two packaged sizes and sets it application-wide, keeping the default
 * when neither file loads.
 */
#include "appicon.h"

#include "core/logging.h"

#include <QApplication>
#include <QIcon>

void useAppIcon() {
    QIcon icon;
    for (const char *file : {":/assets/icons/tessaro-48.png", ":/assets/icons/tessaro-256.png"}) {
        icon.addFile(QString::fromLatin1(file));
    }
    if (icon.availableSizes().isEmpty()) {
        spdlog::error("the packaged window icon is missing");
        return;
    }
    QApplication::setWindowIcon(icon);
}
