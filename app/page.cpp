/*
 * Builds the frame every page shares: a title bar with a flat back button and the caption, shaped
 * by shapeTitleBar, over a body column at most 600 pixels wide with 16-pixel margins. The back
 * button starts goBack detached; goBack awaits mayLeave and closes the page only if it still
 * exists and leaving is allowed.
 */
#include "page.h"

#include "chart/titlebar.h"
#include "core/detached.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MARGIN = 16;
constexpr int CONTENT_WIDTH = 600;

} // namespace

Page::Page(const QString &title, QWidget *parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    auto *back = new QPushButton(bar);
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    auto *caption = new QLabel(title, bar);
    shapeTitleBar(*bar, *caption, *back);
    barLayout->addWidget(back);
    barLayout->addWidget(caption, 1);
    outer->addWidget(bar);

    // On a wide window the content keeps a readable width in the middle.
    auto *row = new QHBoxLayout;
    auto *content = new QWidget(this);
    content->setMaximumWidth(CONTENT_WIDTH);
    mBody = new QVBoxLayout(content);
    mBody->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    mBody->setSpacing(MARGIN / 2);
    row->addStretch(1);
    // The stretch of 600 against 1 on each side gives the content nearly all the width until its
    // maximum is reached; the two side stretches then take the rest equally.
    row->addWidget(content, CONTENT_WIDTH);
    row->addStretch(1);
    outer->addLayout(row, 1);

    connect(back, &QPushButton::clicked, this, [this] { startDetached(goBack(), QStringLiteral("page back")); });
}

QCoro::Task<> Page::goBack() {
    // The page can be deleted while mayLeave is awaited, so it is checked again afterwards.
    const QPointer<Page> self(this);
    const bool leave = co_await mayLeave();
    if (self && leave) {
        closePage();
    }
}

void Page::closePage() {
    // Repeated calls do nothing, so closed is emitted only once.
    if (mClosing) {
        return;
    }
    mClosing = true;
    hide();
    Q_EMIT closed();
    // Deletion waits for the event loop, so handlers still running for this page do not touch
    // freed memory.
    deleteLater();
}

QCoro::Task<bool> Page::mayLeave() {
    co_return true;
}
