/*
 * Reads and writes indicator alert topics and looks up their rules and targets in appData's topic
 * configuration. The constructor splits a topic string into symbol, timeframe, indicator and
 * target, then _updateIndicator sets the section, the allowed rules and the targets, and may
 * replace the rule. getRaw builds the string back and keeps it only when parsing it again gives
 * the same fields. The free functions walk appData.mTopicOrder and appData.mTopicConfig, so their
 * results change whenever those lists change.
 */
#include "topicinfo.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/timeframe.h"
#include "core/translations.h"

#include <QRegularExpression>

#include <exception>
#include <utility>

namespace {

// Topic strings are short; a longer one is no topic (and is not logged whole).
constexpr qsizetype MAX_TOPIC_LENGTH = 200;
// Only the first 64 characters of a rejected topic are logged.
constexpr qsizetype SHOWN_TOPIC = 64;

// Indicator keys whose section does not name them.
const std::pair<const char *, const char *> SECTION_ALIASES[] = {
    {"STD", "Standard Deviation(40)"},
    {"Signal", "MACD(9,12,26)"},
    {"DMPlus", "ADX(20)"},
};

bool isWholeNumber(const QString &text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    return whole.match(text).hasMatch();
}

// The characters that separate topics in the stored list, or fields of a topic's own name.
bool holdsListSeparator(const QString &text) {
    return text.contains(u';') || text.contains(u'|') || text.contains(u'\n');
}

// Joins a decimal target that the split at "." cut in two ("RSI_70" and "5").
void joinDecimalTarget(QStringList &parts) {
    // Worked example: ["VNM_m30", "RSI_70", "5"] becomes ["VNM_m30", "RSI_70.5"], because "5" is
    // whole and "70", after the last underscore, is a number. A last part that is not whole, such
    // as "MACD", is left alone.
    if (parts.size() < 3 || !isWholeNumber(parts.last())) {
        return;
    }
    const QString &before = parts[parts.size() - 2];
    const qsizetype underscore = before.lastIndexOf(u'_');
    if (underscore >= 0 && isTopicNumber(before.mid(underscore + 1))) {
        parts[parts.size() - 2] += u'.' + parts.last();
        parts.removeLast();
    }
}

std::optional<QString> sectionOf(const QString &indicator) {
    if (indicator.isEmpty()) {
        return std::nullopt;
    }
    for (const QString &name : topicSections()) {
        // Matching is by substring and takes the first matching section in topicSections order.
        if (name.contains(indicator)) {
            return name;
        }
    }
    // The aliases are tried only when no section name contains the key.
    for (const auto &[key, section] : SECTION_ALIASES) {
        if (indicator == QLatin1String(key)) {
            return QString::fromLatin1(section);
        }
    }
    return std::nullopt;
}

QStringList rulesOf(const QString &indicator) {
    // These indicators get fixed rules, and the configuration is not read for them.
    if (indicator == QLatin1String("Trend") || indicator == QLatin1String("SAR")) {
        return {QString::fromLatin1(RULE_REVERSAL)};
    }
    if (indicator == QLatin1String("Pivot")) {
        return {QString::fromLatin1(RULE_SHOWUP)};
    }
    QStringList rules;
    const QString crossing = indicator + u'_';
    for (const QString &name : topicSections()) {
        for (const QString &line : appData.mTopicConfig.at(name)) {
            // A line beginning with "key_" allows crossing, and a line equal to the key allows
            // reversal. Each rule is added once.
            if (line.startsWith(crossing) && !rules.contains(QLatin1String(RULE_CROSS))) {
                rules << QString::fromLatin1(RULE_CROSS);
            } else if (line == indicator && !rules.contains(QLatin1String(RULE_REVERSAL))) {
                rules << QString::fromLatin1(RULE_REVERSAL);
            }
            // There are only two rules to find, so the scan stops as soon as both are present.
            if (rules.size() == 2) {
                return rules;
            }
        }
    }
    return rules;
}

} // namespace

bool isTopicNumber(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return number.match(text).hasMatch();
}

QStringList topicSections() {
    QStringList names;
    // Sections named in mTopicOrder come first, in that order and without repeats. Sections in the
    // configuration but not in the order list are added after them in map order.
    for (const QString &name : appData.mTopicOrder) {
        if (appData.mTopicConfig.contains(name) && !names.contains(name)) {
            names << name;
        }
    }
    for (const auto &[name, lines] : appData.mTopicConfig) {
        if (!names.contains(name)) {
            names << name;
        }
    }
    return names;
}

