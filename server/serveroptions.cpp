/*
 * Turns the server's argument list into ServerOptions or an error text. A Parser holds a
 * QCommandLineParser and all its options. parseServerOptions reads each numeric option through
 * readNumber, which uses the option's default when it is unset and checks the range through
 * boundedNumber. It then checks the start time with parseNow and requires a data folder or an
 * assets folder. Any failure returns at once with the error text and no options, so the caller
 * gets either a complete ServerOptions or none.
 */
#include "serveroptions.h"

#include <QCommandLineParser>
#include <QDateTime>

#include <limits>

namespace {

// Far above any benchmark's need; a loopback client still keeps up.
constexpr qint64 MAX_BURST = 100000;

// Options without a default, such as --burst and the numeric fault switches, read as 0 when they
// are not given.
struct Parser {
    QCommandLineParser mParser;
    QCommandLineOption mPort{"port", "listen on this port of 127.0.0.1 (0: a free one, printed first)", "N", "0"};
    QCommandLineOption mDataDir{"data-dir", "folder of the generated sample data (created when missing)", "DIR"};
    QCommandLineOption mSeed{"seed", "seed of the sample data", "S", "1"};
    QCommandLineOption mDemo{"demo", "let every desktop sign in without pairing"};
    QCommandLineOption mNow{"now", "start the market clock at this Vietnam time", "yyyymmddhhmm[ss]"};
    QCommandLineOption mDays{"days", "calendar days of history of the main symbols", "N", "366"};
    QCommandLineOption mLive{"live-interval-ms", "push live bars and depth this often", "MS", "1000"};
    QCommandLineOption mBurst{"burst", "send this many forming-bar lines a second to each live connection",
                              "LINES_PER_SECOND"};
    QCommandLineOption mAssets{"write-assets", "write symlist.gz, syminfo.gz and appv2.conf there and exit", "DIR"};
    QCommandLineOption mDrop{"drop-ws-after", "fault: close live connections after this many seconds", "SEC"};
    QCommandLineOption mRefuse{"refuse-token", "fault: refuse every token at the live handshake"};
    QCommandLineOption m429{"download-429", "fault: answer every download with 429"};
    QCommandLineOption mDelay{"delay-update", "fault: hold every /update reply this long", "MS"};
    QCommandLineOption mCorrupt{"corrupt-history", "fault: serve this symbol's history with a spike", "NAME"};
    QCommandLineOption mLogout{"logout-after", "fault: send logout this many seconds after opening", "SEC"};
    QCommandLineOption mIgnore{"ignore-updatev3", "fault: never answer updatev3"};

    Parser() {
        mParser.setApplicationDescription("Tessaro development data server (plain HTTP and WS on 127.0.0.1)");
        mParser.addHelpOption();
        mParser.addOptions({mPort, mDataDir, mSeed, mDemo, mNow, mDays, mLive, mBurst, mAssets, mDrop, mRefuse, m429,
                            mDelay, mCorrupt, mLogout, mIgnore});
    }
};

// A whole number within [low, high], or no value.
std::optional<qint64> boundedNumber(const QString &text, qint64 low, qint64 high) {
    // toLongLong reports failure on empty text or non-digits, so those cases end in nullopt just
    // like values out of range.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> parseNow(const QString &text) {
    // Seconds may be left out: 202403151030 becomes 20240315103000. Any length other than 12 or 14
    // is refused.
    const QString digits = text.size() == 12 ? text + QStringLiteral("00") : text;
    if (digits.size() != 14) {
        return std::nullopt;
    }
    // The range check alone lets through impossible dates such as month 13 or 30 February, so the
    // calendar check below with QDateTime is still needed.
    const auto value = boundedNumber(digits, 20070101000000, 29991231235959);
    if (!value) {
        return std::nullopt;
    }
    const QDateTime check = QDateTime::fromString(digits, QStringLiteral("yyyyMMddHHmmss"));
    return check.isValid() ? value : std::nullopt;
}

bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 low, qint64 high,
                qint64 &out, QString &error) {
    if (!parser.isSet(option)) {
        // An unset option takes its declared default, or "0" when it has none. A default outside
        // the range gives 0 rather than an error.
        out = boundedNumber(option.defaultValues().value(0, QStringLiteral("0")), low, high).value_or(0);
        return true;
    }
    const auto value = boundedNumber(parser.value(option), low, high);
    if (!value) {
        // The message names the option by its first name, e.g. "bad value for --port: 70000".
        error = QStringLiteral("bad value for --%1: %2").arg(option.names().constFirst(), parser.value(option));
        return false;
    }
    out = *value;
    return true;
}

} // namespace

