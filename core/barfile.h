#pragma once

// The 28-byte little-endian bar record: the unit of the history files and of every bar payload
// the servers send.
//
//   offset 0  u32 date yyyymmdd      offset 16 f32 low
//   offset 4  u32 time hhmmss        offset 20 f32 close
//   offset 8  f32 open               offset 24 u32 volume (low 32 bits)
//   offset 12 f32 high

#include "bar.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>
#include <vector>

inline constexpr qsizetype BAR_RECORD_SIZE = 28;

// The records of the bars, in list order.
QByteArray serialize(const std::vector<Bar> &bars);

// Decodes whole records, skipping those that fail the bar filter or do not advance the minute;
// a trailing partial record is ignored.
std::vector<Bar> byteToBars(QByteArrayView bytes);

// Reads count bytes (0: the file's length) from the file's current position and decodes them;
// a short read logs "readBars failed" and gives an empty list.
std::vector<Bar> readBars(QFile &file, qint64 count = 0);

// The last record of a history file, or no bar when it is missing, short or fails the filter.
std::optional<Bar> readLastBar(const QString &path);

// ddays of the date of the last stored bar, or no value.
std::optional<int64_t> getLastBarDdays(const QString &path);
