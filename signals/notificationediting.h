#pragma once

// The editing rules of one alert on the notifications page, apart from its widgets: what typing a
// symbol or a target suggests and confirms, and the line that describes the alert's rule.

#include "topicinfo.h"

#include <QString>
#include <QStringList>

// The rule in words: the section, the rule and the target's label ("Rule: RSI(20) crosses 70");
// empty for an alert without a section.
QString ruleLine(const TopicInfo &alert);

// The symbols suggested for a symbol field's text: the recent symbols while it holds the newest
// of them, else the listed symbols containing it.
QStringList symbolSuggestions(const QString &text);

// The alert in words as it stands now ("VNM m30: MACD crosses Signal").
QString displayText(const TopicInfo &alert);

// Typing into the symbol field: the alert is unconfirmed and these are its suggestions; a text
// that is exactly one listed symbol (any case) confirms it, takes its spelling and suggests
// nothing. True when the symbol was confirmed.
bool typeSymbol(TopicInfo &alert, const QString &text, QStringList &suggestions);

// A tapped symbol suggestion confirms the alert.
void pickSymbol(TopicInfo &alert, const QString &name);

// Another indicator: its target and rule are forgotten and its configuration is read afresh.
void pickIndicator(TopicInfo &alert, const QString &key);

// The targets offered under the target field: the alert's targets but its own indicator key.
QStringList targetSuggestions(const TopicInfo &alert);

// Typing into the target field. typedFirst tells (and is kept up to date) whether the first
// entry of the target list is a number typed earlier.
void typeTarget(TopicInfo &alert, const QString &text, bool &typedFirst);

// A tapped target suggestion becomes the target and confirms the alert.
void pickTarget(TopicInfo &alert, const QString &target);
