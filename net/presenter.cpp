#include "presenter.h"

#include "core/logging.h"

namespace {

// Without a shell there is nobody to show anything to: the texts go to the log instead.
class HeadlessPresenter final : public Presenter {
public:
    void showToast(QString text, int /*milliseconds*/) override { spdlog::info("toast not shown: {}", text); }

    QCoro::Task<int> showDialog(QString title, QString text, QStringList /*buttons*/) override {
        spdlog::info("dialog not shown: {}: {}", title, text);
        co_return -1;
    }

    void openUrl(QUrl url) override { spdlog::info("page not opened: {}", url.toString()); }
};

std::shared_ptr<Presenter> &installed() {
    static std::shared_ptr<Presenter> current = std::make_shared<HeadlessPresenter>();
    return current;
}

} // namespace

std::shared_ptr<Presenter> presenter() {
    return installed();
}

void installPresenter(std::shared_ptr<Presenter> replacement) {
    installed() = replacement ? std::move(replacement) : std::make_shared<HeadlessPresenter>();
}
