// The Debian package as scripts/package built it (build-package/tessaro_*.deb, or the file named
// by TESSARO_DEB): the files it installs, a Depends line that the installed packages satisfy, the
// desktop entries and metainfo passing Debian's validators, manual pages that hold every option
// of --help, and a copyright file that names every library the programs link.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each external tool gets up to sixty seconds; a process that runs longer is treated the same as
// one that fails.
constexpr int WAIT_MS = 60000;

// Exit code and merged stdout/stderr text of one process; the default -1 marks a process that
// timed out, crashed or never started.
struct Outcome {
    int exitCode = -1;
    QString out;
};

// Runs the program to completion and returns its combined output, so a check that prints its
// complaints on either stream still shows them in the failure message.
Outcome run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout or a crash returns the default Outcome, so callers checking exitCode == 0 treat it
    // as a failure and get empty text.
    if (!process.waitForFinished(WAIT_MS) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// TESSARO_DEB overrides the search; otherwise the newest package in build-package/ is used, and an
// empty result makes every test skip.
QString packageFile() {
    const QString given = qEnvironmentVariable("TESSARO_DEB");
    if (!given.isEmpty()) {
        return given;
    }
    const QDir folder(QStringLiteral(TESSARO_SOURCE_DIR "/build-package"));
    // QDir::Time sorts newest first, so when several builds are present the most recently modified
    // one is used.
    const QStringList debs = folder.entryList({QStringLiteral("tessaro_*.deb")}, QDir::Files, QDir::Time);
    return debs.isEmpty() ? QString() : folder.filePath(debs.constFirst());
}

// Shared fixture: the package is found and unpacked once for the whole suite, and each test reads
// the files from that one unpacked tree.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        deb() = packageFile();
        if (!deb().isEmpty()) {
            root() = std::make_unique<QTemporaryDir>();
            // dpkg-deb -x unpacks the package's files under the temporary directory, so
            // /usr/bin/tessaro ends up at root()->path() + "/usr/bin/tessaro".
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb(), root()->path()});
        }
    }

    static void TearDownTestSuite() { root().reset(); }

    // Skipping here, before any test body, keeps installed() from dereferencing root(), which
    // stays null when no package was found.
    void SetUp() override {
        if (deb().isEmpty()) {
            GTEST_SKIP() << "no package in build-package/: run scripts/package to build one";
        }
    }

    // A function-local static gives suite-wide state without an out-of-class definition;
    // SetUpTestSuite fills it and every test reads it.
    static QString &deb() {
        static QString file;
        return file;
    }

    // Owns the unpacked tree; TearDownTestSuite resets it, which deletes the temporary directory
    // after the last test.
    static std::unique_ptr<QTemporaryDir> &root() {
        static std::unique_ptr<QTemporaryDir> dir;
        return dir;
    }

    // Maps an installed absolute path to its place in the unpacked tree; only valid while root()
    // is set.
    static QString installed(const QString &path) { return root()->path() + path; }

    // dpkg-deb -f prints the named control field; trimming drops the trailing newline so plain
    // string comparisons work.
    static QString field(const char *name) {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb(), QString::fromLatin1(name)}).out.trimmed();
    }

    // The manual page's text with roff's escaped hyphens written plainly.
    static QString manualPage(const QString &name) {
        return run(QStringLiteral("gzip"),
                   {QStringLiteral("-dc"), installed(QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(name))})
            .out.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    }
};

