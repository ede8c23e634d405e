#pragma once

// The root view: the main window that holds the home page.

#include <QMainWindow>

#include <functional>

class MyApp : public QMainWindow {
    Q_OBJECT

public:
    using PageBuilder = std::function<QWidget *(QWidget *)>;

    // The home page by default; a page that fails to build shows the red error card instead.
    explicit MyApp(PageBuilder homePage = {}, QWidget *parent = nullptr);
};
