/*
 * Parses adjustment record lines in two passes: every line becomes a RecordLine first, and only
 * when all parse is each applied to appData in input order. Parsing rejects a bad date or price,
 * skips items of the wrong part count and strips one leading '1' from names; applying replaces a
 * symbol's stored entry only with a strictly later record.
 */
#include "adjustments.h"

#include "core/appdata.h"
#include "core/logging.h"

#include <QDate>

#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct RecordLine {
    int mYmd = 0;
    std::vector<std::pair<QString, double>> mItems;
};

std::optional<double> parsePrice(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Zero, negative, NaN and infinite prices count as malformed, not only unparsable text.
    return ok && std::isfinite(value) && value > 0 ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> parseYmd(const QString &text) {
    bool ok = false;
    const int ymd = text.trimmed().toInt(&ok);
    // The number is split as yyyymmdd and must form a real calendar day, so a month of 13 or a day
    // of 32 fails.
    return ok && QDate(ymd / 10000, ymd / 100 % 100, ymd % 100).isValid() ? std::optional<int>(ymd) : std::nullopt;
}

// The price of one item; no value for a malformed price. Callers have checked the part count.
std::optional<double> itemPrice(const QStringList &parts) {
    if (parts.size() == 2) {
        return parsePrice(parts[1]);
    }
    // The four-part form averages parts 1 and 3 and ignores part 2; NAME,10,x,12 gives 11. Either
    // price malformed fails the item.
    const std::optional<double> first = parsePrice(parts[1]);
    const std::optional<double> third = parsePrice(parts[3]);
    return first && third ? std::optional<double>((*first + *third) / 2) : std::nullopt;
}

// False when the line is malformed; a line without records leaves record empty.
bool parseLine(const QString &line, std::optional<RecordLine> &record) {
    record.reset();
    const QStringList fields = line.split(QLatin1Char(';'));
    // A line without ';', an empty one included, is skipped rather than rejected.
    if (fields.size() < 2) {
        return true;
    }
    const std::optional<int> ymd = parseYmd(fields[0]);
    if (!ymd) {
        spdlog::error("loadAdjInfo: invalid date in \"{}\"", printable(line.left(80)));
        return false;
    }
    RecordLine parsed{*ymd, {}};
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QStringList parts = fields[i].split(QLatin1Char(','));
        if (parts.size() != 2 && parts.size() != 4) {
            continue;
        }
        QString name = parts[0].trimmed();
        // Only the first '1' is removed, so a name of just "1" becomes empty and its item is
        // dropped below, after its price has still been checked.
        if (name.startsWith(QLatin1Char('1'))) {
            name.remove(0, 1);
        }
        const std::optional<double> price = itemPrice(parts);
        if (!price) {
            spdlog::error("loadAdjInfo: Invalid double in \"{}\"", printable(fields[i].left(80)));
            return false;
        }
        if (!name.isEmpty()) {
            parsed.mItems.emplace_back(name, *price);
        }
    }
    record = std::move(parsed);
    return true;
}

void apply(const RecordLine &line) {
    // The updated date rises with every applied line, even one whose items are all older than what
    // is stored.
    appData.mAdjUpdatedYmd = std::max(appData.mAdjUpdatedYmd, line.mYmd);
    for (const auto &[name, price] : line.mItems) {
        const auto known = appData.mSymAdjInfo.find(name);
        // A stored date equal to the line's wins, so of two records with the same date the first
        // applied is kept.
        if (known != appData.mSymAdjInfo.end() && known->second.mAdjYmd >= line.mYmd) {
            continue;
        }
        appData.mSymAdjInfo[name] = AdjInfo{line.mYmd, price};
        // mYmdAdj rises only when an item is actually stored.
        appData.mYmdAdj = std::max(appData.mYmdAdj, line.mYmd);
    }
}

} // namespace

bool loadAdjInfo(const QStringList &lines) {
    std::vector<RecordLine> records;
    // Only parsing is inside the try and applying follows it, so a throw or a malformed line
    // leaves appData unchanged.
    try {
        for (const QString &line : lines) {
            std::optional<RecordLine> record;
            if (!parseLine(line, record)) {
                return false;
            }
            if (record) {
                records.push_back(std::move(*record));
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("loadAdjInfo: {}", error.what());
        return false;
    }
    for (const RecordLine &record : records) {
        apply(record);
    }
    return true;
}
