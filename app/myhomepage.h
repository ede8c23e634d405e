#pragma once

// The home page. Until the window manager moves in, it holds one chart window (the master, on the
// default symbol) floating over the greeting, and is the list of chart windows that the session
// and the live frames walk.

#include "core/windowregistry.h"

#include <QPointer>
#include <QWidget>

class ChartWindow;
class QLabel;

class MyHomePage
    : public QWidget
    , public WindowRegistry {
    Q_OBJECT

public:
    explicit MyHomePage(QWidget *parent = nullptr);
    ~MyHomePage() override;

    MyHomePage(const MyHomePage &) = delete;
    MyHomePage &operator=(const MyHomePage &) = delete;

    [[nodiscard]] std::vector<SymbolWindow *> windows() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *mGreeting = nullptr;
    QPointer<ChartWindow> mChart;
};
