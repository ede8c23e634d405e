/*
 * Checks how the command line becomes start options. parseStartOptions takes the arguments after a
 * program name and returns a StartOptionsResult: either options, or none together with an exit
 * code and a message. Rejected input gives exit code 2 and a message holding the usage, while
 * --help and --version give 0 and a message. The chart export command, demo mode and the server
 * checks isValidServer and normalizedServer are tested separately.
 */
#include "app/buildinfo.h"
#include "app/serverchoice.h"
#include "app/startoptions.h"

#include <gtest/gtest.h>

namespace {

// The program name is put first, so the list has the same shape as a real command line with its
// first argument the program itself.
StartOptionsResult parse(std::initializer_list<const char *> arguments) {
    QStringList list{QStringLiteral("tessaro")};
    for (const char *argument : arguments) {
        list << QString::fromUtf8(argument);
    }
    return parseStartOptions(list);
}

TEST(StartOptions, AcceptsEveryOption) {
    // Every general option is given at once, and each value must land in its own field unchanged,
    // the form factor and port converted to their types.
    const StartOptionsResult result =
        parse({"--server", "127.0.0.1:8080", "--data-dir", "/tmp/t", "--settings", "/tmp/t/s.ini", "--form-factor",
               "phone", "--lang", "vi", "--instance-port", "50123"});
    ASSERT_TRUE(result.options.has_value()) << result.message.toStdString();
    EXPECT_EQ(result.options->server, QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(result.options->dataDir, QStringLiteral("/tmp/t"));
    EXPECT_EQ(result.options->settingsFile, QStringLiteral("/tmp/t/s.ini"));
    EXPECT_EQ(result.options->formFactor, FormFactor::Phone);
    EXPECT_EQ(result.options->language, QStringLiteral("vi"));
    EXPECT_EQ(result.options->instancePort, 50123);

    // With no arguments, the defaults are a desktop form factor, no language and the guard's port.
    const StartOptionsResult defaults = parse({});
    ASSERT_TRUE(defaults.options.has_value());
    EXPECT_EQ(defaults.options->formFactor, FormFactor::Desktop);
    EXPECT_TRUE(defaults.options->language.isEmpty());
    EXPECT_EQ(defaults.options->instancePort, 56789) << "the guard's port unless told otherwise";
}

TEST(StartOptions, BadInputPrintsUsageAndExitsWith2) {
    // Each list fails alone: an unknown flag, an unsupported language or form factor, a malformed
    // server or port, a flag with a missing or empty value, a port out of range or not a number,
    // and a bare word.
    const std::initializer_list<const char *> bad[] = {
        {"--bogus"},
        {"--lang", "fr"},
        {"--form-factor", "tablet"},
        {"--server", "bad host!"},
        {"--server", "example.com:0"},
        {"--server", "example.com:70000"},
        {"--server", "http://example.com"},
        {"--data-dir"},
        {"--data-dir", ""},
        {"--instance-port", "0"},
        {"--instance-port", "65536"},
        {"--instance-port", "-1"},
        {"--instance-port", "80a"},
        {"--instance-port", ""},
        {"stray"},
    };
    for (const auto &arguments : bad) {
        const StartOptionsResult result = parse(arguments);
        EXPECT_FALSE(result.options.has_value()) << *arguments.begin();
        EXPECT_EQ(result.exitCode, 2) << *arguments.begin();
        // Every rejection carries the usage text, recognised by its --data-dir entry.
        EXPECT_TRUE(result.message.contains(QLatin1String("--data-dir"))) << "usage is printed";
    }
}

TEST(StartOptions, TheExportCommand) {
    // The indicator list is split on commas with the space after the comma trimmed, --patterns all
    // sets allPatterns, and the crosshair "12.5,40" becomes the point (12.5, 40).
    const StartOptionsResult full =
        parse({"--export-chart", "FPT", "--tf", "D1", "--out", "c.png", "--size", "800x600", "--indicators",
               "Moving Average, MACD", "--patterns", "all", "--crosshair", "12.5,40", "--data-dir", "/tmp/t"});
    ASSERT_TRUE(full.options.has_value()) << full.message.toStdString();
    ASSERT_TRUE(full.options->exportChart.has_value());
    const ChartExport &request = *full.options->exportChart;
    EXPECT_EQ(request.symbol, QStringLiteral("FPT"));
    EXPECT_EQ(request.tf, QStringLiteral("D1"));
    EXPECT_EQ(request.out, QStringLiteral("c.png"));
    EXPECT_EQ(request.size, QStringLiteral("800x600"));
    EXPECT_EQ(request.indicators, (QStringList{QStringLiteral("Moving Average"), QStringLiteral("MACD")}));
    EXPECT_TRUE(request.allPatterns);
    EXPECT_EQ(request.crosshair, QPointF(12.5, 40.0));
    EXPECT_EQ(full.options->dataDir, QStringLiteral("/tmp/t"));

    // Without --size, --patterns or --crosshair the export gets a 1200x700 size, no patterns and
    // no crosshair.
    const StartOptionsResult plain = parse({"--export-chart", "FPT", "--tf", "m7", "--out", "c.png"});
    ASSERT_TRUE(plain.options && plain.options->exportChart) << "the timeframe is checked when the export runs";
    EXPECT_EQ(plain.options->exportChart->size, QStringLiteral("1200x700"));
    EXPECT_FALSE(plain.options->exportChart->allPatterns);
    EXPECT_FALSE(plain.options->exportChart->crosshair.has_value());
    EXPECT_FALSE(parse({}).options->exportChart.has_value());

    // Rejected exports: a missing --out or --tf, a blank symbol, --tf or --out without
    // --export-chart, --patterns other than all, a crosshair with the wrong separator or
    // non-numbers, and an empty name in the indicator list.
    const std::initializer_list<const char *> bad[] = {
        {"--export-chart", "FPT", "--tf", "D1"},
        {"--export-chart", "FPT", "--out", "c.png"},
        {"--export-chart", " ", "--tf", "D1", "--out", "c.png"},
        {"--tf", "D1"},
        {"--out", "c.png", "--lang", "en"},
        {"--export-chart", "FPT", "--tf", "D1", "--out", "c.png", "--patterns", "none"},
        {"--export-chart", "FPT", "--tf", "D1", "--out", "c.png", "--crosshair", "1;2"},
        {"--export-chart", "FPT", "--tf", "D1", "--out", "c.png", "--crosshair", "a,b"},
        {"--export-chart", "FPT", "--tf", "D1", "--out", "c.png", "--indicators", "MACD,,RSI"},
    };
    for (const auto &arguments : bad) {
        const StartOptionsResult result = parse(arguments);
        std::string line;
        // The whole argument list is joined into one line so a failure names the case that broke.
        for (const char *argument : arguments) {
            line += std::string(argument) + " ";
        }
        EXPECT_FALSE(result.options.has_value()) << line;
        EXPECT_EQ(result.exitCode, 2);
    }
}

TEST(StartOptions, HelpAndVersionExitWith0) {
    for (const char *flag : {"--help", "--version"}) {
        const StartOptionsResult result = parse({flag});
        EXPECT_FALSE(result.options.has_value());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_FALSE(result.message.isEmpty());
    }
}

TEST(StartOptions, TheDemoStartsItsOwnServer) {
    const StartOptionsResult plain = parse({"--demo"});
    ASSERT_TRUE(plain.options.has_value()) << plain.message.toStdString();
    EXPECT_TRUE(plain.options->demo);
    EXPECT_TRUE(plain.options->demoClock.isEmpty());
    EXPECT_FALSE(parse({}).options->demo);
    // Accepted clocks are "real" and digit strings of 12 or 14 digits; the 10-digit one below is
    // rejected.
    for (const char *clock : {"real", "202401051000", "20240105100050"}) {
        const StartOptionsResult result = parse({"--demo", "--demo-clock", clock});
        ASSERT_TRUE(result.options.has_value()) << clock;
        EXPECT_EQ(result.options->demoClock, QString::fromLatin1(clock));
    }
    // --demo cannot be combined with --server, --demo-clock needs --demo, and a clock that is not
    // one of the accepted forms is refused.
    const std::initializer_list<const char *> bad[] = {
        {"--demo", "--server", "127.0.0.1:8080"},
        {"--demo-clock", "real"},
        {"--demo", "--demo-clock", "tomorrow"},
        {"--demo", "--demo-clock", "2024010510"},
    };
    for (const auto &arguments : bad) {
        const StartOptionsResult result = parse(arguments);
        EXPECT_FALSE(result.options.has_value()) << arguments.size();
        EXPECT_EQ(result.exitCode, 2);
    }
}

TEST(StartOptions, VersionNamesTheCommitBuilt) {
    const StartOptionsResult result = parse({"--version"});
    // The version line must match this exact form, built from buildVersion and buildCommit.
    EXPECT_EQ(result.message, QStringLiteral("tessaro %1 (commit %2)")
                                  .arg(QString::fromLatin1(buildVersion()), QString::fromLatin1(buildCommit())));
    EXPECT_FALSE(QByteArray(buildCommit()).isEmpty());
    EXPECT_TRUE(parse({"--help"}).message.startsWith(QStringLiteral("Usage: tessaro ")));
}

TEST(StartOptions, ServerForms) {
    for (const char *good : {"127.0.0.1", "127.0.0.1:8080", "data.example.com", "relay-1.example.com:443"}) {
        EXPECT_TRUE(isValidServer(QString::fromLatin1(good))) << good;
    }
    // Rejected forms include an empty string, a port without a host, an empty label, a label
    // starting with a hyphen, an empty or oversized port, a slash and a second port.
    for (const char *bad : {"", ":80", "a..b", "-a.com", "a.com:", "a.com:99999", "a/b", "a.com:80:80"}) {
        EXPECT_FALSE(isValidServer(QString::fromLatin1(bad))) << bad;
    }
}

// Only a canonical host[:port] ever reaches a URL.
TEST(StartOptions, ServersAreWrittenOneWay) {
    // normalizedServer lowercases the host and drops leading zeros from the port; it refuses
    // dotted numbers that are not four octets from 0 to 255 without leading zeros, ports outside 1
    // to 65535 or with a sign, bracketed addresses, spaces and control characters, user, query and
    // fragment parts, and labels ending in a hyphen, while a label starting with "xn--" is
    // accepted unchanged.
    const std::vector<std::pair<const char *, std::optional<QString>>> cases{
        {"Example.ORG", QStringLiteral("example.org")},
        {"example.org:0443", QStringLiteral("example.org:443")},
        {"10.0.0.1:65535", QStringLiteral("10.0.0.1:65535")},
        {"a-1.b2.example", QStringLiteral("a-1.b2.example")},
        {"1.2.3", std::nullopt},
        {"010.0.0.1", std::nullopt},
        {"256.0.0.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:+80", std::nullopt},
        {"[::1]:80", std::nullopt},
        {"host name", std::nullopt},
        {"host\n", std::nullopt},
        {"user@host", std::nullopt},
        {"host?x=1", std::nullopt},
        {"host#x", std::nullopt},
        {"a-.example", std::nullopt},
        {"xn--bcher-kva.example", QStringLiteral("xn--bcher-kva.example")},
    };
    for (const auto &[typed, expected] : cases) {
        EXPECT_EQ(normalizedServer(QString::fromUtf8(typed)), expected) << typed;
    }
    // A 63-character label is accepted and a 64-character one refused.
    EXPECT_TRUE(normalizedServer(QString(63, QLatin1Char('a')) + QStringLiteral(".example")).has_value());
    EXPECT_FALSE(normalizedServer(QString(64, QLatin1Char('a')) + QStringLiteral(".example")).has_value());
    // Sixty-four labels of three letters joined by dots make 64 × 3 + 63 = 255 characters.
    QStringList labels(64, QStringLiteral("abc"));
    EXPECT_FALSE(normalizedServer(labels.join(QLatin1Char('.'))).has_value()) << "longer than 253";
}

} // namespace
