#pragma once

// Bringing the configuration up to date: the stored copy first, then a newer one from the current
// server, and from the relays in turn when the current server fails.

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds APP_CONF_TIMEOUT{5000};

QCoro::Task<> loadAppConf();

// Where the stored signal lines go once the configuration is loaded (the signals code installs
// it); until then they stay in their file.
void setStoredSignalSink(std::function<void(const QString &line)> sink);
