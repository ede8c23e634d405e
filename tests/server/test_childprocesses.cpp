// A test process that dies without a word (killed, or aborted by a failed check) takes the
// processes it started with it: a development server left behind would run for good.

#include "platform/childprocess.h"
#include "serverharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// An ended process that nobody has reaped yet (an orphan's new parent may be slow) is a zombie.
bool hasEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    return nameEnd < 0 || text.mid(nameEnd + 2, 1) == "Z";
}

bool waitForEnd(qint64 pid) {
    QElapsedTimer timer;
    timer.start();
    while (!hasEnded(pid)) {
        if (timer.elapsed() > WAIT_MS) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

TEST(ChildProcesses, TheServerEndsWhenTheTestProcessThatStartedItIsKilled) {
    QProcess owner;
    endWithParent(owner);
    owner.start(QStringLiteral(SERVER_OWNER_BINARY));
    ASSERT_TRUE(owner.waitForStarted(WAIT_MS));
    QElapsedTimer timer;
    timer.start();
    while (!owner.canReadLine() && timer.elapsed() < WAIT_MS && owner.state() == QProcess::Running) {
        owner.waitForReadyRead(200);
    }
    const QList<QByteArray> fields = owner.readLine().trimmed().split(' ');
    ASSERT_EQ(fields.size(), 2) << owner.readAllStandardError().toStdString();
    const qint64 serverPid = fields[0].toLongLong();
    const auto port = static_cast<quint16>(fields[1].toUInt());
    ASSERT_GT(serverPid, 0);
    ASSERT_NE(post(port, QStringLiteral("/getappconf"), nlohmann::ordered_json::object()).mStatus, 0)
        << "the server runs";

    owner.kill();
    ASSERT_TRUE(owner.waitForFinished(WAIT_MS));
    const bool ended = waitForEnd(serverPid);
    if (!ended) {
        ::kill(static_cast<pid_t>(serverPid), SIGKILL);
    }
    EXPECT_TRUE(ended) << "the server outlived the process that started it";
}

} // namespace
