/*
 * Implements the shared state object and the free helpers that read it. The symbol list and the
 * latest gesture tick are gathered from the chart windows of the window registry. The bar colour
 * setters store each colour together with its relative luminance, so writing a colour through them
 * keeps the two in step. The zoom helpers map indexes and pixel widths onto the five bar-size
 * presets, and continuous widths onto computed sizes.
 */
#include "appdata.h"

#include "core/symbolwindow.h"
#include "core/watchedsymbols.h"
#include "core/windowregistry.h"

#include <algorithm>
#include <cmath>

AppData::AppData() {
    resetAcc();
}

AppData &AppData::instance() {
    // Built on the first call; the language makes this initialisation thread-safe, and appData
    // below binds to this one instance.
    static AppData data;
    return data;
}

AppData &appData = AppData::instance();

std::vector<Symbol *> AppData::symbols() const {
    std::vector<Symbol *> result;
    // Without a registry the watched symbols are skipped too, so the result is empty.
    if (mMdiController == nullptr) {
        return result;
    }
    for (SymbolWindow *window : mMdiController->windows()) {
        result.push_back(window->symbol());
    }
    // Watched symbols follow the window ones, and nothing removes duplicates, so a symbol both
    // charted and watched appears twice.
    if (mWatched != nullptr) {
        const std::vector<Symbol *> watched = mWatched->watched();
        result.insert(result.end(), watched.begin(), watched.end());
    }
    return result;
}

int64_t AppData::getLastUserActionTick() const {
    // Starting at 0 gives 0 without windows and never returns a tick below 0.
    int64_t latest = 0;
    if (mMdiController != nullptr) {
        for (const SymbolWindow *window : mMdiController->windows()) {
            latest = std::max(latest, window->lastUserActionTick());
        }
    }
    return latest;
}

void AppData::resetAcc() {
    mPsw.clear();
    mDisplayName.clear();
    mPhotoUrl.clear();
    mEmail.clear();
}

void AppData::setUpBarColor(QRgb colour) {
    mUpBarColor = colour;
    mUpBarLuminance = relativeLuminance(colour);
}

void AppData::setDownBarColor(QRgb colour) {
    mDownBarColor = colour;
    mDownBarLuminance = relativeLuminance(colour);
}

bool isFx(const QString &name) {
    return appData.mFxSymsName.contains(name);
}

// Each 0–255 channel goes through the sRGB transfer curve to linear light, then the Rec. 709
// weights sum them; white gives 1, black 0, pure green 0.7152.
double relativeLuminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

const BarDrawSize &zoomPreset(int index) {
    // Clamping gives the nearest end for an index out of range: with five presets, -3 gives preset
    // 0 and 9 gives preset 4.
    return appData.mBARDRAWSZ[static_cast<size_t>(std::clamp(index, 0, lastZoomPreset()))];
}

int lastZoomPreset() {
    return static_cast<int>(appData.mBARDRAWSZ.size()) - 1;
}

BarDrawSize barDrawSizeFor(double pixPerBar) {
    const double width = std::clamp(pixPerBar, MIN_BAR_WIDTH, MAX_BAR_WIDTH);
    // A body two pixels narrower than the bar, never under one; for 10.4 the body is round(8.4) =
    // 8 and the half is 4, like the {10, 4, 8} preset; for width 1 the body is 1.
    const double body = std::max(1.0, std::round(width - 2.0));
    return {width, body / 2.0, body};
}

int nearestZoomPreset(double pixPerBar) {
    int nearest = 0;
    // The strict less-than keeps the earlier, narrower preset on a tie: 5 pixels is as far from 4
    // as from 6 and gives index 0.
    for (int i = 1; i <= lastZoomPreset(); ++i) {
        if (std::abs(zoomPreset(i).mPixPerBar - pixPerBar) < std::abs(zoomPreset(nearest).mPixPerBar - pixPerBar)) {
            nearest = i;
        }
    }
    return nearest;
}