ParsedOptions parseServerOptions(const QStringList &arguments) {
    Parser p;
    ParsedOptions result;
    // Taken before parsing so the caller can print usage after a parse error as well as for
    // --help.
    result.mHelpText = p.mParser.helpText();
    if (!p.mParser.parse(arguments)) {
        result.mError = p.mParser.errorText();
        return result;
    }
    // Returns with mOptions empty; the caller shows mHelpText instead of starting.
    if (p.mParser.isSet(QStringLiteral("help"))) {
        result.mHelp = true;
        return result;
    }
    ServerOptions o;
    qint64 port = 0, seed = 0, days = 0, live = 0, burst = 0, drop = 0, delay = 0, logout = 0;
    QString &error = result.mError;
    // The chain stops at the first bad option, whose message readNumber has already written into
    // result.mError through the reference. The low bound of --burst is 1 only when the option is
    // given, so an explicit --burst 0 is an error, while leaving it out gives 0, which is burst
    // mode off.
    if (!readNumber(p.mParser, p.mPort, 0, 65535, port, error) ||
        !readNumber(p.mParser, p.mSeed, 0, std::numeric_limits<qint64>::max(), seed, error) ||
        !readNumber(p.mParser, p.mDays, 1, 4000, days, error) ||
        !readNumber(p.mParser, p.mLive, 50, 600000, live, error) ||
        !readNumber(p.mParser, p.mBurst, p.mParser.isSet(p.mBurst) ? 1 : 0, MAX_BURST, burst, error) ||
        !readNumber(p.mParser, p.mDrop, 0, 86400, drop, error) ||
        !readNumber(p.mParser, p.mDelay, 0, 600000, delay, error) ||
        !readNumber(p.mParser, p.mLogout, 0, 86400, logout, error)) {
        return result;
    }
    // mNow stays empty unless --now is given. A given but invalid value is an error and is not
    // ignored.
    if (p.mParser.isSet(p.mNow)) {
        o.mNow = parseNow(p.mParser.value(p.mNow));
        if (!o.mNow) {
            error = QStringLiteral("bad value for --now: ") + p.mParser.value(p.mNow);
            return result;
        }
    }
    o.mWriteAssetsDir = p.mParser.value(p.mAssets);
    o.mDataDir = p.mParser.value(p.mDataDir);
    // --write-assets alone is enough, because that run writes its files and exits without using a
    // data folder.
    if (o.mDataDir.isEmpty() && o.mWriteAssetsDir.isEmpty()) {
        error = QStringLiteral("--data-dir is required");
        return result;
    }
    // The casts keep every value: each number was bounded above, e.g. the port to 65535 and days
    // to 4000, and the seed below by 0.
    o.mPort = static_cast<quint16>(port);
    o.mSeed = static_cast<quint64>(seed);
    o.mDays = static_cast<int>(days);
    o.mLiveIntervalMs = static_cast<int>(live);
    o.mBurstLinesPerSecond = static_cast<int>(burst);
    o.mDemo = p.mParser.isSet(p.mDemo);
    o.mFaults.mDropWsAfterSec = static_cast<int>(drop);
    o.mFaults.mDelayUpdateMs = static_cast<int>(delay);
    o.mFaults.mLogoutAfterSec = static_cast<int>(logout);
    o.mFaults.mRefuseToken = p.mParser.isSet(p.mRefuse);
    o.mFaults.mDownload429 = p.mParser.isSet(p.m429);
    o.mFaults.mIgnoreUpdate = p.mParser.isSet(p.mIgnore);
    o.mFaults.mCorruptSymbol = p.mParser.value(p.mCorrupt);
    // mOptions is set only here, so every earlier return leaves it empty.
    result.mOptions = o;
    return result;
}
