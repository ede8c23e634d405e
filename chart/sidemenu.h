#pragma once

// The side menu of the master window, which takes the place of the chart body: a list of entries
// over the packaged background picture, which covers the whole body (scaled to fill, cropped,
// its aspect kept) and stays put while the list scrolls.

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

// One entry of the menu: a white icon and title, a grey forward arrow, and what a tap does. The
// action gets the closing of the menu, which most actions call first and some not at all.
struct SideMenuEntry {
    char32_t icon = 0;
    QString title;
    std::function<void(std::function<void()> closeMenu)> action;
};

// The application shell fills the menu; the entries depend on the form factor and the connection,
// so they are asked for each time the menu opens. Without a source the menu is empty.
using SideMenuSource = std::function<std::vector<SideMenuEntry>()>;
void installSideMenuSource(SideMenuSource source);
std::vector<SideMenuEntry> sideMenuEntries();

class SideMenu : public QListWidget {
    Q_OBJECT

public:
    explicit SideMenu(QWidget *parent);

    // Shows the entries; the list is rebuilt only when the titles change.
    void setEntries(std::vector<SideMenuEntry> entries);

    [[nodiscard]] const std::vector<SideMenuEntry> &entries() const { return mEntries; }

    // Runs the entry's action, as a tap on it does.
    void activate(int row);

    // Closes the menu (the chart body returns).
    std::function<void()> onClose;

protected:
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The picture cropped and scaled to the list's area at its pixel ratio; kept until that changes.
    const QPixmap &cover();

    QPixmap mCover;
    std::vector<SideMenuEntry> mEntries;
};

// The part of a picture of that size that fills an area of that size when scaled to it without
// distortion: its centre, at the area's aspect ratio. Empty when either size is empty.
QRect coverSource(QSize picture, QSize area);

// The packaged background picture; a null image (logged once) when it cannot be read.
const QImage &menuBackground();
