// The about page's libraries are the ones the built program loads: the dynamic section of the
// program names each shared library it needs, and every one of those (the C and C++ run time
// aside) has its row, once, with a version and a licence; a row without a shared library is
// only headers.

#include "app/aboutpage.h"
#include "app/librarylist.h"

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

// The shown name of a shared library by its file name; empty for the system's run time.
QString shownName(const QString &soname) {
    // The first prefix that matches gives the shown name. Several files collapse to one name:
    // libssl.so.3 and libcrypto.so.3 both give "OpenSSL", and every libQt6 module gives "Qt".
    static const std::vector<std::pair<QString, QString>> prefixes{
        {QStringLiteral("libQt6"), QStringLiteral("Qt")},
        {QStringLiteral("libQCoro6"), QStringLiteral("QCoro")},
        {QStringLiteral("libcrypto."), QStringLiteral("OpenSSL")},
        {QStringLiteral("libssl."), QStringLiteral("OpenSSL")},
        {QStringLiteral("libz."), QStringLiteral("zlib")},
        {QStringLiteral("libspdlog."), QStringLiteral("spdlog")},
        {QStringLiteral("libfmt."), QStringLiteral("{fmt}")},
        {QStringLiteral("libqrencode."), QStringLiteral("libqrencode")},
        {QStringLiteral("libzbar."), QStringLiteral("zbar")},
    };
    for (const auto &[prefix, name] : prefixes) {
        if (soname.startsWith(prefix)) {
            return name;
        }
    }
    // A name that matches no prefix must be a C or C++ run-time library, which has no row. Any
    // other name fails the test but still returns empty.
    static const QRegularExpression runtime(QStringLiteral("^(libc|libm|libstdc\\+\\+|libgcc_s|ld-linux.*)\\.so"));
    EXPECT_TRUE(runtime.match(soname).hasMatch())
        << "the program loads " << soname.toStdString() << ", which neither the about page nor this test knows";
    return {};
}

// Collects the shown names of the DT_NEEDED entries that readelf -d prints for the built program.
// The set drops the repeats that the prefix mapping produces.
std::set<QString> loadedLibraries() {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(TESSARO_BINARY)});
    EXPECT_TRUE(readelf.waitForFinished(30000));
    // This matches readelf lines of the form "(NEEDED) Shared library: [libz.so.1]" and captures
    // the file name inside the brackets.
    static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    std::set<QString> names;
    for (auto match = needed.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())); match.hasNext();) {
        if (const QString name = shownName(match.next().captured(1)); !name.isEmpty()) {
            names.insert(name);
        }
    }
    return names;
}

TEST(AboutLibraries, TheListIsWhatTheProgramLoadsEachOnceWithVersionAndLicence) {
    const std::set<QString> loaded = loadedLibraries();
    // If readelf failed or printed nothing, the set is empty. This guard stops the test there,
    // before the checks below could pass on nothing.
    ASSERT_TRUE(loaded.contains(QStringLiteral("Qt"))) << "readelf read the program";
    std::set<QString> listed;
    for (const LinkedLibrary &library : linkedLibraries()) {
        // insert returns false as its second value when the name is already in the set, which
        // marks a duplicate row.
        EXPECT_TRUE(listed.insert(library.name).second) << library.name.toStdString() << " twice";
        EXPECT_FALSE(library.version.isEmpty()) << library.name.toStdString();
        EXPECT_FALSE(library.licence.isEmpty()) << library.name.toStdString();
        // A listed library must be loaded exactly when it is not marked headers-only; either
        // mismatch fails.
        EXPECT_NE(loaded.contains(library.name), library.headersOnly) << library.name.toStdString();
    }
    // This is the reverse direction: every loaded library needs a row.
    for (const QString &name : loaded) {
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is loaded but not listed";
    }
    EXPECT_TRUE(listed.contains(QStringLiteral("libqrencode")) && listed.contains(QStringLiteral("zbar")));
}

TEST(AboutLibraries, ThePageShowsEachLibraryOnceAndLinuxAmongThePlatforms) {
    QWidget host;
    host.resize(600, 900);
    auto *page = new AboutPage(&host);
    QStringList lines;
    for (const QLabel *label : page->findChildren<QLabel *>(QStringLiteral("library"))) {
        lines << label->text();
    }
    // There must be one "library" label per listed library, no more and no fewer.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(linkedLibraries().size()));
    for (const LinkedLibrary &library : linkedLibraries()) {
        // Each row reads as the name, a space, the version, an em dash and the licence, for
        // example "zlib 1.3 — Zlib".
        const QString line =
            library.name + QLatin1Char(' ') + library.version + QStringLiteral(" \u2014 ") + library.licence;
        EXPECT_EQ(lines.count(line), 1) << line.toStdString();
    }
    bool listsLinux = false;
    // This searches every label on the page, not only the library rows, for an "OS:" line that
    // names Linux.
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        listsLinux = listsLinux ||
                     (label->text().startsWith(QLatin1String("OS:")) && label->text().contains(QLatin1String("Linux")));
    }
    EXPECT_TRUE(listsLinux);
    page->close();
}

} // namespace
