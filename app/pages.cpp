/*
 * Keeps page openers by name in a function-local static map; openPage awaits the named opener, and
 * a later install under the same name replaces the earlier one.
 */
#include "pages.h"

#include "core/logging.h"

#include <map>

namespace {

std::map<QString, std::function<QCoro::Task<>()>> &openers() {
    static std::map<QString, std::function<QCoro::Task<>()>> pages;
    return pages;
}

} // namespace

QCoro::Task<> openPage(QString name) {
    const auto found = openers().find(name);
    // An empty function counts as not installed.
    if (found == openers().end() || !found->second) {
        spdlog::info("{} page not available yet", name);
        co_return;
    }
    co_await found->second();
}

void installPageOpener(const QString &name, std::function<QCoro::Task<>()> opener) {
    openers()[name] = std::move(opener);
}
