/*
 * Reads and writes the firing log as a JSON list file. Each firing is one object with fixed keys.
 * Every add appends, trims the oldest entries when there are too many and rewrites the whole file.
 * lastFiredBar scans from the newest entry, which is what the book uses to space an alert's
 * firings.
 */
#include "signals/alertlog.h"

#include "core/appfiles.h"
#include "core/logging.h"
#include "signals/jsonlistfile.h"
#include "signals/pricealertjson.h"

#include <spdlog/spdlog.h>

#include <cmath>

namespace {

constexpr const char *LOG_KEY = "entries";
// The log keeps the newest firings; an alert firing every minute must not grow the file for ever.
constexpr size_t MAX_LOG_ENTRIES = 1000;
// Trimmed down to 800 once the log passes 1000, so the trim happens about every 200 firings: the
// 1001st entry erases the oldest 201.
constexpr size_t KEPT_LOG_ENTRIES = 800;

bool finiteNumber(const nlohmann::json &value) {
    // Rejects NaN and infinity as well as non-numbers.
    return value.is_number() && std::isfinite(value.get<double>());
}

std::optional<AlertFiring> firingFromJson(const nlohmann::json &object) {
    // alert and bar must be integers, price and level finite numbers, and symbol a string. The
    // condition must be a known name and the time a valid ISO text. A missing tf reads as 1 and a
    // missing note as empty.
    if (!object.is_object() || !object.value("alert", nlohmann::json()).is_number_integer() ||
        !object.value("bar", nlohmann::json()).is_number_integer() ||
        !finiteNumber(object.value("price", nlohmann::json())) ||
        !finiteNumber(object.value("level", nlohmann::json())) ||
        !object.value("symbol", nlohmann::json()).is_string()) {
        return std::nullopt;
    }
    const auto condition = conditionFromName(QString::fromStdString(object.value("condition", std::string())));
    const QDateTime time = fromIsoText(object.value("time", nlohmann::json()));
    if (!condition || !time.isValid()) {
        return std::nullopt;
    }
    AlertFiring firing;
    // Read as a 64-bit integer, then narrowed to the id's int.
    firing.mAlertId = static_cast<int>(object["alert"].get<int64_t>());
    firing.mSymbol = QString::fromStdString(object["symbol"].get<std::string>());
    firing.mCondition = *condition;
    firing.mLevel = object["level"].get<double>();
    firing.mPrice = object["price"].get<double>();
    firing.mBar = object["bar"].get<int64_t>();
    firing.mTf = object.value("tf", 1);
    firing.mTime = time;
    firing.mNote = QString::fromStdString(object.value("note", std::string()));
    return firing;
}

nlohmann::ordered_json firingToJson(const AlertFiring &firing) {
    nlohmann::ordered_json object;
    object["time"] = isoText(firing.mTime);
    object["alert"] = firing.mAlertId;
    object["symbol"] = firing.mSymbol.toStdString();
    object["condition"] = conditionName(firing.mCondition).toStdString();
    object["level"] = firing.mLevel;
    object["price"] = firing.mPrice;
    object["bar"] = firing.mBar;
    object["tf"] = firing.mTf;
    // An empty note is left out and reads back as empty.
    if (!firing.mNote.isEmpty()) {
        object["note"] = firing.mNote.toStdString();
    }
    return object;
}

// One malformed entry costs only itself.
void readEntry(const nlohmann::json &entry, std::vector<AlertFiring> &entries) {
    try {
        if (auto firing = firingFromJson(entry)) {
            entries.push_back(*firing);
            return;
        }
    } catch (const std::exception &error) {
        spdlog::error("alert log: {}", error.what());
    }
    spdlog::error("alert log: a malformed entry is dropped: {}", printableHead(QString::fromStdString(entry.dump())));
}

} // namespace

void AlertLog::load() {
    // Cleared first, so a failed read leaves an empty log, never the previous folder's.
    mEntries.clear();
    try {
        const ListFile file = readListFile(ALERT_LOG_FILE, LOG_KEY);
        mSetAside = file.mState == ListFileState::SetAside;
        for (const nlohmann::json &entry : file.mEntries) {
            readEntry(entry, mEntries);
        }
    } catch (const std::exception &error) {
        spdlog::error("alert log: {}", error.what());
    }
}

void AlertLog::add(const AlertFiring &firing) {
    mEntries.push_back(firing);
    if (mEntries.size() > MAX_LOG_ENTRIES) {
        // Keeps the newest KEPT_LOG_ENTRIES, the last ones in the vector.
        mEntries.erase(mEntries.begin(), mEntries.end() - static_cast<std::ptrdiff_t>(KEPT_LOG_ENTRIES));
    }
    // Written at once, before the book emits the firing.
    write();
}

std::optional<int64_t> AlertLog::lastFiredBar(int alertId) const {
    // Entries are appended newest last, so the first match from the end is the latest. An alert
    // whose entries were trimmed away counts as never fired.
    for (auto it = mEntries.rbegin(); it != mEntries.rend(); ++it) {
        if (it->mAlertId == alertId) {
            return it->mBar;
        }
    }
    return std::nullopt;
}

void AlertLog::write() const {
    try {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const AlertFiring &firing : mEntries) {
            entries.push_back(firingToJson(firing));
        }
        writeListFile(ALERT_LOG_FILE, LOG_KEY, std::move(entries));
    } catch (const std::exception &error) {
        spdlog::error("alert log: {}", error.what());
    }
}
