#include "sidemenu.h"

#include "core/logging.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const QString PICTURE = QStringLiteral(":/assets/images/background.jpg");
constexpr QRgb PLAIN = 0xFF37474F; // blue-grey 800, where the picture is missing

} // namespace

QRect coverSource(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty()) {
        return {};
    }
    // Compare the aspects by cross-multiplying, so that equal ones keep the whole picture.
    const int64_t wide = static_cast<int64_t>(picture.width()) * area.height();
    const int64_t tall = static_cast<int64_t>(picture.height()) * area.width();
    if (wide > tall) {
        const int width = std::max(1, static_cast<int>(std::lround(static_cast<double>(tall) / area.height())));
        return {(picture.width() - width) / 2, 0, width, picture.height()};
    }
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(wide) / area.width())));
    return {0, (picture.height() - height) / 2, picture.width(), height};
}

const QImage &menuBackground() {
    static const QImage picture = [] {
        QImage image(PICTURE);
        if (image.isNull()) {
            spdlog::error("side menu: the picture {} could not be read", PICTURE);
        }
        return image;
    }();
    return picture;
}

SideMenu::SideMenu(QWidget *parent)
    : QListWidget(parent) {
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; color: white; }"));
}

const QPixmap &SideMenu::cover() {
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::lround(viewport()->width() * ratio)),
                       static_cast<int>(std::lround(viewport()->height() * ratio)));
    if (mCover.size() != pixels || mCover.devicePixelRatio() != ratio) {
        const QImage &picture = menuBackground();
        const QRect source = coverSource(picture.size(), pixels);
        if (source.isEmpty()) {
            mCover = QPixmap(pixels);
            mCover.fill(QColor::fromRgba(PLAIN));
        } else {
            mCover = QPixmap::fromImage(
                picture.copy(source).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        mCover.setDevicePixelRatio(ratio);
    }
    return mCover;
}

void SideMenu::paintEvent(QPaintEvent *event) {
    {
        QPainter painter(viewport());
        painter.drawPixmap(0, 0, cover());
    }
    QListWidget::paintEvent(event);
}

void SideMenu::scrollContentsBy(int dx, int dy) {
    QListWidget::scrollContentsBy(dx, dy);
    // The list moves its pixels along; the picture must not move with them.
    viewport()->update();
}
