#include "pushmessages.h"

#include "chart/chartwindow.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/timeframe.h"
#include "net/sessionhooks.h"
#include "pushbanner.h"
#include "topics.h"

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

constexpr int LISTENER_EVERY = 4;
constexpr auto HOME_POLL = std::chrono::milliseconds(200);
// A message waits for the home page's windows this long at most (five minutes of polls).
constexpr int HOME_POLLS = 1500;
constexpr qsizetype SHOWN_DATA = 300;
// A pushed text is laid out in the banner: a longer one is cut before the layout, which for
// megabytes of text would hold the program for seconds.
constexpr qsizetype MAX_PUSH_TEXT = 1000;

QString capped(const QString &text) {
    if (text.size() <= MAX_PUSH_TEXT) {
        return text;
    }
    qsizetype cut = MAX_PUSH_TEXT;
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut; // never half of a character
    }
    return text.left(cut) + QChar(0x2026);
}

// The home page is ready once the window manager holds a window.
bool homeReady() {
    return !appData.symbols().empty();
}

// The pair of texts under one key of the data, when that key holds a map with a title.
PushText textsOf(const QVariant &value) {
    const QVariantMap map = value.toMap();
    return {map.value(QStringLiteral("title")).toString(), map.value(QStringLiteral("body")).toString()};
}

QString shownData(const PushData &data) {
    QStringList pairs;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        pairs << it.key() + u'=' + it.value().toString();
    }
    return printable(pairs.join(u", ").left(SHOWN_DATA));
}

void storeToken(const QString &token) {
    appData.mFirebaseToken = token;
    SessionHooks &hooks = sessionHooks();
    if (!hooks.readPreference || !hooks.storePreference) {
        spdlog::info("messaging token not stored: no preference store is installed");
        return;
    }
    const QString key = QStringLiteral("firebase_token");
    const std::optional<QString> stored = hooks.readPreference(key);
    if (stored && *stored != token) {
        hooks.storePreference(key, token);
        spdlog::error("how it's possible ??? len {} vs {}", token.size(), stored->size());
    } else if (!stored) {
        startDetached(
            []() -> QCoro::Task<> {
                if (!co_await pushService().subscribe(QString::fromLatin1(NEWS_TOPIC))) {
                    spdlog::error("subscribe {} refused", NEWS_TOPIC);
                }
            }(),
            QStringLiteral("subscribe news"));
        hooks.storePreference(key, token);
    }
}

// An alert opened from the tray: the last window shows the symbol and timeframe its title names.
QCoro::Task<> openAlert(QString title) {
    const QStringList words = title.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || !getTF(words[1])) {
        spdlog::info("push title names no chart: {}", printable(title.left(SHOWN_DATA)));
        co_return;
    }
    // The last window's symbol: symbols kept live without a window come after the windows'.
    const std::vector<Symbol *> symbols = appData.symbols();
    const auto last = std::find_if(symbols.rbegin(), symbols.rend(), [](const Symbol *s) { return s->mWindow; });
    auto *window = last == symbols.rend() ? nullptr : dynamic_cast<ChartWindow *>((*last)->mWindow);
    if (window == nullptr) {
        co_return;
    }
    if (words[0] == (*last)->mName) {
        window->setTF(words[1]);
        co_return;
    }
    // The title comes from outside: only a symbol of the symbol list becomes a window's symbol.
    if (!appData.mSymsName.contains(words[0])) {
        spdlog::info("push names an unknown symbol: {}", printable(words[0].left(SHOWN_DATA)));
        co_return;
    }
    window->setting.tf = words[1];
    co_await window->setSymbol(words[0]);
}

} // namespace

PushText pushText(const PushData &data) {
    PushText texts{data.value(QStringLiteral("title")).toString(), data.value(QStringLiteral("body")).toString()};
    for (const char *key : {"notification", "data"}) {
        if (texts.mTitle.isEmpty()) {
            texts = textsOf(data.value(QString::fromLatin1(key)));
        }
    }
    return {capped(texts.mTitle), capped(texts.mBody)};
}

bool pushListenersDue(int64_t tick) {
    return !appData.mFirebaseToken && tick % LISTENER_EVERY == 1;
}

QCoro::Task<> firebaseCloudMessaging_Listeners() {
    try {
        const QString token = co_await pushService().requestToken();
        if (token.isEmpty()) {
            spdlog::error("no messaging token");
            co_return;
        }
        storeToken(token);
        pushService().listen(
            [](const PushData &data) { startDetached(messageHandler(data, true), QStringLiteral("push")); },
            [](const PushData &data) { startDetached(messageHandler(data), QStringLiteral("push")); });
    } catch (const std::exception &error) {
        spdlog::error("messaging token: {}", error.what());
    }
}

QCoro::Task<> messageHandler(PushData data, bool foreground) {
    try {
        for (int poll = 0; !homeReady(); ++poll) {
            if (poll == HOME_POLLS) {
                spdlog::info("push dropped, the home page never showed a window");
                co_return;
            }
            co_await QCoro::sleepFor(HOME_POLL);
        }
        spdlog::debug("push {}", shownData(data));
        const PushText texts = pushText(data);
        if (foreground || texts.mTitle.isEmpty()) {
            showBanner(texts.mBody, data);
            co_return;
        }
        co_await openAlert(texts.mTitle);
    } catch (const std::exception &error) {
        spdlog::error("push message: {}", error.what());
    }
}
