/*
 * Finds a link group's chart windows by scanning the window manager's windows for the same
 * setting.linkGroup. It spreads a symbol or timeframe change from one window to the others. Every
 * change made to another window, and every change of a group's option, sets appData.mToSaveSetting
 * so that the settings get written. In followSymbol and followTimeframe an exception ends the loop
 * and is logged rather than passed to the caller.
 */
#include "linkgroup.h"

#include "chart/chartwindow.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/windowregistry.h"

namespace {

std::vector<ChartWindow *> groupMembers(int group) {
    std::vector<ChartWindow *> members;
    // Group 0 would match every ungrouped window, so it gives no members, as does a missing window
    // manager.
    if (group <= 0 || appData.mMdiController == nullptr) {
        return members;
    }
    for (SymbolWindow *window : appData.mMdiController->windows()) {
        auto *chart = dynamic_cast<ChartWindow *>(window);
        if (chart != nullptr && chart->setting.linkGroup == group) {
            members.push_back(chart);
        }
    }
    return members;
}

} // namespace

std::vector<ChartWindow *> linkedWindows(const ChartWindow &window) {
    std::vector<ChartWindow *> others = groupMembers(window.setting.linkGroup);
    // groupMembers includes the window itself; erasing it leaves only the others.
    std::erase(others, &window);
    return others;
}

void followSymbol(const ChartWindow &window, const QString &name) {
    try {
        for (ChartWindow *other : linkedWindows(window)) {
            if (other->symbol()->mName != name) {
                // The result of setSymbol is started through startDetached instead of being
                // awaited inside this loop.
                startDetached(other->setSymbol(name), QStringLiteral("setSymbol"));
                appData.mToSaveSetting = true;
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("link group: following {}: {}", name, error.what());
    }
}

void followTimeframe(const ChartWindow &window, const QString &code) {
    if (!window.setting.linkTimeframe) {
        return;
    }
    try {
        for (ChartWindow *other : linkedWindows(window)) {
            if (other->setting.tf != code) {
                other->setTF(code);
                appData.mToSaveSetting = true;
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("link group: following {}: {}", code, error.what());
    }
}

void joinLinkGroup(ChartWindow &window, int group) {
    if (group < 0 || group > LINK_GROUPS) {
        spdlog::error("link group: no group {}", group);
        return;
    }
    const std::vector<ChartWindow *> members = groupMembers(group);
    // The first member other than the window decides the timeframe option. When the window is
    // alone, or the group is 0, the option is off.
    const auto other = std::find_if(members.begin(), members.end(),
                                    [&window](const ChartWindow *member) { return member != &window; });
    window.setting.linkGroup = group;
    window.setting.linkTimeframe = group > 0 && other != members.end() && (*other)->setting.linkTimeframe;
    appData.mToSaveSetting = true;
    window.refresh();
}

void linkGroupTimeframes(ChartWindow &window, bool on) {
    // Outside a group there are no members to set, and nothing is marked for saving.
    if (window.setting.linkGroup == 0) {
        return;
    }
    for (ChartWindow *member : groupMembers(window.setting.linkGroup)) {
        member->setting.linkTimeframe = on;
        member->refresh();
    }
    appData.mToSaveSetting = true;
    // Turning the option on brings every member to this window's timeframe at once.
    if (on) {
        followTimeframe(window, window.setting.tf);
    }
}