// The listing must put every entry under /usr/, hold each expected path, and the PNG icons must
// have the sizes their folder names claim.
TEST_F(Package, InstallsEveryFileItPromises) {
    const Outcome listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb()});
    ASSERT_EQ(listing.exitCode, 0) << listing.out.toStdString();
    QSet<QString> files;
    for (const QString &line : listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The last space-separated column is the tar path, e.g. "./usr/bin/tessaro"; mid(1) drops
        // the leading dot to give "/usr/bin/tessaro".
        const QString path = line.section(QLatin1Char(' '), -1).mid(1);
        EXPECT_TRUE(path.startsWith(QStringLiteral("/usr/"))) << path.toStdString();
        files << path;
    }
    for (const char *path : {
             "/usr/bin/tessaro",
             "/usr/bin/tessaro-devserver",
             "/usr/share/applications/app.tessaro.Tessaro.desktop",
             "/usr/share/applications/app.tessaro.TessaroDemo.desktop",
             "/usr/share/metainfo/app.tessaro.Tessaro.metainfo.xml",
             "/usr/share/icons/hicolor/scalable/apps/tessaro.svg",
             "/usr/share/icons/hicolor/48x48/apps/tessaro.png",
             "/usr/share/icons/hicolor/128x128/apps/tessaro.png",
             "/usr/share/icons/hicolor/256x256/apps/tessaro.png",
             "/usr/share/man/man1/tessaro.1.gz",
             "/usr/share/man/man1/tessaro-devserver.1.gz",
             "/usr/share/doc/tessaro/copyright",
             "/usr/share/doc/tessaro/changelog.gz",
         }) {
        EXPECT_TRUE(files.contains(QString::fromLatin1(path))) << path;
    }
    // QImage loads the unpacked PNG; a missing or unreadable file gives a null image whose size
    // fails the comparison.
    for (const int size : {48, 128, 256}) {
        const QImage icon(installed(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/tessaro.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    EXPECT_EQ(field("Package"), QStringLiteral("tessaro"));
    EXPECT_TRUE(field("Section") == QLatin1String("misc") || field("Section") == QLatin1String("net"));
    EXPECT_EQ(field("Priority"), QStringLiteral("optional"));
    EXPECT_TRUE(field("Maintainer").contains(QLatin1Char('@')));
    // A multi-line value means the Description has continuation lines after its first, synopsis
    // line.
    EXPECT_TRUE(field("Description").contains(QLatin1Char('\n'))) << "a synopsis and a long description";
}

// The versions under which an installed package answers to the name: its own, and those of the
// installed packages that provide it (an empty version for an unversioned Provides).
QStringList versionsAnsweringTo(const QString &name) {
    // Matches one Provides entry: "foo (= 2)" captures "foo" and "2", while a bare "foo" leaves
    // the second capture empty.
    static const QRegularExpression provided(QStringLiteral(R"(^\s*(\S+)\s*(?:\(\s*=\s*([^)\s]+)\s*\))?\s*$)"));
    QStringList versions;
    const Outcome all =
        run(QStringLiteral("dpkg-query"),
            {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}|${Package}|${Version}|${Provides}\n")});
    for (const QString &line : all.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        // Only lines whose status starts with "ii" (wanted and installed) count; lines that do not
        // split into four fields are skipped.
        if (fields.size() != 4 || !fields[0].startsWith(QStringLiteral("ii"))) {
            continue;
        }
        if (fields[1] == name) {
            versions << fields[2];
        }
        // A package can provide several names, comma-separated, so each entry is matched on its
        // own.
        for (const QString &entry : fields[3].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = provided.match(entry);
            if (match.hasMatch() && match.captured(1) == name) {
                versions << match.captured(2);
            }
        }
    }
    return versions;
}

// Asks dpkg whether version stands in the given relation to required; dpkg --compare-versions
// exits 0 when it does.
bool satisfies(const QString &version, const QString &relation, const QString &required) {
    // dpkg spells the relations as words, so each Depends operator is translated, e.g. ">=" to
    // "ge".
    static const QMap<QString, QString> operators{{QStringLiteral("<<"), QStringLiteral("lt")},
                                                  {QStringLiteral("<="), QStringLiteral("le")},
                                                  {QStringLiteral("="), QStringLiteral("eq")},
                                                  {QStringLiteral(">="), QStringLiteral("ge")},
                                                  {QStringLiteral(">>"), QStringLiteral("gt")}};
    // An unversioned dependency accepts any version, even the empty one of an unversioned
    // Provides.
    if (relation.isEmpty()) {
        return true;
    }
    // A versioned relation can't be met by an empty version, e.g. a bare Provides; "6.4.2" >=
    // "6.4" runs dpkg, which exits 0, so it is met.
    return !version.isEmpty() && run(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), version,
                                                              operators.value(relation), required})
                                         .exitCode == 0;
}

// Every group of the Depends line is met by an installed package, or one that provides the name,
// at a version it allows.
TEST_F(Package, DependsResolveToInstalledPackages) {
    const QString depends = field("Depends");
    ASSERT_TRUE(depends.contains(QStringLiteral("libqt6core6"))) << "computed from the linked libraries";
    // Captures name, relation and version: "libc6 (>= 2.34)" gives "libc6", ">=", "2.34"; an
    // optional ":any" qualifier is accepted and dropped.
    static const QRegularExpression item(
        QStringLiteral(R"(^\s*([a-z0-9][a-z0-9+.-]*)(?::any)?\s*(?:\(\s*(<<|<=|=|>=|>>)\s*([^)\s]+)\s*\))?\s*$)"));
    for (const QString &group : depends.split(QLatin1Char(','))) {
        bool met = false;
        for (const QString &alternative : group.split(QLatin1Char('|'))) {
            const QRegularExpressionMatch match = item.match(alternative);
            ASSERT_TRUE(match.hasMatch()) << alternative.toStdString();
            // A group is met when any alternative, at any version that answers to its name,
            // satisfies the relation; the || stops running dpkg once one has.
            for (const QString &version : versionsAnsweringTo(match.captured(1))) {
                met = met || satisfies(version, match.captured(2), match.captured(3));
            }
        }
        EXPECT_TRUE(met) << group.trimmed().toStdString();
    }
}

TEST_F(Package, DesktopEntriesAndMetainfoPassTheirValidators) {
    for (const char *entry : {"app.tessaro.Tessaro.desktop", "app.tessaro.TessaroDemo.desktop"}) {
        const Outcome check = run(QStringLiteral("desktop-file-validate"),
                                  {installed(QStringLiteral("/usr/share/applications/") + QString::fromLatin1(entry))});
        EXPECT_EQ(check.exitCode, 0) << entry << ": " << check.out.toStdString();
    }
    // --no-net keeps appstreamcli from fetching anything, so the check depends only on the
    // installed file.
    const Outcome metainfo = run(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                  installed(QStringLiteral("/usr/share/metainfo/app.tessaro.Tessaro.metainfo.xml"))});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out.toStdString();

    QFile demo(installed(QStringLiteral("/usr/share/applications/app.tessaro.TessaroDemo.desktop")));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray text = demo.readAll();
    // The leading and trailing newlines make each check match a whole line, not a prefix of a
    // longer value.
    EXPECT_TRUE(text.contains("\nName=Tessaro (demo data)\n"));
    EXPECT_TRUE(text.contains("\nExec=tessaro --demo\n"));
}

