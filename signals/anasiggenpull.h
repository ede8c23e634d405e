#pragma once

// The pull after each sign-in: the analytics and the signals the program missed while it was
// signed out, over HTTP.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

// Fetches the analytics, then the signals; completes with the number of failed requests (a refused
// token ends the pull with 1 and signs the program out).
QCoro::Task<int> pullAnaSiggen();

// The lines of a reply body that is one quoted text with "\n" escapes between the lines.
QStringList quotedBodyLines(const QByteArray &body);
