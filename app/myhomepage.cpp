#include "myhomepage.h"

#include "core/translations.h"

#include <QLabel>
#include <QVBoxLayout>

MyHomePage::MyHomePage(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MyHomePage"));
    auto *greeting = new QLabel(::text(u"msg", u"home_welcome"), this);
    greeting->setAlignment(Qt::AlignCenter);
    greeting->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(greeting);
}
