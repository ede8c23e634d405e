/*
 * Builds the side menu as a list of rows drawn over a fixed background picture. Entries come from
 * one installed source function; setEntries turns each into a row of icon, title and forward
 * glyph, and rebuilds the rows only when the titles change. A click maps to a row index and goes
 * through activate, which runs the entry's action with a close callback guarded against the menu's
 * deletion. The picture is loaded once, cropped by coverSource to the viewport's aspect and
 * scaled, then cached in mCover until the viewport's pixel size or ratio changes; paintEvent draws
 * it before the list, and scrollContentsBy repaints the whole viewport so it does not scroll.
 */
#include "sidemenu.h"

#include "analysis/chartpalette.h"
#include "chart/uipalette.h"
#include "core/logging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const QString PICTURE = QStringLiteral(":/assets/images/background.jpg");
constexpr int ICON_PX = 24;
constexpr int TITLE_PX = 16;
constexpr int ENTRY_PX = 48;
constexpr char32_t FORWARD_GLYPH = 0xE5CC; // chevron right

// A function-local static, built on first use; installSideMenuSource overwrites it and
// sideMenuEntries calls it, so every caller shares the one source.
SideMenuSource &source() {
    static SideMenuSource installed;
    return installed;
}

// The glyph is a single UCS-4 code point made into a one-character string in the icon font.
// QColor::name() gives #rrggbb, so the palette colour's alpha is not used.
QLabel *glyphLabel(char32_t glyph, QRgb colour, QWidget *parent) {
    auto *label = new QLabel(QString::fromUcs4(&glyph, 1), parent);
    label->setFont(chartPalette().iconFont(ICON_PX));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    return label;
}

// The title has stretch factor 1, so it takes the free width and pushes the forward glyph to the
// right edge. The row has no parent here; setItemWidget hands it to the list.
QWidget *entryRow(const SideMenuEntry &entry) {
    auto *row = new QWidget;
    // Transparent so the background picture painted under the viewport shows through the row.
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 12, 0);
    line->setSpacing(24);
    line->addWidget(glyphLabel(entry.icon, uiPalette().mMenuText, row));
    auto *title = new QLabel(entry.title, row);
    QFont font = title->font();
    font.setPixelSize(TITLE_PX);
    title->setFont(font);
    title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(uiPalette().mMenuText).name()));
    line->addWidget(title, 1);
    line->addWidget(glyphLabel(FORWARD_GLYPH, uiPalette().mMenuChevron, row));
    return row;
}

} // namespace

void installSideMenuSource(SideMenuSource replacement) {
    source() = std::move(replacement);
}

// Empty without a source. An exception thrown by the source is logged and also gives an empty
// list, so the menu opens empty instead of the exception leaving this function.
std::vector<SideMenuEntry> sideMenuEntries() {
    if (!source()) {
        return {};
    }
    try {
        return source()();
    } catch (const std::exception &error) {
        spdlog::error("side menu: {}", error.what());
        return {};
    }
}

// Example: a 1000x500 picture for a 300x300 area gives wide 300000 and tall 150000, so the picture
// is wider; width = 150000 / 300 = 500 and the result is (250, 0, 500, 500). A 400x800 picture for
// the same area gives (0, 200, 400, 400). The 64-bit products keep large sizes from overflowing
// int.
QRect coverSource(QSize picture, QSize area) {
    if (picture.isEmpty() || area.isEmpty()) {
        return {};
    }
    // Compare the aspects by cross-multiplying, so that equal ones keep the whole picture.
    const int64_t wide = static_cast<int64_t>(picture.width()) * area.height();
    const int64_t tall = static_cast<int64_t>(picture.height()) * area.width();
    if (wide > tall) {
        // std::max keeps at least one column when the area is far narrower than the picture, so
        // the crop is never empty.
        const int width = std::max(1, static_cast<int>(std::lround(static_cast<double>(tall) / area.height())));
        return {(picture.width() - width) / 2, 0, width, picture.height()};
    }
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(wide) / area.width())));
    return {0, (picture.height() - height) / 2, picture.width(), height};
}

// The lambda runs only on the first call, so a failed read is logged once and every later call
// returns the same null image.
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
    // The list itself is transparent; the picture is painted by paintEvent, not by the style
    // sheet.
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; color: %1; }")
                      .arg(QColor::fromRgba(uiPalette().mMenuText).name()));
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { activate(row(item)); });
}

void SideMenu::setEntries(std::vector<SideMenuEntry> entries) {
    // The four-iterator std::equal also gives false when the lengths differ. Only titles are
    // compared: with the same titles the old row widgets stay, but mEntries still takes the new
    // entries, so activate uses the new actions.
    const bool same = std::equal(entries.begin(), entries.end(), mEntries.begin(), mEntries.end(),
                                 [](const SideMenuEntry &a, const SideMenuEntry &b) { return a.title == b.title; });
    mEntries = std::move(entries);
    if (same) {
        return;
    }
    clear();
    for (const SideMenuEntry &entry : mEntries) {
        auto *item = new QListWidgetItem(this);
        item->setSizeHint(QSize(0, ENTRY_PX));
        setItemWidget(item, entryRow(entry));
    }
}

void SideMenu::activate(int row) {
    // Rejects -1, which row() gives for an item not in the list, and any index past the entries.
    if (row < 0 || static_cast<size_t>(row) >= mEntries.size()) {
        return;
    }
    // Copied: the action may change the menu, and with it the list of entries.
    const auto action = mEntries.at(static_cast<size_t>(row)).action;
    if (!action) {
        return;
    }
    // The QPointer turns null when the menu is deleted, so an action that calls close after the
    // menu is gone does nothing.
    auto close = [menu = QPointer<SideMenu>(this)] {
        if (menu && menu->onClose) {
            menu->onClose();
        }
    };
    action(close);
}

const QPixmap &SideMenu::cover() {
    // The cache is in device pixels: a 200x400 viewport at ratio 2 needs an 800-pixel-high pixmap,
    // and setting the ratio on it makes it draw at 200x400 logical pixels.
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::lround(viewport()->width() * ratio)),
                       static_cast<int>(std::lround(viewport()->height() * ratio)));
    if (mCover.size() != pixels || mCover.devicePixelRatio() != ratio) {
        const QImage &picture = menuBackground();
        const QRect source = coverSource(picture.size(), pixels);
        // An empty crop comes from a null picture or an empty viewport; the pixmap is then filled
        // with the plain menu ground colour.
        if (source.isEmpty()) {
            mCover = QPixmap(pixels);
            mCover.fill(QColor::fromRgba(uiPalette().mMenuGround));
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
