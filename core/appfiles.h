#pragma once

// Every file the app keeps in its folder, by name. The code that writes, reads or deletes one of
// them names it here, and the symbol file-name check (core/symbolfile.h) refuses each of these as a
// symbol name, together with every name the app makes from a symbol's name. A symbol's history
// files share the folder with these files, so a name missing here could be read as history, cut,
// set aside or replaced: a new file is added to this header first.

#include <QString>

#include <array>

// The app's own files. A file whose name begins with the part before the first '.' of one of these
// and a '.' counts as the same file's kin (its ".gz" copy, a rotated log, an older plain
// "gensigs.list", the temporary copy QSaveFile writes beside it) and is the app's too.
inline constexpr QLatin1String APP_CONF_FILE("appv2.conf.md5");      // the protected configuration
inline constexpr QLatin1String LEGACY_APP_CONF_FILE("appv2.conf");   // older plain copy, deleted at start
inline constexpr QLatin1String GEN_SIGS_FILE("gensigs.md5");         // generated signals, protected
inline constexpr QLatin1String ANALYTICS_FILE("analytics.md5");      // analytics lines, protected
inline constexpr QLatin1String ACCOUNT_FILE("account.md5");          // a phone's account, protected
inline constexpr QLatin1String ADJUSTMENT_FILE("adjustment");        // price adjustment records
inline constexpr QLatin1String SYMLIST_FILE("symlist");              // the symbol list
inline constexpr QLatin1String SYMLIST_GZ_FILE("symlist.gz");        // its download, kept compressed
inline constexpr QLatin1String SYMINFO_FILE("syminfo");              // the symbol info lines
inline constexpr QLatin1String SYMINFO_GZ_FILE("syminfo.gz");        // its download, kept compressed
inline constexpr QLatin1String MARKET_INFO_FILE("market_info");      // the stored market dashboard
inline constexpr QLatin1String LEGACY_SETTINGS_FILE("tessaro.json"); // settings of older versions
inline constexpr QLatin1String LOG_FILE("tessaro.log");              // rotated as tessaro.1.log, ...
inline constexpr QLatin1String QT_SETTINGS_FILE("QtProject.conf");   // the toolkit's own (a dialog's last folder)

inline constexpr std::array APP_FILES{APP_CONF_FILE, LEGACY_APP_CONF_FILE, GEN_SIGS_FILE,    ANALYTICS_FILE,
                                      ACCOUNT_FILE,  ADJUSTMENT_FILE,      SYMLIST_FILE,     SYMLIST_GZ_FILE,
                                      SYMINFO_FILE,  SYMINFO_GZ_FILE,      MARKET_INFO_FILE, LEGACY_SETTINGS_FILE,
                                      LOG_FILE,      QT_SETTINGS_FILE};

// More lines than this in GEN_SIGS_FILE and the file is deleted after reading (the lines are still
// used): the server sends them again, and the file does not grow for ever. Memory keeps no more.
inline constexpr qsizetype MAX_STORED_SIGNALS = 3000;

// What the app adds to a symbol's name for its other files. The one-minute history file is the
// bare name.
inline constexpr QLatin1String M15_SUFFIX(".m15");      // fifteen-minute history
inline constexpr QLatin1String ASIDE_SUFFIX(".bad");    // a damaged history file kept aside
inline constexpr QLatin1String JOURNAL_SUFFIX(".adj");  // the journal of a price adjustment
inline constexpr QLatin1String GZ_SUFFIX(".gz");        // a download as it arrives, compressed
inline constexpr QLatin1String DRAWINGS_SUFFIX(".drw"); // the drawings on the symbol's charts

inline constexpr std::array SYMBOL_SUFFIXES{M15_SUFFIX, ASIDE_SUFFIX, JOURNAL_SUFFIX, GZ_SUFFIX, DRAWINGS_SUFFIX};

// Names Windows gives to devices, with any extension ("CON.txt" is the console too), in any case.
inline constexpr std::array WINDOWS_DEVICE_NAMES{
    QLatin1String("CON"),    QLatin1String("PRN"),     QLatin1String("AUX"),  QLatin1String("NUL"),
    QLatin1String("CONIN$"), QLatin1String("CONOUT$"), QLatin1String("COM0"), QLatin1String("COM1"),
    QLatin1String("COM2"),   QLatin1String("COM3"),    QLatin1String("COM4"), QLatin1String("COM5"),
    QLatin1String("COM6"),   QLatin1String("COM7"),    QLatin1String("COM8"), QLatin1String("COM9"),
    QLatin1String("LPT0"),   QLatin1String("LPT1"),    QLatin1String("LPT2"), QLatin1String("LPT3"),
    QLatin1String("LPT4"),   QLatin1String("LPT5"),    QLatin1String("LPT6"), QLatin1String("LPT7"),
    QLatin1String("LPT8"),   QLatin1String("LPT9")};
