/*
 * Free functions that change a TopicInfo as its card's fields are typed or tapped, and that build
 * the texts describing it. Typing marks the alert unconfirmed, and a pick or an exact match
 * confirms it. typeTarget keeps a typed number at the front of mTargets between keystrokes, which
 * the caller tracks in its typedFirst flag.
 */
#include "notificationediting.h"

#include "chart/symbolsuggestions.h"
#include "core/appdata.h"
#include "core/translations.h"

namespace {

// How a target reads in the rule line.
const std::pair<const char *, const char *> TARGET_LABELS[] = {
    {"Cloud", "Ichimoku(9,26,54))"},
    {"BB", "Bollinger Band(40)"},
    {"MA", "MA(40)"},
    {"MA20x2", "twice of last 20 bars volume average"},
    {"MA20x3", "triple of last 20 bars volume average"},
    {"Trend", "Trend line"},
};

QString targetLabel(const QString &target) {
    for (const auto &[name, label] : TARGET_LABELS) {
        if (target == QLatin1String(name)) {
            return QString::fromLatin1(label);
        }
    }
    // A target that is not in the table, such as a typed number, reads as itself.
    return target;
}

} // namespace

QString ruleLine(const TopicInfo &alert) {
    if (!alert.mSection) {
        return {};
    }
    // A reversal has no target, so its label is left off the line.
    const bool reversal = alert.mRule == QLatin1String(RULE_REVERSAL);
    return text(u"msg", u"rule") + QStringLiteral(": ") + *alert.mSection + text(u"msg", alert.mRule) +
           (reversal ? QString() : targetLabel(alert.mTarget));
}

QString displayText(const TopicInfo &alert) {
    // Only a cross names its target in the summary.
    const bool cross = alert.mRule == QLatin1String(RULE_CROSS);
    return alert.mSymbol + u' ' + alert.mTF + QStringLiteral(": ") + alert.mIndicator + text(u"msg", alert.mRule) +
           (cross ? alert.mTarget : QString());
}

QStringList symbolSuggestions(const QString &text) {
    // The newest symbol of the history is passed along with the text, or an empty one when the
    // history is empty.
    const QString recent = appData.mSymHistory.isEmpty() ? QString() : appData.mSymHistory.last();
    return suggestSymbols(text, recent, QString()).names;
}

bool typeSymbol(TopicInfo &alert, const QString &text, QStringList &suggestions) {
    alert.mSymbol = text;
    alert.mUnconfirmed = true;
    suggestions = symbolSuggestions(text);
    // Confirmation needs exactly one suggestion equal to the text ignoring case: typing "vnm" with
    // "VNM" as the sole suggestion stores "VNM".
    if (suggestions.size() == 1 && suggestions.first().compare(text, Qt::CaseInsensitive) == 0) {
        pickSymbol(alert, suggestions.first());
        suggestions.clear();
        return true;
    }
    return false;
}

void pickSymbol(TopicInfo &alert, const QString &name) {
    alert.mSymbol = name;
    alert.mUnconfirmed = false;
}

void pickIndicator(TopicInfo &alert, const QString &key) {
    alert.mIndicator = key;
    alert.reset();
    alert._updateIndicator();
}

QStringList targetSuggestions(const TopicInfo &alert) {
    QStringList targets = alert.mTargets;
    // removeAll drops every copy of the indicator key, so an indicator is never offered as its own
    // target.
    targets.removeAll(alert.mIndicator);
    return targets;
}

void typeTarget(TopicInfo &alert, const QString &text, bool &typedFirst) {
    // The number typed at the last keystroke was prepended, so it is dropped first: typing "7" and
    // then "70" leaves only "70" at the front.
    if (typedFirst && !alert.mTargets.isEmpty()) {
        alert.mTargets.removeFirst();
    }
    typedFirst = false;
    const bool number = isTopicNumber(text.trimmed());
    // With nothing to choose from, the alert counts as confirmed at once; a typed number becomes
    // the target, and other text leaves the target as it was.
    const bool nothingOffered =
        alert.mTargets.isEmpty() || (alert.mTargets.size() == 1 && alert.mTargets.first() == alert.mIndicator);
    if (nothingOffered) {
        alert.mUnconfirmed = false;
        if (number) {
            alert.mTarget = text.trimmed();
        }
        return;
    }
    // With targets offered, the alert stays unconfirmed until pickTarget.
    alert.mUnconfirmed = true;
    // A number offered already is not offered twice.
    if (number && !alert.mTargets.contains(text.trimmed())) {
        alert.mTargets.prepend(text.trimmed());
        typedFirst = true;
    }
}

void pickTarget(TopicInfo &alert, const QString &target) {
    alert.mTarget = target;
    alert.mUnconfirmed = false;
}
