/*
 * Implements what every indicator shares: reading and writing parameters through the paramSpecs
 * table and paramTarget, switching on and off, and finding the bars and the window's bar geometry.
 * setParam checks the index and kind, stores a colour directly, and passes a number to
 * storeNumber. storeNumber checks the range, skips an unchanged value and sends a period through
 * setPeriod. Only Recompute parameters then reset and update the series.
 */
#include "indicator.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/symtf.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Index 0 is the colour and index 1 the period, matching the base paramTarget mapping.
constexpr std::array<ParamSpec, 2> COLOUR_AND_PERIOD{{
    {ParamKind::Colour, "Color"},
    {ParamKind::Integer, "Period", ParamChange::Period},
}};

// Settings and alert topics come from files and servers: a period outside this range is refused.
constexpr int64_t MAX_INTEGER_PARAM = 100000;

// A static, so getBars can return a reference when there is neither a SymTF nor a symbol.
const BarSeries &noBars() {
    static const BarSeries empty;
    return empty;
}

// Without a symbol or window, the geometry comes from zoom preset 0.
BarDrawSize barDrawSize(const Symbol *symbol) {
    return symbol != nullptr && symbol->mWindow != nullptr ? symbol->mWindow->barDrawSize() : zoomPreset(0);
}

} // namespace

Indicator::Indicator(QString name)
    : mName(std::move(name)) {}

// The base returns an inverted pair: the largest double as minimum and 0.0 as maximum.
std::pair<double, double> Indicator::getMinMax(int /*first*/, int /*count*/) const {
    return {std::numeric_limits<double>::max(), 0.0};
}

// An unchanged period returns false without recomputing; otherwise the series are emptied and
// rebuilt from the first bar.
bool Indicator::setPeriod(int period) {
    if (period == mPeriod) {
        return false;
    }
    mPeriod = period;
    resetData();
    return updateData();
}

void Indicator::setSymTF(SymTF *symTF) {
    mSymTF = symTF;
    // Attaching a SymTF also switches the indicator on.
    mEnabled = true;
}

std::span<const ParamSpec> Indicator::paramSpecs() const {
    return COLOUR_AND_PERIOD;
}

ParamTarget Indicator::paramTarget(int index) {
    if (index == 0) {
        return &mColor;
    }
    // Every index other than 0 maps to mPeriod.
    return &mPeriod;
}

std::optional<IndicatorValue> Indicator::getParam(int index) const {
    // Checked against getParamCount, so paramTarget never sees an index outside the table.
    if (index < 0 || index >= getParamCount()) {
        spdlog::error("Something is very wrong");
        return std::nullopt;
    }
    // paramTarget hands out the member for writing too; reading through it changes nothing.
    const ParamTarget target = const_cast<Indicator *>(this)->paramTarget(index);
    // Turns the member's type into the value's kind: QRgb is wrapped as Colour, int is widened to
    // int64_t, and double is returned as it is.
    return std::visit(
        [](auto *member) -> IndicatorValue {
            using T = std::remove_pointer_t<decltype(member)>;
            if constexpr (std::is_same_v<T, QRgb>) {
                return Colour{*member};
            } else if constexpr (std::is_same_v<T, int>) {
                return static_cast<int64_t>(*member);
            } else {
                return *member;
            }
        },
        target);
}

void Indicator::setParam(int index, const IndicatorValue &value) {
    const std::span<const ParamSpec> specs = paramSpecs();
    if (index < 0 || index >= static_cast<int>(specs.size())) {
        spdlog::error("Something is very wrong");
        return;
    }
    const ParamSpec &spec = specs[static_cast<size_t>(index)];
    // A value of the wrong kind is dropped and logged as mWrongTypeLog says; Silent logs nothing.
    if (!isKind(value, spec.kind)) {
        if (mWrongTypeLog == WrongTypeLog::Debug) {
            spdlog::debug("wrong runtime type");
        } else if (mWrongTypeLog == WrongTypeLog::Error) {
            spdlog::error("Something is very wrong");
        }
        return;
    }
    const ParamTarget target = paramTarget(index);
    // Colours are stored with no range check and no recompute.
    if (spec.kind == ParamKind::Colour) {
        *std::get<QRgb *>(target) = std::get<Colour>(value).argb;
        return;
    }
    if (!storeNumber(index, spec, target, value)) {
        return;
    }
    // Period changes have already recomputed in setPeriod, and StoreOnly changes wait for
    // painting.
    if (spec.change == ParamChange::Recompute) {
        resetData();
        updateData();
    }
}

// Stores a numeric parameter; false when it was refused, unchanged, or handed to setPeriod.
bool Indicator::storeNumber(int index, const ParamSpec &spec, ParamTarget target, const IndicatorValue &value) {
    if (spec.kind == ParamKind::Integer) {
        const int64_t number = std::get<int64_t>(value);
        // Only 1..100000 is accepted: 0 or 100001 is logged and refused.
        if (number < 1 || number > MAX_INTEGER_PARAM) {
            spdlog::error("{}: parameter {} refused: {}", mName, index, number);
            return false;
        }
        int &member = *std::get<int *>(target);
        if (number == member) {
            return false;
        }
        // setPeriod stores and recomputes by itself; returning false keeps setParam from
        // recomputing a second time.
        if (spec.change == ParamChange::Period) {
            setPeriod(static_cast<int>(number));
            return false;
        }
        member = static_cast<int>(number);
        return true;
    }
    const double number = std::get<double>(value);
    // NaN, infinity and -0.5 are refused; 0.0 is accepted.
    if (!std::isfinite(number) || number < 0) {
        spdlog::error("{}: parameter {} refused: {}", mName, index, number);
        return false;
    }
    double &member = *std::get<double *>(target);
    if (number == member) {
        return false;
    }
    member = number;
    return true;
}

bool Indicator::enable(bool on) {
    if (on == mEnabled) {
        return false;
    }
    mEnabled = on;
    // Switching off keeps the series; switching on catches up at once.
    if (on) {
        updateData();
    }
    return true;
}

const BarSeries &Indicator::getBars() const {
    // A SymTF takes precedence over the symbol's drawn bars.
    if (mSymTF != nullptr) {
        return mSymTF->mBars;
    }
    return mSymbol != nullptr ? mSymbol->getDrawBars() : noBars();
}

double Indicator::getPixPerBar() const {
    return barDrawSize(mSymbol).mPixPerBar;
}

bool Indicator::logPrices() const {
    return mSymbol != nullptr && mSymbol->mWindow != nullptr && mSymbol->mWindow->logPriceScale();
}

double Indicator::getPX1() const {
    return barDrawSize(mSymbol).mWickOffset;
}

void Indicator::logGuardError(const char *prefix, const char *what) {
    spdlog::error("{}{}", prefix, what);
}

std::vector<Indicator *> indicatorsOf(const IndicatorList &list) {
    std::vector<Indicator *> indicators;
    indicators.reserve(list.size());
    for (const auto &item : list) {
        // Items in the list that are not Indicators are skipped, and list order is kept.
        if (auto *indicator = dynamic_cast<Indicator *>(item.get())) {
            indicators.push_back(indicator);
        }
    }
    return indicators;
}
