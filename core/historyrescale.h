#pragma once

// Scaling the stored prices of a symbol before an ex-date, in both of its history files, after a
// dividend or split. Each file is rewritten whole through QSaveFile, so a crash leaves the old or
// the new file, never a torn one. A journal "<name>.adj" in the app folder makes the scaling happen
// at most once per file, even when the program stops between the two files:
//
//   1. read the one-minute file; journal the ex-date, the factor and that file's close before the
//      ex-date; rewrite the file
//   2. the same for the ".m15" file (its close joins the journal)
//   3. delete the journal
//
// A journal left behind is resumed with its own factor: a file whose close before the ex-date still
// equals the journaled one was not rewritten yet; any other close means that it was. A file with no
// bar before the ex-date has nothing to scale and is never journaled.

#include <QString>

#include <optional>

struct RescaleJournal {
    int mYmd = 0;
    double mFactor = 1.0;
    std::optional<double> mM1Close; // the one-minute file's close before mYmd, once its turn came
    std::optional<double> mM15Close;
};

// Scales open, high, low and close of every bar dated before ymd by factor in the symbol's two
// history files; an unfinished journal is completed first. False (logged) when the one-minute file
// is missing, a file cannot be read whole, or a write fails; the journal then stays for the next try.
bool rescaleHistory(const QString &name, int ymd, double factor);

// The journal of the symbol's unfinished rescale: no value when there is none. False (logged) when
// the journal cannot be read or is malformed.
bool readRescaleJournal(const QString &name, std::optional<RescaleJournal> &journal);

bool writeRescaleJournal(const QString &name, const RescaleJournal &journal);
