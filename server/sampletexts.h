#pragma once

// The text products of the sample market, computed from its bars: the configuration file, the
// symbol list and info files, price adjustments, generated signals, analytics and the dashboard.

#include "samplemarket.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct DatedLine {
    int64_t mYmd = 0; // the day the line belongs to (a signal: the day of its latest event)
    QString mText;
};

class SampleTexts {
public:
    // stampYmd dates the configuration file.
    void build(SampleMarket &market, int64_t stampYmd);

    [[nodiscard]] const QString &appConf() const { return mAppConf; }

    [[nodiscard]] int64_t confStamp() const { return mConfStamp; }

    [[nodiscard]] const QByteArray &symlist() const { return mSymlist; }

    [[nodiscard]] const QByteArray &syminfo() const { return mSyminfo; }

    [[nodiscard]] const QString &dashboard() const { return mDashboard; }

    [[nodiscard]] int64_t dashboardYmd() const { return mDashboardYmd; }

    // Lines dated after fromYmd (adjustments), or on fromYmd and after (signals, analytics, whose
    // newest day may have been revised).
    [[nodiscard]] QStringList adjustmentsAfter(int64_t fromYmd) const;

    [[nodiscard]] QStringList signalsSince(int64_t fromYmd) const;

    [[nodiscard]] QStringList analyticsSince(int64_t fromYmd) const;

    // The configuration, list and info files for a market made as of a day; no bars needed.
    static QString appConfFor(int64_t stampYmd);
    static QByteArray symlistFor(const std::vector<SymbolSpec> &universe);
    static QByteArray syminfoFor(const std::vector<SymbolSpec> &universe);

private:
    void buildAdjustments(SampleMarket &market);
    void buildSignals(SampleMarket &market);
    void buildAnalytics(SampleMarket &market);

    QString mAppConf;
    int64_t mConfStamp = 0;
    QByteArray mSymlist;
    QByteArray mSyminfo;
    std::vector<DatedLine> mAdjustments;
    std::vector<DatedLine> mSignals;
    std::vector<DatedLine> mAnalytics;
    QString mDashboard;
    int64_t mDashboardYmd = 0;
};
