#pragma once

// Typed search text compared the way a reader compares names: without case and without the
// marks of Vietnamese letters, so "vinamilk" finds "Vinamilk" and "sua" finds "Sữa".

#include <QString>

// The text in lower case with every combining mark dropped and "đ"/"Đ" (a letter of its own, not
// a "d" with a mark) read as "d".
QString searchFolded(const QString &text);

// Whether the folded query lies within one of the folded texts; an empty query matches all.
bool matchesSearch(const QString &foldedQuery, const QString &name, const QString &longName = QString());
