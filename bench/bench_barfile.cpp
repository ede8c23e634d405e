// Decoding and encoding history records beside a plain copy of the same bytes, so that the
// ratios (goal: byteToBars at most 3x, serialize at most 2x the copy) are measured in one run.

#include "core/barfile.h"
#include "heapreuse.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <memory>
#include <random>

namespace {

constexpr int RECORDS = 1'000'000;

std::vector<Bar> makeBars() {
    std::vector<Bar> bars;
    bars.reserve(RECORDS);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> step(-0.05, 0.05);
    double price = 100.0;
    int64_t day = 20100104;
    int minute = 0;
    for (int i = 0; i < RECORDS; ++i) {
        if (minute == 24 * 60) {
            minute = 0;
            day = day % 100 < 28 ? day + 1 : (day / 100) * 100 + 101;
        }
        price = std::max(1.0, price + step(random));
        bars.emplace_back(day, (minute / 60) * 10000 + (minute % 60) * 100, price, price + 0.2, price - 0.2,
                          price + 0.1, 1000 + i % 97);
        ++minute;
    }
    return bars;
}

const QByteArray &records() {
    static const QByteArray bytes = serialize(makeBars());
    return bytes;
}

void setBytes(benchmark::State &state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * records().size());
    state.counters["records"] = RECORDS;
}

// The copy into a buffer that is reused: the floor of any decoder.
void BM_memcpyRecords(benchmark::State &state) {
    const QByteArray &source = records();
    std::vector<char> target(static_cast<size_t>(source.size()));
    for (auto _ : state) {
        std::memcpy(target.data(), source.constData(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// The copy into a fresh buffer, as the decoder's result list is fresh on every call.
void BM_memcpyRecordsFresh(benchmark::State &state) {
    const QByteArray &source = records();
    for (auto _ : state) {
        std::unique_ptr<char[]> target(new char[static_cast<size_t>(source.size())]);
        std::memcpy(target.get(), source.constData(), static_cast<size_t>(source.size()));
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void BM_byteToBars(benchmark::State &state) {
    const QByteArray &source = records();
    for (auto _ : state) {
        std::vector<Bar> bars = byteToBars(source);
        benchmark::DoNotOptimize(bars.data());
    }
    setBytes(state);
}

void BM_serialize(benchmark::State &state) {
    const std::vector<Bar> bars = byteToBars(records());
    for (auto _ : state) {
        QByteArray bytes = serialize(bars);
        benchmark::DoNotOptimize(bytes.data());
    }
    setBytes(state);
}

BENCHMARK(BM_memcpyRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memcpyRecordsFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_byteToBars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_serialize)->Unit(benchmark::kMillisecond);

} // namespace
