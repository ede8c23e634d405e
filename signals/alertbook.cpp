/*
 * Keeps the price alerts in memory, mirrors every change to the alerts file, and judges live bars
 * against them. Each change follows the same order: edit mAlerts, save, sync the held symbols,
 * emit changed. A live bar goes through moveSince against the symbol's last seen bar, then judge
 * for each enabled alert of that symbol. judge applies conditionMet and mayFireAgain with the
 * log's last fired bar, and it writes the log before it emits fired. Entries that do not read are
 * kept in mUnread and written back after the alerts on every save.
 */
#include "signals/alertbook.h"

#include "core/appfiles.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/presenter.h"
#include "signals/alertrule.h"
#include "signals/jsonlistfile.h"
#include "signals/pricealertjson.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

namespace {

constexpr const char *ALERTS_KEY = "alerts";
constexpr int DAMAGED_TOAST_MILLISECONDS = 6000;

} // namespace

// Everything is cleared first, so a second load does not keep the last folder's seen bars or held
// symbols. The log loads before readAlerts because readAlerts checks wasSetAside and giveIds reads
// the log's alert ids.
void AlertBook::load() {
    mAlerts.clear();
    mUnread.clear();
    mSeen.clear();
    mWatches.clear();
    mLog.load();
    readAlerts();
    syncWatches();
    Q_EMIT changed();
}

// Clearing drops every handle taken through the previous hook, so each wanted symbol is asked for
// again through the new one.
void AlertBook::setKeepLive(KeepLive keepLive) {
    mKeepLive = std::move(keepLive);
    mWatches.clear();
    syncWatches();
}

// Every symbol of an alert that may still fire is kept live; the others are let go.
void AlertBook::syncWatches() {
    if (!mKeepLive) {
        return;
    }
    // One clock reading judges expiry for all alerts in this pass.
    const QDateTime time = now();
    std::set<QString> wanted;
    for (const PriceAlert &alert : mAlerts) {
        if (alert.mEnabled && !alert.expiredAt(time) && !lineGone(alert)) {
            wanted.insert(alert.mSymbol);
        }
    }
    // Erasing a watch drops its handle, which lets that symbol go.
    std::erase_if(mWatches, [&wanted](const auto &watch) { return !wanted.contains(watch.first); });
    // Rebuilt on each pass, so a symbol refused before is asked for again here.
    mOverLimit.clear();
    for (const QString &symbol : wanted) {
        if (mWatches.contains(symbol)) {
            continue;
        }
        if (auto handle = mKeepLive(symbol)) {
            mWatches[symbol] = *handle;
        } else {
            // Refused symbols are retried at the next sync, after any add, edit, removal or line
            // change.
            mOverLimit.insert(symbol);
        }
    }
}

void AlertBook::readAlerts() {
    const ListFile file = readListFile(ALERTS_FILE, ALERTS_KEY);
    for (const nlohmann::json &entry : file.mEntries) {
        QString error;
        if (auto alert = alertFromJson(entry, error)) {
            mAlerts.push_back(*alert);
        } else {
            spdlog::error("price alerts: an entry is not used ({}): {}", error,
                          printableHead(QString::fromStdString(entry.dump())));
            mUnread.push_back(entry);
        }
    }
    // One toast per load, whether the alerts file, the log file or both were set aside.
    if (file.mState == ListFileState::SetAside || mLog.wasSetAside()) {
        presenter()->showToast(text(u"msg", u"alerts_file_damaged"), DAMAGED_TOAST_MILLISECONDS);
    }
    giveIds();
}

// Hand-written alerts come without ids (or with one copied twice); the log needs one per alert.
void AlertBook::giveIds() {
    std::set<int> used;
    bool given = false;
    int next = nextId();
    for (PriceAlert &alert : mAlerts) {
        // Example: ids 0, 3, 3 with a log that names alert 5 give next 6; the first becomes 6, the
        // first 3 stays, the second becomes 7. next starts above every existing id, so a new id
        // never meets one used later in the list.
        if (alert.mId <= 0 || !used.insert(alert.mId).second) {
            alert.mId = next++;
            used.insert(alert.mId);
            given = true;
        }
    }
    // The file is rewritten only when an id changed, so a clean load writes nothing.
    if (given) {
        save();
    }
}

// An id no alert and no log entry has had: a new alert must not inherit a deleted one's firings.
int AlertBook::nextId() const {
    // Example: alerts 2 and 4 and a log entry for alert 9 give 10. With no alerts and an empty log
    // it is 1.
    int next = 1;
    for (const PriceAlert &alert : mAlerts) {
        next = std::max(next, alert.mId + 1);
    }
    for (const AlertFiring &firing : mLog.entries()) {
        next = std::max(next, firing.mAlertId + 1);
    }
    return next;
}

std::optional<PriceAlert> AlertBook::find(int id) const {
    const auto it = std::find_if(mAlerts.begin(), mAlerts.end(), [id](const PriceAlert &a) { return a.mId == id; });
    return it == mAlerts.end() ? std::nullopt : std::optional<PriceAlert>(*it);
}

