#include "app/startoptions.h"

#include <gtest/gtest.h>

namespace {

StartOptionsResult parse(std::initializer_list<const char *> arguments) {
    QStringList list{QStringLiteral("tessaro")};
    for (const char *argument : arguments) {
        list << QString::fromUtf8(argument);
    }
    return parseStartOptions(list);
}

TEST(StartOptions, AcceptsEveryOption) {
    const StartOptionsResult result = parse({"--server", "127.0.0.1:8080", "--data-dir", "/tmp/t", "--settings",
                                             "/tmp/t/s.ini", "--form-factor", "phone", "--lang", "vi"});
    ASSERT_TRUE(result.options.has_value()) << result.message.toStdString();
    EXPECT_EQ(result.options->server, QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(result.options->dataDir, QStringLiteral("/tmp/t"));
    EXPECT_EQ(result.options->settingsFile, QStringLiteral("/tmp/t/s.ini"));
    EXPECT_EQ(result.options->formFactor, FormFactor::Phone);
    EXPECT_EQ(result.options->language, QStringLiteral("vi"));

    const StartOptionsResult defaults = parse({});
    ASSERT_TRUE(defaults.options.has_value());
    EXPECT_EQ(defaults.options->formFactor, FormFactor::Desktop);
    EXPECT_TRUE(defaults.options->language.isEmpty());
}

TEST(StartOptions, BadInputPrintsUsageAndExitsWith2) {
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
        {"stray"},
    };
    for (const auto &arguments : bad) {
        const StartOptionsResult result = parse(arguments);
        EXPECT_FALSE(result.options.has_value()) << *arguments.begin();
        EXPECT_EQ(result.exitCode, 2) << *arguments.begin();
        EXPECT_TRUE(result.message.contains(QLatin1String("--data-dir"))) << "usage is printed";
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

TEST(StartOptions, ServerForms) {
    for (const char *good : {"127.0.0.1", "127.0.0.1:8080", "data.example.com", "relay-1.example.com:443"}) {
        EXPECT_TRUE(isValidServer(QString::fromLatin1(good))) << good;
    }
    for (const char *bad : {"", ":80", "a..b", "-a.com", "a.com:", "a.com:99999", "a/b", "a.com:80:80"}) {
        EXPECT_FALSE(isValidServer(QString::fromLatin1(bad))) << bad;
    }
}

} // namespace
