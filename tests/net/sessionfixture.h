#pragma once

// A signed-out client against the development server on loopback: an app folder, chart windows,
// a presenter that records what it shows, and short timings. Every test starts its own server, so
// the fault switches can differ.

#include "../core/fakewindows.h"
#include "../server/serverharness.h"
#include "core/appdata.h"
#include "net/presenter.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The account the development server has from the start.
inline constexpr const char *ACCOUNT_EMAIL = "demo@tessaro.dev";
inline constexpr const char *ACCOUNT_PASSWORD = "demo1234";
inline constexpr int ACCOUNT_ID = 1001;

// Toasts and dialogs, as shown; every dialog is answered at once with its first button.
class RecordingPresenter : public Presenter {
public:
    void showToast(QString text, int) override { mToasts << text; }

    QCoro::Task<int> showDialog(QString title, QString text, QStringList) override {
        mDialogs << title + QStringLiteral(": ") + text;
        co_return 0;
    }

    void openUrl(QUrl) override {}

    QStringList mToasts;
    QStringList mDialogs;
};

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server with the fault switches and points the client at it.
    void startServer(const QStringList &extra = {});

    [[nodiscard]] QString host() const;

    // A chart window on the symbol, holding the server's first minute of the sample day as its
    // history, so that its update asks for everything after it.
    FakeWindow &chartWith(const QString &name);

    // Waits (running the event loop) until the condition holds; its last value.
    static bool waitUntil(const std::function<bool()> &condition, int ms = WAIT_MS);

    // How often the server logged the text so far.
    int serverLogged(const QString &text);

    QTemporaryDir mDir;
    ServerProcess mServer;
    FakeRegistry mRegistry;
    std::shared_ptr<RecordingPresenter> mPresenter = std::make_shared<RecordingPresenter>();
};
