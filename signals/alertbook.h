#pragma once

// The user's price alerts and their log: kept in the app folder, judged on every live minute of
// their symbols, fired at most once per bar (or once per bar of their timeframe for "every").

#include "core/bar.h"
#include "signals/alertlog.h"
#include "signals/pricealert.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

struct PriceMove;

class AlertBook : public QObject {
    Q_OBJECT

public:
    // The price of a line alert's drawing at a bar's time on the alert's symbol and timeframe, or
    // no value when the drawing is gone or does not reach that time; installed by the drawings.
    using LineLevel = std::function<std::optional<double>(const PriceAlert &alert, int64_t dateTime)>;
    // Whether a line alert's drawing still exists; installed by the drawings.
    using LineExists = std::function<bool(const PriceAlert &alert)>;

    // Reads the alerts and the log from the app folder, dropping what was loaded before. A damaged
    // file is set aside and the user told once; an entry that does not read is logged and written
    // back as it was, so a typo in a hand-edited file loses nothing.
    void load();

    [[nodiscard]] const std::vector<PriceAlert> &alerts() const { return mAlerts; }

    [[nodiscard]] const AlertLog &log() const { return mLog; }

    [[nodiscard]] std::optional<PriceAlert> find(int id) const;

    // Adds an alert (given a new id, created now when not set) and writes the file; its id.
    int add(PriceAlert alert);
    // Replaces the alert of the same id; false when there is none.
    bool update(const PriceAlert &alert);
    // Removes an alert; what was removed, for an undo through restore.
    std::optional<PriceAlert> remove(int id);
    void restore(const PriceAlert &alert);

    // Judges the symbol's alerts on its new live minutes, in order.
    void onLiveBars(const QString &symbol, std::span<const Bar> bars);

    void setLineLevel(LineLevel lineLevel) { mLineLevel = std::move(lineLevel); }

    void setLineExists(LineExists lineExists) { mLineExists = std::move(lineExists); }

    // A drawn line changed: an alert may have lost its line (its symbol is then let go) or moved.
    void linesChanged();

    // Whether the alert follows a drawing that was deleted: it cannot fire until it names another.
    [[nodiscard]] bool lineGone(const PriceAlert &alert) const;

    // Keeps a symbol live without a window: a handle while it is held, none over the symbol limit;
    // installed with the watch service (net/symbolwatch.h).
    using KeepLive = std::function<std::optional<std::shared_ptr<const QString>>(const QString &symbol)>;
    void setKeepLive(KeepLive keepLive);

    // Whether the symbol's alerts cannot be watched: the server's symbol limit is reached.
    [[nodiscard]] bool overLimit(const QString &symbol) const { return mOverLimit.contains(symbol); }

    // The wall clock that expiry and the log read; tests set their own.
    void setClock(std::function<QDateTime()> clock) { mClock = std::move(clock); }

Q_SIGNALS:
    void fired(const AlertFiring &firing);
    // The list changed (added, edited, removed, a "once" alert fired and switched off).
    void changed();

private:
    void readAlerts();
    void giveIds();
    void syncWatches();
    [[nodiscard]] int nextId() const;
    void save() const;
    void judge(PriceAlert &alert, const Bar &bar, const PriceMove &move);
    [[nodiscard]] std::optional<double> levelAt(const PriceAlert &alert, int64_t dateTime) const;
    [[nodiscard]] QDateTime now() const;

    std::vector<PriceAlert> mAlerts;
    std::vector<nlohmann::json> mUnread;
    AlertLog mLog;
    // Each symbol's newest minute as it was when its alerts were last judged.
    std::map<QString, Bar> mSeen;
    LineLevel mLineLevel;
    LineExists mLineExists;
    KeepLive mKeepLive;
    std::map<QString, std::shared_ptr<const QString>> mWatches;
    std::set<QString> mOverLimit;
    std::function<QDateTime()> mClock;
};

// The program's one book.
AlertBook &alertBook();
