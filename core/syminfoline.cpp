/*
 * Splits one syminfo line on commas, joining the two halves of a six-field line's description.
 */
#include "syminfoline.h"

namespace {

constexpr qsizetype SPLIT_DESCRIPTION_FIELDS = 6;

} // namespace

QStringList symInfoFields(const QString &line) {
    QStringList fields = line.trimmed().split(QLatin1Char(','));
    if (fields.size() == SPLIT_DESCRIPTION_FIELDS) {
        fields[1] += fields.takeAt(2);
    }
    return fields;
}
