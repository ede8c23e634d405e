/*
 * Splits syminfo lines into fields and scans a device for one symbol's line.
 */
#include "syminfo.h"

namespace {

constexpr qsizetype INFO_FIELDS = 5;
constexpr qsizetype SPLIT_DESCRIPTION_FIELDS = 6;

} // namespace

QStringList symInfoFields(const QString &line) {
    QStringList fields = line.trimmed().split(QLatin1Char(','));
    if (fields.size() == SPLIT_DESCRIPTION_FIELDS) {
        // "ABC,Foo, Inc,x,y,z" has six fields; takeAt(2) removes " Inc" and appends it to "Foo",
        // leaving the five fields "ABC", "Foo Inc", "x", "y", "z".
        fields[1] += fields.takeAt(2);
    }
    return fields;
}

std::optional<std::array<QString, 4>> findSymInfo(QIODevice &file, const QString &name) {
    while (!file.atEnd()) {
        const QStringList fields = symInfoFields(QString::fromUtf8(file.readLine()));
        // A line with any other field count is skipped.
        if (fields.size() == INFO_FIELDS && fields[0] == name) {
            return std::array<QString, 4>{fields[1].trimmed(), fields[2].trimmed(), fields[3].trimmed(),
                                          fields[4].trimmed()};
        }
    }
    return std::nullopt;
}
