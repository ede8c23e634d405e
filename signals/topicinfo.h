#pragma once

// One indicator alert as a topic string: "." symbol "_" timeframe "." indicator, followed by
// "_" target for a crossing (".VNM_m30.MACD_Signal", ".VNM_m30.RSI_70.5"); without a target it is
// the indicator's reversal or appearance (".VNM_m30.Trend"). Topic strings come back from the data
// server, so reading one never fails: a malformed string gives an empty alert, which is never
// written back.

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr const char *RULE_CROSS = "cross";
inline constexpr const char *RULE_REVERSAL = "reversal";
inline constexpr const char *RULE_SHOWUP = "showup";
inline constexpr const char *DEFAULT_TOPIC_TF = "m30";

class TopicInfo {
public:
    // An empty alert.
    TopicInfo();
    // Parses a topic string; a malformed one gives an empty alert (logged).
    explicit TopicInfo(const QString &topic);

    // The topic string, or none while the alert is unconfirmed or incomplete, for a symbol that is
    // not in the symbol list, or for a value that would not read back as written.
    [[nodiscard]] std::optional<QString> getRaw() const;

    // Forgets the target and the rule (the user picked another indicator).
    void reset();

    // The configuration section of the indicator, its allowed rules and its targets, taken afresh
    // from the topic configuration.
    void _updateIndicator();

    QString mSymbol;
    QString mTF = QString::fromLatin1(DEFAULT_TOPIC_TF);
    QString mIndicator;
    QString mTarget;
    QString mRule = QString::fromLatin1(RULE_CROSS);
    QString mDisplay;
    std::optional<QString> mSection;
    QStringList mRules;
    QStringList mTargets;
    bool mUnconfirmed = false;
};

// The topic configuration's section names in the configuration's order.
QStringList topicSections();

// The distinct indicator keys of every line of every section (the part before its first "_"), in
// configuration order.
QStringList topicIndicatorKeys();

// Whether the text is an optionally signed decimal number ("70", "-1.5", "70.").
bool isTopicNumber(const QString &text);
