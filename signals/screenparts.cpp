/*
 * Builders for the small widgets the signal screens share. Each returns a new widget without a
 * parent (TappableFrame accepts an optional one), so the layout the caller puts it in becomes its
 * owner.
 */
#include "screenparts.h"

#include "chart/appstyle.h"
#include "chart/titlebar.h"
#include "net/presenter.h"

#include <QFont>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

TappableFrame::TappableFrame(std::function<void()> onTap, QWidget *parent)
    : QFrame(parent)
    , mLayout(new QHBoxLayout(this))
    , mOnTap(std::move(onTap)) {
    mLayout->setContentsMargins(12, 8, 12, 8);
    setCursor(Qt::PointingHandCursor);
}

void TappableFrame::mouseReleaseEvent(QMouseEvent *event) {
    // The action runs only on a left release that is still inside the frame, so a press dragged
    // off the row cancels the tap. An empty action does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && mOnTap) {
        mOnTap();
    }
}

QLabel *plainLabel(const QString &text) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *iconLabel(QChar glyph, Tone tone, int pixelSize) {
    auto *label = new QLabel(QString(glyph));
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    label->setFont(font);
    setTone(*label, tone);
    return label;
}

QWidget *titleBar(const QString &title, QWidget *screen) {
    auto *bar = new QFrame;
    bar->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(bar);
    auto *back = new QPushButton;
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    // The back button closes the screen that is passed in, not the bar, which has no parent until
    // it is laid out.
    QObject::connect(back, &QPushButton::clicked, screen, &QWidget::close);
    QLabel *label = plainLabel(title);
    shapeTitleBar(*bar, *label, *back);
    layout->addWidget(back);
    layout->addWidget(label, 1);
    return bar;
}

QLabel *linkLabel(const QString &text, const QString &url) {
    // Both the address and the text are escaped, so a quote in the URL cannot end the href and
    // markup in the text shows as written.
    auto *label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The label does not open links itself; each click goes to the presenter, which opens the
    // address.
    QObject::connect(label, &QLabel::linkActivated, [](const QString &link) { presenter()->openUrl(QUrl(link)); });
    return label;
}

QFrame *divider(bool strong) {
    auto *line = new QFrame;
    line->setFixedHeight(strong ? 2 : 1);
    // Only the height is set here; the object name lets the style sheet colour each kind of line.
    line->setObjectName(strong ? QStringLiteral("strongDivider") : QStringLiteral("lightDivider"));
    return line;
}
