#pragma once

// One window's view of the past in a bar replay: a copy of its Symbol cut at a minute (the bars up
// to it, the forming bar folded from the minutes of its slot, indicators computed from those bars
// alone), fed the later minutes one at a time through the Symbol's own live path (addBars, the
// incremental indicator update), and a viewport of its own over a copy of the setting. The live
// Symbol, its files and the window's setting are never written by it.

#include "chart/chartwindowsetting.h"
#include "chart/chartwindowstate.h"
#include "core/bar.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ChartSession;
class Symbol;
class SymbolWindow;

class ReplayView {
public:
    // The symbol as it was at the minute `at` (yyyymmddhhmmss in the symbol's own stamp) in the
    // timeframe of tf minutes; no view (logged) when it has no bar at or before that minute. The
    // copy paints through window (null: through its own timeframe). Its viewport shares the
    // window's state (the crosshair, the suggestions) when one is given, else keeps its own.
    static std::unique_ptr<ReplayView> cut(const Symbol &live, int tf, const ChartWindowSetting &setting, int64_t at,
                                           SymbolWindow *window, ChartWindowState *state = nullptr);

    ~ReplayView();
    ReplayView(const ReplayView &) = delete;
    ReplayView &operator=(const ReplayView &) = delete;

    // Feeds every later minute up to `until` (the symbol's stamp), one at a time; whether any came.
    bool advanceTo(int64_t until);

    // The last minute of the next whole bar (of the current one while it is still forming); no
    // value when every minute has been fed.
    [[nodiscard]] std::optional<int64_t> nextBarEnd() const;

    // The minute shown last (the cut's minute until a later one is fed).
    [[nodiscard]] int64_t shownUntil() const { return mShownUntil; }

    [[nodiscard]] int timeframe() const { return mTf; }

    [[nodiscard]] Symbol &symbol() const { return *mCopy; }

    [[nodiscard]] ChartSession &session() const { return *mSession; }

private:
    ReplayView(const Symbol &live, int tf, const ChartWindowSetting &setting);
    bool takeBars(const Symbol &live, int64_t at);

    std::unique_ptr<Symbol> mCopy;
    ChartWindowSetting mSetting;
    ChartWindowState mOwnState; // the viewport's state when no window lends its own
    std::unique_ptr<ChartSession> mSession;
    std::vector<Bar> mFeed; // the minutes after the cut, oldest first
    size_t mNext = 0;       // the first minute of mFeed not fed yet
    int mTf = 1;
    int64_t mShownUntil = 0;
};

// The one-minute bars of the live symbol from `from` on, with at least `before` minutes before
// it where the history file has them: its file's records (read only) joined by the minutes in
// memory, which may be newer than the file.
std::vector<Bar> replayMinutes(const Symbol &live, int64_t from, size_t before);
