#pragma once

// The side menu of the master window, which takes the place of the chart body: a list of entries
// over the packaged background picture, which covers the whole body (scaled to fill, cropped,
// its aspect kept) and stays put while the list scrolls.

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QRect>
#include <QSize>

class SideMenu : public QListWidget {
    Q_OBJECT

public:
    explicit SideMenu(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The picture cropped and scaled to the list's area at its pixel ratio; kept until that changes.
    const QPixmap &cover();

    QPixmap mCover;
};

// The part of a picture of that size that fills an area of that size when scaled to it without
// distortion: its centre, at the area's aspect ratio. Empty when either size is empty.
QRect coverSource(QSize picture, QSize area);

// The packaged background picture; a null image (logged once) when it cannot be read.
const QImage &menuBackground();