// The manual pages are written from --help, so every option the programs take is in them.
TEST_F(Package, ManualPagesHoldEveryOptionOfHelp) {
    // Captures each long option in the help text, e.g. "--demo"; short options are not checked.
    static const QRegularExpression option(QStringLiteral("(--[a-z][a-z0-9-]*)"));
    for (const QString &name : {QStringLiteral("tessaro"), QStringLiteral("tessaro-devserver")}) {
        const Outcome help = run(installed(QStringLiteral("/usr/bin/") + name), {QStringLiteral("--help")});
        ASSERT_EQ(help.exitCode, 0) << name.toStdString();
        const QString page = manualPage(name);
        int options = 0;
        // The counter rises in the loop's increment, so it holds the number of options found in
        // the help text.
        for (auto it = option.globalMatch(help.out); it.hasNext(); ++options) {
            const QString flag = it.next().captured(1);
            EXPECT_TRUE(page.contains(flag)) << name.toStdString() << " " << flag.toStdString();
        }
        // Requiring more than three options keeps the test from passing on a help text the pattern
        // no longer matches.
        EXPECT_GT(options, 3) << name.toStdString();
    }
    EXPECT_TRUE(manualPage(QStringLiteral("tessaro")).contains(QStringLiteral("--demo")));
}

// The copyright file names the Debian package of every library either program links.
TEST_F(Package, CopyrightNamesEveryLinkedLibrary) {
    QFile copyright(installed(QStringLiteral("/usr/share/doc/tessaro/copyright")));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(copyright.readAll());
    // readelf -d lists each needed shared library by soname; this captures the soname between the
    // brackets.
    static const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    // Each "soname => path" line of ldd gives the file the loader would pick, keyed by soname so
    // NEEDED entries can be looked up.
    static const QRegularExpression resolved(QStringLiteral(R"(^\s*(\S+) => (\S+))"),
                                             QRegularExpression::MultilineOption);
    for (const QString &name : {QStringLiteral("tessaro"), QStringLiteral("tessaro-devserver")}) {
        const QString binary = installed(QStringLiteral("/usr/bin/") + name);
        QMap<QString, QString> paths;
        for (auto it = resolved.globalMatch(run(QStringLiteral("ldd"), {binary}).out); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            paths.insert(match.captured(1), match.captured(2));
        }
        const QString dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), binary}).out;
        for (auto it = needed.globalMatch(dynamic); it.hasNext();) {
            const QString library = it.next().captured(1);
            if (library.startsWith(QStringLiteral("ld-linux"))) {
                continue; // the loader, part of libc6
            }
            // dpkg knows a merged /usr file under one of its two names: try the path and its target.
            Outcome owner;
            // canonicalFilePath resolves symlinks such as a /lib that points into /usr/lib; for a
            // missing file it returns an empty path, whose query fails.
            for (const QString &path : {paths.value(library), QFileInfo(paths.value(library)).canonicalFilePath()}) {
                owner = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), path});
                if (owner.exitCode == 0) {
                    break;
                }
            }
            // dpkg -S answers "package:arch: path" or "package: path"; the text before the first
            // colon is the package name, e.g. "libc6" from "libc6:amd64: ...".
            const QString package = owner.out.section(QLatin1Char(':'), 0, 0).trimmed();
            ASSERT_EQ(owner.exitCode, 0) << library.toStdString() << " " << owner.out.toStdString();
            EXPECT_TRUE(text.contains(package))
                << name.toStdString() << " links " << library.toStdString() << " of " << package.toStdString();
        }
    }
}

} // namespace
