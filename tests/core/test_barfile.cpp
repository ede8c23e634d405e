/*
 * Tests the 28-byte bar record and the functions that use it. serialize writes it and byteToBars
 * filters it back into bars; readBars reads from an open file's current position, and readLastBar
 * and getLastBarDdays look at a file's final whole record. Expected bytes come from the local
 * record helper, built word by word, so layout checks do not depend on serialize itself. Failing
 * reads are checked both by their empty or missing result and by the message they log, captured
 * with LogCapture.
 */
#include "../logcapture.h"
#include "core/barfile.h"
#include "core/datetime.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>

namespace {

// One record written field by field, independently of serialize().
QByteArray record(uint32_t date, uint32_t time, float open, float high, float low, float close, uint32_t volume) {
    // Seven 4-byte little-endian words fill the record: date, time, the four prices as float bit
    // patterns, then volume.
    QByteArray out(BAR_RECORD_SIZE, '\0');
    char *p = out.data();
    for (uint32_t word : {date, time, std::bit_cast<uint32_t>(open), std::bit_cast<uint32_t>(high),
                          std::bit_cast<uint32_t>(low), std::bit_cast<uint32_t>(close), volume}) {
        qToLittleEndian<quint32>(word, p);
        p += 4;
    }
    return out;
}

// This record passes every filter byteToBars applies (nonzero volume, finite prices), so only the
// hhmmss time varies between cases.
QByteArray goodRecord(uint32_t time) {
    return record(20210730, time, 10.0f, 12.0f, 9.0f, 11.0f, 100);
}

// EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions returning
// void.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(BarRecord, LayoutIsLittleEndianWithSinglePrecisionPrices) {
    // Volume 0x1'0000'0005 is 2^32 + 5, so only the 5 fits the 32-bit volume word.
    const std::vector<Bar> bars{Bar(20210730, 144500, 12.34, 13.0, 12.0, 12.5, 0x1'0000'0005LL)};
    const QByteArray bytes = serialize(bars);
    ASSERT_EQ(bytes.size(), BAR_RECORD_SIZE);
    EXPECT_EQ(bytes, record(20210730, 144500, 12.34f, 13.0f, 12.0f, 12.5f, 5)) << "volume keeps its low 32 bits";
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 20210730 & 0xff);

    const std::vector<Bar> back = byteToBars(bytes);
    ASSERT_EQ(back.size(), 1U);
    // Date and time come back joined as date * 1000000 + time: 20210730 * 1000000 + 144500.
    EXPECT_EQ(back[0].mDateTime, 20210730144500);
    EXPECT_EQ(back[0].mOpen, static_cast<double>(12.34f));
    EXPECT_NE(back[0].mOpen, 12.34) << "prices come back rounded to single precision";
    EXPECT_EQ(back[0].mVol, 5);
}

TEST(BarRecord, ByteToBarsFilters) {
    struct Case {
        const char *why;
        QByteArray bytes;
        std::vector<int64_t> times;
    };

    // left(27) is one byte short of a record; the 60-byte case is two 28-byte records plus 4 stray
    // bytes.
    const Case cases[] = {
        {"empty input", QByteArray(), {}},
        {"shorter than a record", goodRecord(90000).left(27), {}},
        {"60 bytes: the 4 trailing bytes are ignored", goodRecord(90000) + goodRecord(90100) + "abcd", {90000, 90100}},
        {"same minute, seconds differ: the first wins",
         goodRecord(90000) + goodRecord(90030) + goodRecord(90100),
         {90000, 90100}},
        {"volume 0 between two good records",
         goodRecord(90000) + record(20210730, 90100, 10, 12, 9, 11, 0) + goodRecord(90200),
         {90000, 90200}},
        {"an older record after a newer one is skipped",
         goodRecord(90200) + goodRecord(90100) + goodRecord(90300),
         {90200, 90300}},
        {"a NaN price is skipped",
         goodRecord(90000) + record(20210730, 90100, 10, std::nanf(""), 9, 11, 1) + goodRecord(90200),
         {90000, 90200}},
        {"every record bad", record(20210730, 90000, 0, 0, 0, 0, 0) + record(1, 1, 1, 1, 1, 1, 1), {}},
    };
    for (const Case &c : cases) {
        const std::vector<Bar> bars = byteToBars(c.bytes);
        std::vector<int64_t> times;
        for (const Bar &bar : bars) {
            // dt::time drops the shared date, so each case lists only hhmmss values.
            times.push_back(dt::time(bar.mDateTime));
        }
        EXPECT_EQ(times, c.times) << c.why;
    }
}

