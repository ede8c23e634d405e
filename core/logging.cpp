/*
 * Replaces each control character with '?' and, for text over the limit, keeps only its first
 * limit characters and adds a note of the full length.
 */
#include "logging.h"

QString printable(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control) {
            c = QLatin1Char('?');
        }
    }
    return out;
}

QString printableHead(const QString &text, qsizetype limit) {
    if (text.size() <= limit) {
        return printable(text);
    }
    return printable(text.left(limit)) + QStringLiteral("... (%1 characters)").arg(text.size());
}
