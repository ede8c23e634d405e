#pragma once

// What a page shows in place of a view that failed to build: a red card with the error.

#include <QFrame>
#include <QString>

#include <exception>
#include <functional>

struct ErrorDetails {
    QString summary; // what went wrong
    QString library; // where: the part of the program that failed
    QString context; // while doing what
    QString stack;   // the call path, when known
};

class CustomError : public QFrame {
    Q_OBJECT

public:
    explicit CustomError(const ErrorDetails &details, QWidget *parent = nullptr);

    // summary, line break, library + two spaces + context, line break, stack.
    static QString formatDetails(const ErrorDetails &details);
};

// Builds a view; when building throws, logs the error and returns a CustomError in its place, so
// the rest of the page keeps working.
QWidget *buildOrError(const QString &what, const std::function<QWidget *(QWidget *)> &build, QWidget *parent);
