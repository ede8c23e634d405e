#pragma once

// The answer of "/getadj": a JSON text literal holding adjustment record lines (core/adjustments.h),
// one per line, some of which the adjustment file may hold already.

#include <QByteArray>
#include <QStringList>

#include <optional>

// The reply's lines that are long enough to be a record and not among stored, each once, in reply
// order; no value when the body is not a JSON text literal.
std::optional<QStringList> newAdjLines(const QByteArray &body, const QStringList &stored);
