/*
 * Builds the list of indicators a Symbol owns and registers that builder with the symbol services.
 * createIndicators adds each indicator type once, in a fixed order, through the add helper. add
 * default-constructs an indicator, hands it the symbol's address and appends it to the list.
 * installIndicatorFactory stores createIndicators in symbolServices(), so symbols created
 * afterwards can get their indicators from it.
 */
#include "indicatorfactory.h"

#include "analysis/indicators/adxindicator.h"
#include "analysis/indicators/atrindicator.h"
#include "analysis/indicators/bbindicator.h"
#include "analysis/indicators/cciindicator.h"
#include "analysis/indicators/envelopesindicator.h"
#include "analysis/indicators/ichimokuindicator.h"
#include "analysis/indicators/levelsindicator.h"
#include "analysis/indicators/macdindicator.h"
#include "analysis/indicators/maindicator.h"
#include "analysis/indicators/momentumindicator.h"
#include "analysis/indicators/parabolicsarindicator.h"
#include "analysis/indicators/pivotpointindicator.h"
#include "analysis/indicators/rsiindicator.h"
#include "analysis/indicators/stdindicator.h"
#include "analysis/indicators/stindicator.h"
#include "analysis/indicators/stochoscindicator.h"
#include "core/symbolservices.h"

namespace {

// Constructs one T with its defaults, points it at the symbol, and moves it into the list, which
// then owns it through the unique_ptr.
template <typename T>
void add(IndicatorList &list, Symbol &symbol) {
    auto indicator = std::make_unique<T>();
    indicator->setSymbol(&symbol);
    list.push_back(std::move(indicator));
}

} // namespace

// Sixteen add calls, one per indicator type, so the returned list holds exactly sixteen entries in
// the order written here.
IndicatorList createIndicators(Symbol &symbol) {
    IndicatorList list;
    add<LevelsIndicator>(list, symbol);
    add<ATRIndicator>(list, symbol);
    add<ADXIndicator>(list, symbol);
    add<STIndicator>(list, symbol);
    add<MAIndicator>(list, symbol);
    add<STDIndicator>(list, symbol);
    add<BBIndicator>(list, symbol);
    add<MACDIndicator>(list, symbol);
    add<EnvelopesIndicator>(list, symbol);
    add<IchimokuIndicator>(list, symbol);
    add<ParabolicSARIndicator>(list, symbol);
    add<CCIIndicator>(list, symbol);
    add<MomentumIndicator>(list, symbol);
    add<RSIIndicator>(list, symbol);
    add<StochOscIndicator>(list, symbol);
    add<PivotPointIndicator>(list, symbol);
    return list;
}

// Assignment replaces any builder installed earlier, so calling this twice leaves the same
// function in place.
void installIndicatorFactory() {
    symbolServices().createIndicators = createIndicators;
}
