#pragma once

// Which data host the program talks to: the nearest relay on phones, and the two ways of moving
// to another host when the current one fails.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// One ping of a host: its echo time in milliseconds, or no value when it did not answer.
using Pinger = std::function<QCoro::Task<std::optional<double>>(QString host)>;

// Replaces the platform's ping (phones only); tests install their own.
void setPinger(Pinger pinger);

// On phones, makes the relay with the fastest answer below 10 s the data host; the first of equal
// times wins. The development host and desktops keep their host.
QCoro::Task<> updateBestServer();

// Moves appData.mServer to a relay drawn at random among those other than the current host; with
// none to move to, logs it and keeps the host.
void switchServerRandomly();

// Tries the request against every relay other than the current host, in list order, until one
// gives a usable reply; the answering host and its reply, or no value.
template <typename Reply>
QCoro::Task<std::optional<std::pair<QString, Reply>>>
sweepServers(std::function<QCoro::Task<std::optional<Reply>>(QString host)> request);

// The relays other than the current host, in list order; from a development host, only other
// development hosts.
QStringList otherRelays();

template <typename Reply>
QCoro::Task<std::optional<std::pair<QString, Reply>>>
sweepServers(std::function<QCoro::Task<std::optional<Reply>>(QString host)> request) {
    for (const QString &host : otherRelays()) {
        std::optional<Reply> reply = co_await request(host);
        if (reply) {
            co_return std::pair<QString, Reply>{host, std::move(*reply)};
        }
    }
    co_return std::nullopt;
}
