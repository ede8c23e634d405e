/*
 * Reads and writes one price alert as a JSON object. Reading goes through readRequired, then
 * readLevel for the price or drawing, then readOptional. It stops at the first wrong key and puts
 * the reason in error. Writing emits the keys in a fixed order and leaves out an absent expiry and
 * an empty note.
 */
#include "signals/pricealertjson.h"

#include "chart/drawingref.h"
#include "core/symbolfile.h"
#include "core/timeframe.h"

#include <cmath>

namespace {

// Longer notes are cut to this length, not refused.
constexpr qsizetype MAX_NOTE_LENGTH = 500;

// A missing key and a non-string value both read as empty text.
QString textAt(const nlohmann::json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return {};
    }
    return QString::fromStdString(it->get<std::string>());
}

bool readLevel(const nlohmann::json &object, PriceAlert &alert, QString &error) {
    alert.mDrawing = textAt(object, "drawing");
    // A non-empty drawing makes it a line alert, and price is then not read at all; an empty
    // drawing falls back to price.
    if (alert.isLineAlert()) {
        if (!drawingIdOf(alert.mDrawing)) {
            error = QStringLiteral("drawing is not the number of a drawing");
            return false;
        }
        return true;
    }
    const auto price = object.find("price");
    // The value must be a JSON number, finite and above zero: 0, -5 and the string "12" are all
    // refused.
    if (price == object.end() || !price->is_number() || !std::isfinite(price->get<double>()) ||
        price->get<double>() <= 0) {
        error = QStringLiteral("price is not a positive number");
        return false;
    }
    alert.mPrice = price->get<double>();
    return true;
}

bool readRequired(const nlohmann::json &object, PriceAlert &alert, QString &error) {
    alert.mSymbol = textAt(object, "symbol");
    const auto condition = conditionFromName(textAt(object, "condition"));
    const auto mode = modeFromName(textAt(object, "mode"));
    const auto enabled = object.find("enabled");
    // created is read before the checks so that the last branch can test its validity.
    alert.mCreated = object.contains("created") ? fromIsoText(object["created"]) : QDateTime();
    // The checks run in a fixed order, so error names only the first wrong key, and condition,
    // mode and enabled are stored only when all pass.
    if (!isSymbolFileName(alert.mSymbol)) {
        error = QStringLiteral("symbol is not a symbol name");
    } else if (!condition) {
        error = QStringLiteral("condition is not one of crosses, crosses_up, crosses_down, above, below");
    } else if (!mode) {
        error = QStringLiteral("mode is not once or every");
    } else if (enabled == object.end() || !enabled->is_boolean()) {
        error = QStringLiteral("enabled is not true or false");
    } else if (!alert.mCreated.isValid()) {
        error = QStringLiteral("created is not an ISO 8601 date and time");
    } else {
        alert.mCondition = *condition;
        alert.mMode = *mode;
        alert.mEnabled = enabled->get<bool>();
        // The level is checked last, after every other required key.
        return readLevel(object, alert, error);
    }
    return false;
}

bool readOptional(const nlohmann::json &object, PriceAlert &alert, QString &error) {
    if (const auto id = object.find("id"); id != object.end()) {
        // Checked as int64 before narrowing, so 0, negatives and values above INT32_MAX are
        // refused rather than wrapped; without an id, mId stays 0.
        if (!id->is_number_integer() || id->get<int64_t>() <= 0 || id->get<int64_t>() > INT32_MAX) {
            error = QStringLiteral("id is not a positive integer");
            return false;
        }
        alert.mId = static_cast<int>(id->get<int64_t>());
    }
    // A tf that is present but unreadable is an error; without one mTf stays at 1.
    if (object.contains("tf")) {
        const auto tf = getTF(textAt(object, "tf"));
        if (!tf) {
            error = QStringLiteral("tf is not a timeframe code");
            return false;
        }
        alert.mTf = *tf;
    }
    if (object.contains("expires")) {
        alert.mExpires = fromIsoText(object["expires"]);
        if (!alert.mExpires.isValid()) {
            error = QStringLiteral("expires is not an ISO 8601 date and time");
            return false;
        }
    }
    // note never causes an error; a non-string note reads as empty.
    alert.mNote = textAt(object, "note").left(MAX_NOTE_LENGTH);
    return true;
}

} // namespace

std::string isoText(const QDateTime &time) {
    return time.toString(Qt::ISODate).toStdString();
}

QDateTime fromIsoText(const nlohmann::json &value) {
    if (!value.is_string()) {
        return {};
    }
    // Text that is not an ISO date gives an invalid QDateTime, which the readers test with
    // isValid.
    return QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODate);
}

std::optional<PriceAlert> alertFromJson(const nlohmann::json &object, QString &error) {
    if (!object.is_object()) {
        error = QStringLiteral("not an object");
        return std::nullopt;
    }
    PriceAlert alert;
    // readOptional runs only after readRequired succeeded; each stops at its first failure.
    if (!readRequired(object, alert, error) || !readOptional(object, alert, error)) {
        return std::nullopt;
    }
    return alert;
}

// ordered_json keeps keys in insertion order, so the object lists them as written here.
nlohmann::ordered_json alertToJson(const PriceAlert &alert) {
    nlohmann::ordered_json object;
    object["id"] = alert.mId;
    object["symbol"] = alert.mSymbol.toStdString();
    object["condition"] = conditionName(alert.mCondition).toStdString();
    // Either drawing or price is written, never both, as readLevel reads them.
    if (alert.isLineAlert()) {
        object["drawing"] = alert.mDrawing.toStdString();
    } else {
        object["price"] = alert.mPrice;
    }
    object["mode"] = modeName(alert.mMode).toStdString();
    // Through timeframeCode, an mTf that is no timeframe is written as "m1".
    object["tf"] = timeframeCode(alert.mTf).toStdString();
    object["enabled"] = alert.mEnabled;
    object["created"] = isoText(alert.mCreated);
    // An invalid mExpires, meaning never, writes no key.
    if (alert.mExpires.isValid()) {
        object["expires"] = isoText(alert.mExpires);
    }
    if (!alert.mNote.isEmpty()) {
        object["note"] = alert.mNote.toStdString();
    }
    return object;
}
