#include "page.h"

#include "core/detached.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int TITLE_HEIGHT = 48;
constexpr int MARGIN = 16;

} // namespace

Page::Page(const QString &title, QWidget *parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(TITLE_HEIGHT);
    bar->setStyleSheet(QStringLiteral("#titleBar { background: #37474f; } QLabel, QPushButton { color: white; }"));
    auto *barLayout = new QHBoxLayout(bar);
    auto *back = new QPushButton(QStringLiteral("←"), bar);
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    auto *caption = new QLabel(title, bar);
    caption->setObjectName(QStringLiteral("title"));
    QFont font = caption->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    caption->setFont(font);
    barLayout->addWidget(back);
    barLayout->addWidget(caption, 1);
    outer->addWidget(bar);

    auto *content = new QWidget(this);
    mBody = new QVBoxLayout(content);
    mBody->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    mBody->setSpacing(MARGIN / 2);
    outer->addWidget(content, 1);

    connect(back, &QPushButton::clicked, this, [this] { startDetached(goBack(), QStringLiteral("page back")); });
}

QCoro::Task<> Page::goBack() {
    const QPointer<Page> self(this);
    const bool leave = co_await mayLeave();
    if (self && leave) {
        closePage();
    }
}

void Page::closePage() {
    if (mClosing) {
        return;
    }
    mClosing = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

QCoro::Task<bool> Page::mayLeave() {
    co_return true;
}
