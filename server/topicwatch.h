#pragma once

// The alert server's part in the development server: the events of stored alert topics computed
// on the sample market's bars. It knows the crossings of RSI(20) with a level (".VNM_m1.RSI_50")
// and of MACD(9,12,26) with its signal line or zero (".VNM_m30.MACD_Signal", "..._MACD_0"); other
// topics have no event here.

#include "samplemarket.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

struct TopicEvent {
    int64_t mDateTime = 0; // the start of the bar on which the event happened
    QString mTitle;        // symbol and timeframe code first, as clients expect
    QString mBody;
};

class TopicWatch {
public:
    explicit TopicWatch(SampleMarket &market)
        : mMarket(market) {}

    // The latest event of the topic on the bars completed before now, when it happened on the
    // symbol's day of now; else none. Every connection asks every second, while the answer can
    // only change with the minute: it is kept until then.
    std::optional<TopicEvent> latest(const QString &topic, int64_t now);

private:
    std::optional<TopicEvent> compute(const QString &topic, int64_t now);

    SampleMarket &mMarket;
    int64_t mMinute = 0;
    std::map<QString, std::optional<TopicEvent>> mKnown;
};
