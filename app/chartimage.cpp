/*
 * Saves a chart window's body as a PNG. The export entry opens a non-blocking save dialog preset
 * to the pictures folder; choosing a file grabs the body widget's rendering, writes it through a
 * save file that replaces the target only on commit, and shows a toast with the outcome.
 */
#include "chartimage.h"

#include "app/toast.h"
#include "chart/chartbody.h"
#include "chart/chartwindow.h"
#include "core/logging.h"
#include "core/translations.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

bool writePng(const QImage &image, const QString &path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        spdlog::error("chart image {}: {}", path, file.errorString());
        return false;
    }
    spdlog::info("chart image saved to {}", path);
    return true;
}

QString suggestedPath(const ChartWindow &window) {
    // Without a pictures folder the home folder is used; the suggested name is
    // symbol_timeframe.png, so symbol "X" at "H1" gives X_H1.png.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(window.setting.sym + QLatin1Char('_') + window.setting.tf + QStringLiteral(".png"));
}

} // namespace

bool saveChartImage(ChartWindow &window, const QString &path) {
    try {
        return writePng(window.body()->grab().toImage(), path);
    } catch (const std::exception &error) {
        spdlog::error("chart image {}: {}", path, error.what());
        return false;
    }
}

void exportChartImage(QWidget &parent, ChartWindow &window) {
    auto *dialog =
        new QFileDialog(&parent, text(u"menu", u"export_image"), suggestedPath(window), QStringLiteral("PNG (*.png)"));
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    // Nothing else owns the dialog, so it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window can close while the dialog is open; the guarded pointer then turns the selection
    // into a no-op.
    const QPointer<ChartWindow> chart(&window);
    QObject::connect(dialog, &QFileDialog::fileSelected, &parent, [chart, host = &parent](const QString &path) {
        if (!chart) {
            return;
        }
        const bool saved = saveChartImage(*chart, path);
        showToast(host, saved ? text(u"msg", u"export_saved") + QDir::toNativeSeparators(path)
                              : text(u"msg", u"export_failed"));
    });
    dialog->open();
}
