#pragma once

// The home page. For now it greets the user; the chart windows and the home timer move in here.

#include <QWidget>

class MyHomePage : public QWidget {
    Q_OBJECT

public:
    explicit MyHomePage(QWidget *parent = nullptr);
};
