#include "delayedstore.h"

#include "core/appdata.h"
#include "core/logging.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

std::vector<DelayedStore *> &stores() {
    static std::vector<DelayedStore *> all;
    return all;
}

} // namespace

DelayedStore::DelayedStore(QString name, std::function<void()> write)
    : mName(std::move(name))
    , mWrite(std::move(write)) {
    stores().push_back(this);
}

DelayedStore::~DelayedStore() {
    std::erase(stores(), this);
    delete mTimer.data();
}

void DelayedStore::markChanged() {
    dropIfMoved();
    if (!mPending) {
        mFolder = appData.mAppDocDir;
    }
    mPending = true;
    startTimer();
}

// What is in memory belongs to the folder it came from; another folder's file is never
// overwritten with it.
void DelayedStore::dropIfMoved() {
    if (mPending && mFolder != appData.mAppDocDir) {
        spdlog::warn("{} not written: the app folder changed since its change", mName);
        mPending = false;
    }
}

// The timer belongs to the application object, so it goes with it rather than outliving the event
// loop in a static.
void DelayedStore::startTimer() {
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    if (mTimer.isNull()) {
        mTimer = new QTimer(application);
        mTimer->setSingleShot(true);
        mTimer->setInterval(STORE_DELAY);
        QObject::connect(mTimer, &QTimer::timeout, mTimer, [this] { flush(); });
    }
    if (!mTimer->isActive()) {
        mTimer->start();
    }
}

void DelayedStore::flush() {
    if (!mTimer.isNull()) {
        mTimer->stop();
    }
    dropIfMoved();
    if (!mPending) {
        return;
    }
    mPending = false;
    try {
        mWrite();
    } catch (const std::exception &error) {
        spdlog::error("{} not written: {}", mName, error.what());
    }
}

void flushDelayedStores() {
    for (DelayedStore *store : stores()) {
        store->flush();
    }
}
