#pragma once

// A price level the development server's bars cross: the server runs on a fixed clock, so the
// bars a test fetches now are the bars the program is sent.

#include "../server/serverharness.h"
#include "core/protocolsettings.h"

#include <nlohmann/json.hpp>

#include <optional>

// A level the newest minute of the sample day moves through from the close before it, as the
// server's bars (under its fixed clock) are.
inline std::optional<double> levelCrossedAtTheEnd(quint16 port, const QString &name) {
    const QString probe = QStringLiteral("level@tessaro.dev");
    nlohmann::ordered_json login{{"email", probe.toStdString()},
                                 {"mobile_device_id", "level"},
                                 {"desktop_id", posEncode(QString(probe + QStringLiteral("|level|G"))).toStdString()}};
    const auto parsed =
        nlohmann::json::parse(post(port, QStringLiteral("/login"), login).mBody.toStdString(), nullptr, false);
    const QByteArray token = QByteArray::fromStdString(parsed.is_object() ? parsed.value("token", "") : "");
    nlohmann::ordered_json body{{"name", name.toStdString()}, {"date", 20240105}, {"time", 0}};
    const HttpReply reply = post(port, QStringLiteral("/update"), body, token);
    const auto bars = decodeRecords(inflateStream(reply.mBody).value_or(QByteArray()));
    if (bars.size() < 2) {
        return std::nullopt;
    }
    const double before = bars[bars.size() - 2].mClose;
    const Record &last = bars.back();
    if (last.mHigh > before) {
        return (before + last.mHigh) / 2;
    }
    if (last.mLow < before) {
        return (before + last.mLow) / 2;
    }
    return std::nullopt;
}
