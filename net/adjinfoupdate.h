#pragma once

// Keeping the price adjustment records current (core/adjustments.h): after each sign-in the records
// published since the newest one known are fetched from "/getadj" and kept in the file "adjustment"
// of the app folder. The server publishes a day's records before the 09:00 open, so one fetch per
// Vietnamese trading day is enough.

#include <QCoro/QCoroTask>
#include <QDateTime>

// True when the records are current (fetched now, or already today); false without a session, when
// the server gave no usable answer, or when the records could not be parsed or stored (logged).
QCoro::Task<bool> updateAdjInfo(QDateTime nowUtc = QDateTime::currentDateTimeUtc());
