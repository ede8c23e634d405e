#pragma once

// What the sign-in and the live stream hand on to the subsystems above them: analytics, signals,
// topics, the dashboard and the home page. Each subsystem installs its part at start-up; until then
// the work is skipped (and where the user would miss it, logged), never faked.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SiteDashboard;

struct SessionHooks {
    // Loads the account's topics (forced reload); false on failure.
    std::function<QCoro::Task<bool>()> getTopics;
    // Fetches the analytics and signals missed while signed out; the number of failed requests.
    std::function<QCoro::Task<int>()> pullAnaSiggen;
    // Reloads the symbol list information after a desktop sign-in.
    std::function<QCoro::Task<>()> reloadSymbolInfo;
    // Takes new analytics lines (newest last) into appData and every symbol.
    std::function<void(const QStringList &lines)> addAna;
    // Takes (and stores) one signal line: 1 when new, INT64_MAX when an existing trade changed, else
    // neither.
    std::function<int64_t(const QString &line)> addGenSignal;
    // The notification text of a signal line; empty when there is nothing to say.
    std::function<QString(const QString &line)> sigToMsg;
    // Builds the market dashboard from a dashboard frame, and reads the date it was built for.
    std::function<std::shared_ptr<SiteDashboard>(const QString &text)> makeDashboard;
    std::function<int(const SiteDashboard &dashboard)> dashboardDate;
    // The home page: whether it is the current screen, refreshing it, closing the screen on top of
    // it, and opening the analytics detail on its first entry.
    std::function<bool()> homeIsCurrent;
    std::function<void()> refreshHome;
    std::function<void()> closeTopScreen;
    std::function<void()> openAnalyticsDetail;
    // Stores a preference of the program's settings.
    std::function<void(const QString &key, const QString &value)> storePreference;
    // Reads a preference of the program's settings; none when it is not stored.
    std::function<std::optional<QString>(const QString &key)> readPreference;
};

SessionHooks &sessionHooks();

// The hook calls with the behaviour used while a subsystem is not installed.
bool homeIsCurrent();
void refreshHome();
