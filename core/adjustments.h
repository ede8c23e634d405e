#pragma once

// The server's price adjustment records. A record line holds one day:
//
//   yyyymmdd;NAME,price;NAME,p1,x,p3;...
//
// where price is the reference price the last bar before that day should have (the four-part
// form gives (p1 + p3) / 2) and a leading "1" marks a world symbol, stored without it. Lines of
// fewer than two fields and items of other than two or four parts are ignored.

#include <QStringList>

// Parses record lines into appData.mSymAdjInfo, keeping each symbol's newest record, and raises
// appData.mYmdAdj and appData.mAdjUpdatedYmd to the newest date. All or nothing: when a date or a
// price is not a number the call fails (logged) and changes nothing.
bool loadAdjInfo(const QStringList &lines);
