#pragma once

#include <QString>

class QWidget;

inline constexpr int TOAST_MILLISECONDS = 4000;

// Shows a snack bar with the text at the bottom of context's window for the given time; a newer
// toast replaces one still showing.
void showToast(QWidget *context, const QString &text, int milliseconds = TOAST_MILLISECONDS);
