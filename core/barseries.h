#pragma once

// A bar list with a contiguous column of its closes beside it. The indicators that read only
// closes stream the column (8 bytes a bar) instead of the 48-byte bar records, which halves or
// better what a full computation over a long history costs. Reading is the list's own const
// interface; every change goes through a member here, so the column always equals the closes.

#include "core/bar.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

class BarSeries {
public:
    using value_type = Bar;
    using size_type = size_t;
    using const_iterator = std::vector<Bar>::const_iterator;
    using iterator = const_iterator;

    BarSeries() = default;

    BarSeries(std::vector<Bar> bars) // NOLINT(google-explicit-constructor): a list reads as a series
        : mBars(std::move(bars)) {
        syncFrom(0);
    }

    BarSeries &operator=(std::vector<Bar> bars) {
        mBars = std::move(bars);
        syncFrom(0);
        return *this;
    }

    // The series reads as its list wherever a const list of bars is asked for.
    operator const std::vector<Bar> &() const { return mBars; } // NOLINT(google-explicit-constructor)

    [[nodiscard]] const std::vector<Bar> &bars() const { return mBars; }

    // The closes, slot i the close of bar i.
    [[nodiscard]] std::span<const double> closes() const { return mCloses; }

    [[nodiscard]] size_t size() const { return mBars.size(); }

    [[nodiscard]] bool empty() const { return mBars.empty(); }

    [[nodiscard]] const Bar &operator[](size_t i) const { return mBars[i]; }

    [[nodiscard]] const Bar &at(size_t i) const { return mBars.at(i); }

    [[nodiscard]] const Bar &front() const { return mBars.front(); }

    [[nodiscard]] const Bar &back() const { return mBars.back(); }

    [[nodiscard]] const Bar *data() const { return mBars.data(); }

    [[nodiscard]] const_iterator begin() const { return mBars.begin(); }

    [[nodiscard]] const_iterator end() const { return mBars.end(); }

    [[nodiscard]] std::vector<Bar>::const_reverse_iterator rbegin() const { return mBars.rbegin(); }

    [[nodiscard]] std::vector<Bar>::const_reverse_iterator rend() const { return mBars.rend(); }

    void clear() {
        mBars.clear();
        mCloses.clear();
    }

    void reserve(size_t count) {
        mBars.reserve(count);
        mCloses.reserve(count);
    }

    void push_back(const Bar &bar) { // NOLINT(readability-identifier-naming): the list's own name
        mBars.push_back(bar);
        mCloses.push_back(bar.mClose);
    }

    void pop_back() { // NOLINT(readability-identifier-naming)
        mBars.pop_back();
        mCloses.pop_back();
    }

    void set(size_t i, const Bar &bar) {
        mBars.at(i) = bar;
        mCloses[i] = bar.mClose;
    }

    void setLast(const Bar &bar) { set(mBars.size() - 1, bar); }

    template <typename Iterator>
    void assign(Iterator first, Iterator last) {
        mBars.assign(first, last);
        syncFrom(0);
    }

    template <typename Iterator>
    void append(Iterator first, Iterator last) {
        const size_t from = mBars.size();
        mBars.insert(mBars.end(), first, last);
        syncFrom(from);
    }

    // Drops the oldest bars so that at most count remain.
    void keepLast(size_t count) {
        if (mBars.size() <= count) {
            return;
        }
        const auto cut = static_cast<std::ptrdiff_t>(mBars.size() - count);
        mBars.erase(mBars.begin(), mBars.begin() + cut);
        mCloses.erase(mCloses.begin(), mCloses.begin() + cut);
    }

    // Lets edit change the list in any way that leaves the bars before index from as they were
    // (the length may change); the column is brought up to date from there on.
    template <typename Edit>
    decltype(auto) editFrom(size_t from, Edit edit) {
        struct Resync {
            BarSeries &series;
            size_t from;

            ~Resync() { series.syncFrom(from); }
        } resync{*this, from};

        return edit(mBars);
    }

    // Lets edit change the list and return the first position it changed, negative for none (as
    // mergeBars does); the column is brought up to date from there on, wholly when edit throws.
    template <typename Edit>
    int editReporting(Edit edit) {
        struct Resync {
            BarSeries &series;
            size_t from = 0;

            ~Resync() { series.syncFrom(from); }
        } resync{*this};

        const int first = edit(mBars);
        resync.from = first < 0 ? mBars.size() : static_cast<size_t>(first);
        return first;
    }

    // editFrom for an edit that changes at most the last bar and what follows it.
    template <typename Edit>
    decltype(auto) editTail(Edit edit) {
        return editFrom(mBars.empty() ? 0 : mBars.size() - 1, std::move(edit));
    }

    void swap(BarSeries &other) noexcept {
        mBars.swap(other.mBars);
        mCloses.swap(other.mCloses);
    }

private:
    void syncFrom(size_t from) {
        const size_t n = mBars.size();
        from = std::min(from, std::min(n, mCloses.size()));
        mCloses.resize(n);
        for (size_t i = from; i < n; ++i) {
            mCloses[i] = mBars[i].mClose;
        }
    }

    std::vector<Bar> mBars;
    std::vector<double> mCloses;
};
