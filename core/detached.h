#pragma once

// Starts work that nobody awaits. An exception escaping such a coroutine would otherwise vanish
// silently; here it is logged with the name of the work.

#include <QCoro/QCoroTask>
#include <QString>

void startDetached(QCoro::Task<> task, const QString &what);