int AlertBook::add(PriceAlert alert) {
    // Any id the caller set is replaced.
    alert.mId = nextId();
    if (!alert.mCreated.isValid()) {
        alert.mCreated = now();
    }
    mAlerts.push_back(alert);
    save();
    syncWatches();
    Q_EMIT changed();
    return alert.mId;
}

bool AlertBook::update(const PriceAlert &alert) {
    const auto it =
        std::find_if(mAlerts.begin(), mAlerts.end(), [&alert](const PriceAlert &a) { return a.mId == alert.mId; });
    if (it == mAlerts.end()) {
        return false;
    }
    *it = alert;
    save();
    syncWatches();
    Q_EMIT changed();
    return true;
}

std::optional<PriceAlert> AlertBook::remove(int id) {
    const auto it = std::find_if(mAlerts.begin(), mAlerts.end(), [id](const PriceAlert &a) { return a.mId == id; });
    if (it == mAlerts.end()) {
        return std::nullopt;
    }
    PriceAlert removed = *it;
    mAlerts.erase(it);
    save();
    syncWatches();
    Q_EMIT changed();
    return removed;
}

// The alert keeps its old id, so its old log entries still belong to it. Nothing happens when an
// alert already has that id.
void AlertBook::restore(const PriceAlert &alert) {
    if (find(alert.mId)) {
        return;
    }
    mAlerts.push_back(alert);
    // Sorting by id puts the alert back in its place among the others.
    std::sort(mAlerts.begin(), mAlerts.end(), [](const PriceAlert &a, const PriceAlert &b) { return a.mId < b.mId; });
    save();
    syncWatches();
    Q_EMIT changed();
}

void AlertBook::onLiveBars(const QString &symbol, std::span<const Bar> bars) {
    try {
        for (const Bar &bar : bars) {
            const auto seen = mSeen.find(symbol);
            // A symbol's first bar is compared with no bar at all, so it can only fire "above" or
            // "below".
            const auto move = moveSince(seen == mSeen.end() ? std::nullopt : std::optional<Bar>(seen->second), bar);
            // A bar older than the seen one is skipped and does not replace it.
            if (!move) {
                continue;
            }
            // The next bar, in this call or a later one, is measured from this one.
            mSeen[symbol] = bar;
            for (PriceAlert &alert : mAlerts) {
                if (alert.mSymbol == symbol && alert.mEnabled) {
                    judge(alert, bar, *move);
                }
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("price alerts {}: {}", symbol, error.what());
    }
}

void AlertBook::judge(PriceAlert &alert, const Bar &bar, const PriceMove &move) {
    const QDateTime time = now();
    const auto level = levelAt(alert, bar.mDateTime);
    // For a plain alert both levels are the same. With no look before (mFromTime 0) the current
    // level is used for both.
    const auto levelBefore = move.mFromTime > 0 ? levelAt(alert, move.mFromTime) : level;
    // A line alert without a level, because its line is gone or does not reach the bar, never
    // fires.
    if (!level || !levelBefore || alert.expiredAt(time) ||
        !conditionMet(alert.mCondition, *levelBefore, *level, move) ||
        !mayFireAgain(alert, mLog.lastFiredBar(alert.mId), bar.mDateTime)) {
        return;
    }
    const AlertFiring firing{alert.mId, alert.mSymbol, alert.mCondition, *level, move.mLast, bar.mDateTime,
                             alert.mTf, time,          alert.mNote};
    // The log first: it is what keeps a restart from firing this bar again.
    mLog.add(firing);
    spdlog::info("price alert {} fired: {} {} {} at {}", alert.mId, alert.mSymbol, conditionName(alert.mCondition),
                 *level, move.mLast);
    // A "once" alert switches itself off, which is saved at once; the sync can then let its symbol
    // go.
    if (alert.mMode == AlertMode::Once) {
        alert.mEnabled = false;
        save();
        syncWatches();
        Q_EMIT changed();
    }
    Q_EMIT fired(firing);
}

std::optional<double> AlertBook::levelAt(const PriceAlert &alert, int64_t dateTime) const {
    if (!alert.isLineAlert()) {
        return alert.mPrice;
    }
    // Without an installed hook a line alert has no level and cannot fire.
    return mLineLevel ? mLineLevel(alert, dateTime) : std::nullopt;
}

void AlertBook::linesChanged() {
    syncWatches();
    Q_EMIT changed();
}

bool AlertBook::lineGone(const PriceAlert &alert) const {
    // Without a line-exists hook no line counts as gone.
    return alert.isLineAlert() && mLineExists && !mLineExists(alert);
}

QDateTime AlertBook::now() const {
    return mClock ? mClock() : QDateTime::currentDateTime();
}

void AlertBook::save() const {
    try {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const PriceAlert &alert : mAlerts) {
            entries.push_back(alertToJson(alert));
        }
        // Unread entries go after the alerts, exactly as they were read; dump and parse turn each
        // into the ordered type.
        for (const nlohmann::json &unread : mUnread) {
            entries.push_back(nlohmann::ordered_json::parse(unread.dump()));
        }
        writeListFile(ALERTS_FILE, ALERTS_KEY, std::move(entries));
    } catch (const std::exception &error) {
        spdlog::error("price alerts: {}", error.what());
    }
}

AlertBook &alertBook() {
    // A function-local static, built on first use.
    static AlertBook book;
    return book;
}
