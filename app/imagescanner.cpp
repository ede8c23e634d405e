/*
 * Reads a QR code from a picture file, for machines that scan without a camera. imageFileScanner
 * wraps a file-picking coroutine. An empty path becomes a Failed scan; any other path goes to
 * scanImageFile, which checks the size from the file header, decodes the picture and then looks
 * for the code.
 */
#include "imagescanner.h"

#include "core/logging.h"
#include "platform/qrcode.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QImageReader>
#include <QPointer>

#include <memory>

namespace {

// Larger pictures are refused before they are decoded: the file comes from outside.
constexpr int MAX_PICTURE_SIDE = 8000;

// The coroutine waits on an object of its own: a dialog deleted with its window sends nothing.
class PickEnded : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void ended();
};

} // namespace

QrScan scanImageFile(const QString &path) {
    QImageReader reader(path);
    // QImageReader::size reads the dimensions without decoding any pixels, so an oversized picture
    // is refused before its memory is taken. An invalid size also covers files that are not
    // pictures.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MAX_PICTURE_SIDE || size.height() > MAX_PICTURE_SIDE) {
        return QrScan{QrScan::Outcome::Failed, {}, QStringLiteral("not a picture of a usable size")};
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        return QrScan{QrScan::Outcome::Failed, {}, reader.errorString()};
    }
    const std::optional<QString> text = decodeQrCode(image);
    if (!text) {
        return QrScan{QrScan::Outcome::Failed, {}, QStringLiteral("no QR code in the picture")};
    }
    return QrScan{QrScan::Outcome::Read, *text, {}};
}

QCoro::Task<QString> pickImageFile(QWidget *window) {
    QPointer<QFileDialog> dialog = new QFileDialog(window, QStringLiteral("QR code"), QString(),
                                                   QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The path is shared with the lambda, so it outlives the dialog that fills it. It stays empty
    // when the dialog is cancelled.
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString &file) { *chosen = file; });
    // The wait ends on finished or on destroyed, so the coroutine resumes whether the dialog
    // closes normally or is deleted with its window.
    const auto ended = std::make_unique<PickEnded>();
    QObject::connect(dialog, &QDialog::finished, ended.get(), &PickEnded::ended);
    QObject::connect(dialog, &QObject::destroyed, ended.get(), &PickEnded::ended);
    dialog->open();
    co_await qCoro(ended.get(), &PickEnded::ended);
    co_return *chosen;
}

QrScanner imageFileScanner(std::function<QCoro::Task<QString>()> pick) {
    return [pick = std::move(pick)]() -> QCoro::Task<QrScan> {
        const QString path = co_await pick();
        if (path.isEmpty()) {
            co_return QrScan{QrScan::Outcome::Failed, {}, QStringLiteral("no picture chosen")};
        }
        co_return scanImageFile(path);
    };
}

#include "imagescanner.moc"
