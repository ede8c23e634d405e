/*
 * Tests TopicInfo's reading of topic strings of the form ".SYMBOL_TF.INDICATOR_TARGET", and
 * getRaw, which writes a topic only when it reads back as the same alert. It also checks the
 * section, rules and targets an indicator takes from the topic configuration, the configuration's
 * key order, and isTopicNumber's decimal rules.
 */
#include "signals/topicinfo.h"
#include "topicfixture.h"

namespace {

using TopicInfoTest = TopicFixture;

// A failed read keeps the defaults m30 and cross with every other field empty. A read that
// succeeds but names an unlisted symbol or lacks a needed target keeps its fields, and only getRaw
// gives nullopt.
struct ParseCase {
    const char *topic;
    const char *symbol;
    const char *tf;
    const char *indicator;
    const char *target;
    const char *rule;
    const char *written; // getRaw of the parsed alert; nullptr: none
};

TEST_F(TopicInfoTest, ReadsAndWritesTopicStrings) {
    // 13 characters of prefix plus 200 sevens: 213 characters.
    const QString tooLong = QStringLiteral(".VNM_m30.RSI_") + QString(200, u'7');
    const ParseCase cases[] = {
        {".VNM_m30.MACD_Signal", "VNM", "m30", "MACD", "Signal", "cross", ".VNM_m30.MACD_Signal"},
        {".VNM_m30.RSI_70.5", "VNM", "m30", "RSI", "70.5", "cross", ".VNM_m30.RSI_70.5"},
        {".VNM_m1.RSI_-5", "VNM", "m1", "RSI", "-5", "cross", ".VNM_m1.RSI_-5"},
        {".ABC.D_D1.Trend", "ABC.D", "D1", "Trend", "", "reversal", ".ABC.D_D1.Trend"},
        {".ABC.D_W1.RSI_70.5", "ABC.D", "W1", "RSI", "70.5", "cross", ".ABC.D_W1.RSI_70.5"},
        {".FPT_H4.Pivot", "FPT", "H4", "Pivot", "", "showup", ".FPT_H4.Pivot"},
        {".FPT_H1.DMPlus_DMMinus", "FPT", "H1", "DMPlus", "DMMinus", "cross", ".FPT_H1.DMPlus_DMMinus"},
        {"._m30.Trend", "", "m30", "Trend", "", "reversal", nullptr},       // a new alert: no symbol yet
        {".XYZ_m30.Trend", "XYZ", "m30", "Trend", "", "reversal", nullptr}, // not in the symbol list
        {".VNM_m30.RSI", "VNM", "m30", "RSI", "", "cross", nullptr},        // RSI only crosses: no target
        {"", "", "m30", "", "", "cross", nullptr},                          // empty
        {"VNM_m30.Trend", "", "m30", "", "", "cross", nullptr},             // no leading dot
        {".VNM.m30", "", "m30", "", "", "cross", nullptr},                  // no timeframe piece
        {".VNM_m99.Trend", "", "m30", "", "", "cross", nullptr},            // no timeframe code
        {".A_B_m30.Trend", "", "m30", "", "", "cross", nullptr},            // three pieces
        {".VNM_m30.RSI_70.x", "", "m30", "", "", "cross", nullptr},         // a dot that joins nothing
        {".VNM_m30.RSI_70.5.6", "", "m30", "", "", "cross", nullptr},       // four parts
        {".VNM_m30", "", "m30", "", "", "cross", nullptr},                  // one part
    };
    for (const ParseCase &row : cases) {
        const TopicInfo alert{QString::fromLatin1(row.topic)};
        const std::string why = row.topic;
        EXPECT_EQ(alert.mSymbol, QLatin1String(row.symbol)) << why;
        EXPECT_EQ(alert.mTF, QLatin1String(row.tf)) << why;
        EXPECT_EQ(alert.mIndicator, QLatin1String(row.indicator)) << why;
        EXPECT_EQ(alert.mTarget, QLatin1String(row.target)) << why;
        EXPECT_EQ(alert.mRule, QLatin1String(row.rule)) << why;
        EXPECT_EQ(alert.getRaw(), row.written ? std::optional(QString::fromLatin1(row.written)) : std::nullopt) << why;
        // No alert starts unconfirmed after reading.
        EXPECT_FALSE(alert.mUnconfirmed) << why;
    }
    const TopicInfo longOne(tooLong);
    EXPECT_TRUE(longOne.mIndicator.isEmpty()) << "a topic longer than any is not read";
}

TEST_F(TopicInfoTest, DisplayTextNamesTheAlertInWords) {
    EXPECT_EQ(TopicInfo(QStringLiteral(".VNM_m30.MACD_Signal")).mDisplay,
              QStringLiteral("VNM m30: MACD crosses Signal"));
    EXPECT_EQ(TopicInfo(QStringLiteral(".ABC.D_D1.Trend")).mDisplay, QStringLiteral("ABC.D D1: Trend reversal"));
    EXPECT_EQ(TopicInfo(QStringLiteral(".FPT_H4.Pivot")).mDisplay, QStringLiteral("FPT H4: Pivot appears"));
    // A failed read leaves the display text empty.
    EXPECT_TRUE(TopicInfo(QStringLiteral(".VNM.m30")).mDisplay.isEmpty());
}

struct WriteCase {
    const char *symbol;
    const char *indicator;
    const char *rule;
    const char *target;
    bool unconfirmed;
    const char *written;
};

TEST_F(TopicInfoTest, WritesOnlyWhatReadsBackAsTheSameAlert) {
    // No timeframe is set, so every written topic shows the default m30. Targets are trimmed and
    // lose one trailing dot, and they are ignored for reversal and showup rules. ';' and '|' are
    // refused because the stored text separates topics with ';' and the token with '|'.
    const WriteCase cases[] = {
        {"VNM", "RSI", "cross", "70.", false, ".VNM_m30.RSI_70"},      // one trailing dot dropped
        {"VNM", "RSI", "cross", " 70.5 ", false, ".VNM_m30.RSI_70.5"}, // trimmed
        {"VNM", "Trend", "reversal", "ignored", false, ".VNM_m30.Trend"},
        {"VNM", "Pivot", "showup", "", false, ".VNM_m30.Pivot"},
        {"VNM", "RSI", "cross", "70", true, nullptr},          // unconfirmed
        {"VNM", "RSI", "cross", "  ", false, nullptr},         // no target
        {"VNM", "RSI", "cross", ".", false, nullptr},          // nothing left of the target
        {"VNM", "", "reversal", "", false, nullptr},           // no indicator
        {"", "Trend", "reversal", "", false, nullptr},         // no symbol
        {"vnm", "Trend", "reversal", "", false, nullptr},      // not a listed symbol
        {"VNM", "RSI", "cross", "70;x", false, nullptr},       // would split the stored list
        {"VNM", "RSI", "cross", "70|1", false, nullptr},       // would split token and topics
        {"BAD_NAME", "Trend", "reversal", "", false, nullptr}, // reads back as another symbol
        {"VNM", "RSI.x", "cross", "70", false, nullptr},       // reads back as nothing
    };
    for (const WriteCase &row : cases) {
        TopicInfo alert;
        alert.mSymbol = QString::fromLatin1(row.symbol);
        alert.mIndicator = QString::fromLatin1(row.indicator);
        alert.mRule = QString::fromLatin1(row.rule);
        alert.mTarget = QString::fromLatin1(row.target);
        alert.mUnconfirmed = row.unconfirmed;
        EXPECT_EQ(alert.getRaw(), row.written ? std::optional(QString::fromLatin1(row.written)) : std::nullopt)
            << row.symbol << " " << row.indicator << " " << row.target;
    }
}

struct IndicatorCase {
    const char *indicator;
    const char *section; // nullptr: none
    QStringList rules;
    QStringList targets;
};

TEST_F(TopicInfoTest, TheIndicatorDecidesSectionRulesAndTargets) {
    const IndicatorCase cases[] = {
        {"MACD", "MACD(9,12,26)", {"cross"}, {"Signal", "0"}},
        {"RSI", "RSI(20)", {"cross"}, {"70", "30"}}, // "Number" is no target
        {"DMPlus", "ADX(20)", {"cross"}, {"25", "DMMinus"}},
        {"STD", "Standard Deviation(40)", {"cross"}, {}},
        {"Signal", "MACD(9,12,26)", {}, {"Signal", "0"}},
        {"Trend", "Trend", {"reversal"}, {}},
        {"SAR", "Parabolic SAR", {"reversal"}, {}},
        {"Pivot", "Pivot Point(10)", {"showup"}, {}},
        {"Cloud", "Cloud(9,26,52)", {"reversal", "cross"}, {"Price"}},
        {"MA20", "MA20x2", {"cross"}, {"MA50"}},
        {"Nothing", nullptr, {}, {}},
    };
    for (const IndicatorCase &row : cases) {
        TopicInfo alert;
        alert.mIndicator = QString::fromLatin1(row.indicator);
        // Recomputes section, rules and targets from mIndicator alone.
        alert._updateIndicator();
        EXPECT_EQ(alert.mSection, row.section ? std::optional(QString::fromLatin1(row.section)) : std::nullopt)
            << row.indicator;
        EXPECT_EQ(alert.mRules, row.rules) << row.indicator;
        EXPECT_EQ(alert.mTargets, row.targets) << row.indicator;
    }
}

TEST_F(TopicInfoTest, AnAllowedRuleStaysAndAnotherBecomesTheFirstAllowed) {
    TopicInfo cloud(QStringLiteral(".VNM_m30.Cloud_Price"));
    EXPECT_EQ(cloud.mRule, QStringLiteral("cross")) << "allowed, kept";
    cloud.mIndicator = QStringLiteral("Trend");
    // reset clears the target but keeps the rule until _updateIndicator runs.
    cloud.reset();
    EXPECT_TRUE(cloud.mTarget.isEmpty());
    cloud._updateIndicator();
    // "cross" is not allowed for Trend, so the rule becomes the first allowed rule, "reversal".
    EXPECT_EQ(cloud.mRule, QStringLiteral("reversal"));
    EXPECT_EQ(cloud.getRaw(), QStringLiteral(".VNM_m30.Trend"));
}

TEST_F(TopicInfoTest, IndicatorKeysAndSectionsFollowTheConfigurationOrder) {
    EXPECT_EQ(topicIndicatorKeys(),
              (QStringList{"MACD", "RSI", "ADX", "DMPlus", "STD", "Trend", "SAR", "Pivot", "Cloud", "MA20"}));
    // A section missing from the fixed order is appended after every ordered one.
    appData.mTopicConfig[QStringLiteral("Added")] = {QStringLiteral("Zeta_1")};
    EXPECT_EQ(topicSections().last(), QStringLiteral("Added")) << "a section without a place goes last";
    appData.mTopicConfig.erase(QStringLiteral("Trend"));
    EXPECT_FALSE(topicSections().contains(QStringLiteral("Trend"))) << "a removed section is gone";
}

TEST(TopicNumber, DecimalNumbers) {
    // An optional sign, digits and at most one dot, with at least one digit; exponents and spaces
    // are refused.
    for (const char *yes : {"70", "-5", "+1.5", "70.", ".5", "0"}) {
        EXPECT_TRUE(isTopicNumber(QString::fromLatin1(yes))) << yes;
    }
    for (const char *no : {"", ".", "-", "7e3", "1.2.3", "Signal", " 7"}) {
        EXPECT_FALSE(isTopicNumber(QString::fromLatin1(no))) << no;
    }
}

} // namespace