QStringList topicIndicatorKeys() {
    QStringList keys;
    for (const QString &name : topicSections()) {
        for (const QString &line : appData.mTopicConfig.at(name)) {
            // The key is the part before the first underscore, so "RSI_70" gives "RSI" and a line
            // with no underscore gives itself.
            const QString key = line.section(u'_', 0, 0).trimmed();
            if (!key.isEmpty() && !keys.contains(key)) {
                keys << key;
            }
        }
    }
    return keys;
}

TopicInfo::TopicInfo() = default;

TopicInfo::TopicInfo(const QString &topic) {
    // A string that is too long, or that lacks the leading ".", leaves every field at its default
    // and mDisplay empty.
    if (topic.size() > MAX_TOPIC_LENGTH || !topic.startsWith(u'.')) {
        spdlog::info("topic not readable: {}", printable(topic.left(SHOWN_TOPIC)));
        return;
    }
    QStringList parts = topic.mid(1).split(u'.');
    joinDecimalTarget(parts);
    // Three parts left after the decimal join mean a symbol with one dot: ".A.B_m30.MACD" gives
    // ["A.B_m30", "MACD"].
    if (parts.size() == 3) {
        parts[1] = parts[0] + u'.' + parts[1];
        parts.removeFirst();
    }
    const QStringList pieces = parts.first().split(u'_');
    // A timeframe the choosers do not offer could not be edited or written back.
    if (parts.size() != 2 || pieces.size() != 2 || !getTF(pieces[1])) {
        spdlog::info("topic not readable: {}", printable(topic));
        return;
    }
    mSymbol = pieces[0];
    mTF = pieces[1];
    // The split is at the first underscore, so "RSI_70.5" gives indicator "RSI" and target "70.5".
    const qsizetype underscore = parts[1].indexOf(u'_');
    if (underscore >= 0) {
        mIndicator = parts[1].left(underscore);
        mTarget = parts[1].mid(underscore + 1);
        mRule = QString::fromLatin1(RULE_CROSS);
    } else {
        mIndicator = parts[1];
        mRule = QString::fromLatin1(RULE_REVERSAL);
    }
    // The rule is settled by the indicator first: a "Pivot" read back appears, it does not reverse.
    _updateIndicator();
    // mDisplay is set only for a readable topic, and it shows the rule through its translated
    // text.
    mDisplay = mSymbol + u' ' + mTF + QStringLiteral(": ") + mIndicator + text(u"msg", mRule) + mTarget;
}

void TopicInfo::reset() {
    mTarget.clear();
    mRule.clear();
}

void TopicInfo::_updateIndicator() {
    try {
        mSection = sectionOf(mIndicator);
        mRules = rulesOf(mIndicator);
        // A rule that the indicator does not allow is replaced by the indicator's first allowed
        // rule. With no allowed rules, the rule stays as parsed.
        if (!mRules.isEmpty() && !mRules.contains(mRule)) {
            mRule = mRules.first();
        }
        mTargets.clear();
        if (!mSection) {
            return;
        }
        // A section reached only through an alias may be missing from the configuration. A failed
        // lookup is caught below, which leaves mTargets empty.
        for (const QString &line : appData.mTopicConfig.at(*mSection)) {
            const QStringList halves = line.split(u'_');
            // Only lines with exactly one underscore give a target. "Number" and repeated targets
            // are skipped.
            if (halves.size() == 2 && halves[1] != QLatin1String("Number") && !mTargets.contains(halves[1])) {
                mTargets << halves[1];
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("topic {}: {}", printable(mIndicator), error.what());
    }
}

std::optional<QString> TopicInfo::getRaw() const {
    const bool cross = mRule == QLatin1String(RULE_CROSS);
    QString target = mTarget.trimmed();
    // A trailing dot is dropped, so "70." is written as "70". The dot would otherwise split off as
    // an empty part when the topic is read back.
    if (target.endsWith(u'.')) {
        target.chop(1);
    }
    if (mUnconfirmed || mSymbol.isEmpty() || mIndicator.isEmpty() || (cross && target.isEmpty()) ||
        !appData.mSymsName.contains(mSymbol)) {
        return std::nullopt;
    }
    QString raw = u'.' + mSymbol + u'_' + mTF + u'.' + mIndicator;
    if (cross) {
        raw += u'_' + target;
    }
    // A topic that reads back as another alert, or that would split the stored list, is not sent.
    const TopicInfo back(raw);
    // The parse must give back every field. For a non-crossing rule the target must come back
    // empty, so that a topic is never sent which, read back, would be a different alert.
    if (holdsListSeparator(raw) || back.mSymbol != mSymbol || back.mTF != mTF || back.mIndicator != mIndicator ||
        back.mTarget != (cross ? target : QString())) {
        spdlog::error("alert not written, it would not read back: {}", printable(raw.left(SHOWN_TOPIC)));
        return std::nullopt;
    }
    return raw;
}
