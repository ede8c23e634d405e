#pragma once

// Compares a painted image with its stored golden image, tests/chart/goldens/<name>.png, within a
// small per-pixel tolerance. On a mismatch the expected, actual and difference images are written
// to golden-failures/ in the test's working directory (beside its log) and named in the message.
//
// Regenerating is deliberate, never automatic: run the test with TESSARO_UPDATE_GOLDENS=1 and the
// painted images replace the stored ones; look at them before committing.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

inline QString goldenPath(const QString &name) {
    return QStringLiteral(TESSARO_SOURCE_DIR "/tests/chart/goldens/") + name + QStringLiteral(".png");
}

inline bool updatingGoldens() {
    return qEnvironmentVariable("TESSARO_UPDATE_GOLDENS") == QLatin1String("1");
}

// The largest difference of one channel between two pixels.
inline int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

inline QString writeFailure(const QString &name, const QString &kind, const QImage &image) {
    QDir().mkpath(QStringLiteral("golden-failures"));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("golden-failures/%1-%2.png").arg(name, kind));
    image.save(path);
    return path;
}

inline ::testing::AssertionResult matchesGolden(const QImage &painted, const QString &name, int tolerance = 8) {
    const QImage actual = painted.convertToFormat(QImage::Format_ARGB32);
    if (updatingGoldens()) {
        QImage stored = actual;
        stored.setDevicePixelRatio(1.0);
        if (!stored.save(goldenPath(name))) {
            return ::testing::AssertionFailure() << "cannot write " << goldenPath(name).toStdString();
        }
        return ::testing::AssertionSuccess() << "golden " << name.toStdString() << " regenerated";
    }
    const QImage expected = QImage(goldenPath(name)).convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull()) {
        return ::testing::AssertionFailure()
               << "no golden image " << goldenPath(name).toStdString() << " (TESSARO_UPDATE_GOLDENS=1 writes it)";
    }
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << name.toStdString() << ": painted " << actual.width() << "x" << actual.height() << ", golden "
               << expected.width() << "x" << expected.height() << "; actual in "
               << writeFailure(name, QStringLiteral("actual"), actual).toStdString();
    }
    QImage diff(actual.size(), QImage::Format_ARGB32);
    int differing = 0;
    int worst = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const int distance = channelDistance(actual.pixel(x, y), expected.pixel(x, y));
            worst = std::max(worst, distance);
            const bool off = distance > tolerance;
            differing += off ? 1 : 0;
            const int grey = 255 - (255 - qGray(expected.pixel(x, y))) / 4;
            diff.setPixel(x, y, off ? qRgb(255, 0, 0) : qRgb(grey, grey, grey));
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << name.toStdString() << ": " << differing << " pixels differ by more than "
                                         << tolerance << " (worst " << worst << ");\n  expected "
                                         << writeFailure(name, QStringLiteral("expected"), expected).toStdString()
                                         << "\n  actual   "
                                         << writeFailure(name, QStringLiteral("actual"), actual).toStdString()
                                         << "\n  diff     "
                                         << writeFailure(name, QStringLiteral("diff"), diff).toStdString();
}
