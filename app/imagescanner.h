#pragma once

// The QR scanner of a machine without a camera scanner: the user picks a picture of the code (a
// screenshot, a photo) and the code is read from it.

#include "platform/qrscanner.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// Reads the code from the picture file; Failed (with the reason) when the file is no picture or
// holds no readable code.
QrScan scanImageFile(const QString &path);

// Asks for a picture file over the window; empty when the user cancels.
QCoro::Task<QString> pickImageFile(QWidget *window);

// The scanner: picks a file with pick, then reads it.
QrScanner imageFileScanner(std::function<QCoro::Task<QString>()> pick);
