#pragma once

// A page opened over the home page: a title bar with a back button and the title, and a body
// below it. Back asks the page whether it may be left; a page that closes itself (after a
// sign-in, say) closes the same way.

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

class Page : public QWidget {
    Q_OBJECT

public:
    explicit Page(const QString &title, QWidget *parent = nullptr);

    // Leaves the page when mayLeave() allows it.
    QCoro::Task<> goBack();

    // Leaves the page at once; it is deleted later.
    void closePage();

    [[nodiscard]] bool isClosing() const { return mClosing; }

Q_SIGNALS:
    void closed();

protected:
    // Whether back navigation may leave the page; every page may be left unless it says otherwise.
    virtual QCoro::Task<bool> mayLeave();

    // Where the page puts its content.
    [[nodiscard]] QVBoxLayout *body() const { return mBody; }

private:
    QVBoxLayout *mBody = nullptr;
    bool mClosing = false;
};