TEST(BarRecord, SerializeRoundTripsManyBars) {
    std::vector<Bar> bars;
    for (int i = 0; i < 500; ++i) {
        // Minutes run from 09:00, written as hhmm00: i = 75 gives minute 615, time 101500. Prices
        // step by 0.25, which floats hold exactly, so the round trip through single precision
        // loses nothing.
        const int64_t minute = 9 * 60 + i;
        bars.emplace_back(20210730, (minute / 60) * 10000 + (minute % 60) * 100, 10.0 + i * 0.25, 11.0 + i * 0.25,
                          9.5 + i * 0.25, 10.5 + i * 0.25, 1000 + i);
    }
    const std::vector<Bar> back = byteToBars(serialize(bars));
    ASSERT_EQ(back.size(), bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_TRUE(back[i].compareWith(bars[i]).isEmpty()) << back[i].compareWith(bars[i]).toStdString();
    }
}

TEST(BarFile, ReadBarsReadsFromThePositionAndFailsOnShortReads) {
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, QStringLiteral("VNM"), goodRecord(90000) + goodRecord(90100) + goodRecord(90200));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    EXPECT_EQ(readBars(file).size(), 3U) << "count 0 reads the whole length";
    // Seeking to the second record shows readBars starts where the file stands, not at its start.
    ASSERT_TRUE(file.seek(BAR_RECORD_SIZE));
    const std::vector<Bar> tail = readBars(file, 2 * BAR_RECORD_SIZE);
    ASSERT_EQ(tail.size(), 2U);
    EXPECT_EQ(dt::time(tail[0].mDateTime), 90100);

    // The last read left the position at the end; from record two only 56 bytes remain. Three
    // records, 2^40 bytes and a negative count each give an empty result and a log line, not a
    // partial read.
    ASSERT_TRUE(file.seek(BAR_RECORD_SIZE));
    for (qint64 count : {qint64(3 * BAR_RECORD_SIZE), qint64(1) << 40, qint64(-28)}) {
        LogCapture log;
        EXPECT_TRUE(readBars(file, count).empty()) << count;
        EXPECT_TRUE(log.contains("readBars failed")) << count;
    }
}

TEST(BarFile, ReadLastBar) {
    QTemporaryDir dir;
    const QByteArray three = goodRecord(90000) + goodRecord(90100) + goodRecord(90200);

    struct Case {
        const char *why;
        QByteArray bytes;
        std::optional<int64_t> time;
    };

    // A last record that fails the filter gives no bar at all rather than the good record before
    // it.
    const Case cases[] = {
        {"the last record", three, 90200},
        {"a torn write: the last whole record", three + goodRecord(90300).left(10), 90200},
        {"shorter than one record", goodRecord(90000).left(20), std::nullopt},
        {"empty file", QByteArray(), std::nullopt},
        {"last record fails the filter", three + record(20210730, 90300, 1, 1, 1, 1, 0), std::nullopt},
    };
    for (const Case &c : cases) {
        // Every case reuses one name; opening WriteOnly truncates, so no bytes from the previous
        // case remain.
        const QString path = writeFile(dir, QStringLiteral("SYM"), c.bytes);
        LogCapture log;
        const std::optional<Bar> last = readLastBar(path);
        ASSERT_EQ(last.has_value(), c.time.has_value()) << c.why;
        if (last) {
            EXPECT_EQ(dt::time(last->mDateTime), *c.time) << c.why;
        } else {
            EXPECT_TRUE(log.contains("readLastBar")) << c.why;
        }
    }
    // A missing file also gives no bar.
    EXPECT_FALSE(readLastBar(dir.filePath(QStringLiteral("missing"))).has_value());
}

TEST(BarFile, LastBarDdays) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("SYM"), goodRecord(90000));
    // The one record's date, 2021-07-30, turned into a day count.
    EXPECT_EQ(getLastBarDdays(path), ddays(2021, 7, 30));
    EXPECT_EQ(getLastBarDdays(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

} // namespace
