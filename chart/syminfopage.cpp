#include "syminfopage.h"

#include "chart/symbolpick.h"
#include "chart/taprow.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "core/translations.h"

#include <QFile>
#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int NAME_SIZE = 14;
constexpr int SUB_NAME_SIZE = 13;
constexpr int CAPTION_SIZE = 16;
constexpr int NAME_INSET = 22;
constexpr int SUB_NAME_INSET = 28;
constexpr int CAPTION_INSET = 12;
constexpr char32_t EXPAND_GLYPH = 0xE5CF;    // expand more
constexpr char32_t COLLAPSED_GLYPH = 0xE5CC; // chevron right

QFont boldPixels(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

bool &collapsed(SymCategory category) {
    return appData.mSymInfoView.mCollapsed.at(static_cast<size_t>(category));
}

} // namespace

SymInfo::SymInfo(QWidget *host)
    : SettingsPage(text(u"menu", u"syminfo"), host) {
    const std::optional<QString> path = appFilePath(SYMINFO_FILE);
    QFile file(path.value_or(QString()));
    if (!path) {
        spdlog::error("symbol browser: no app folder for the symbol info file");
    } else {
        mState.load(file, appData.mSymsName, appData.mFxSymsName);
    }
    rebuild();
}

void SymInfo::rebuild() {
    clearRows();
    for (int i = 0; i < SYM_CATEGORIES; ++i) {
        addSection(static_cast<SymCategory>(i));
    }
}

void SymInfo::scheduleRebuild() {
    // The tapped row is among the rows a rebuild deletes; it must return from its event first.
    QTimer::singleShot(0, this, &SymInfo::rebuild);
}

void SymInfo::addSection(SymCategory category) {
    const QStringList names = mState.names(category);
    if (names.isEmpty()) {
        return;
    }
    addCaption(category, static_cast<int>(names.size()));
    if (collapsed(category)) {
        return;
    }
    if (category == SymCategory::Warrants) {
        addWarrants();
    } else if (category == SymCategory::VnStocks) {
        addStocks();
    } else {
        addNames(names);
    }
}

void SymInfo::addCaption(SymCategory category, int count) {
    const QString key = categoryCaptionKey(category);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *caption = new TapRow(text(u"caption", key) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'),
                               boldPixels(CAPTION_SIZE), Tone::Text, CAPTION_INSET, box);
    caption->setObjectName(QStringLiteral("caption_") + key);
    caption->setIcon(collapsed(category) ? COLLAPSED_GLYPH : EXPAND_GLYPH, Tone::Text);
    caption->onTap = [this, category] {
        collapsed(category) = !collapsed(category);
        scheduleRebuild();
    };
    column->addWidget(caption, 1);
    auto *divider = new QFrame(box);
    divider->setFixedHeight(2);
    divider->setObjectName(QStringLiteral("divider"));
    column->addWidget(divider);
    addRow(box);
}

void SymInfo::addNames(const QStringList &names) {
    for (const QString &name : names) {
        auto *row = new TapRow(name, boldPixels(NAME_SIZE), Tone::Accent, NAME_INSET);
        row->setObjectName(QStringLiteral("pick_") + name);
        row->onTap = [this, name] { pick(name); };
        addRow(row);
    }
}

void SymInfo::addWarrants() {
    for (const QString &base : warrantBases(mState.names(SymCategory::Warrants))) {
        auto *row = new TapRow(base, boldPixels(NAME_SIZE), Tone::Accent, NAME_INSET);
        row->setObjectName(QStringLiteral("base_") + base);
        row->onTap = [this, base] {
            mState.mOpenWarrantBase = mState.mOpenWarrantBase == base ? std::nullopt : std::optional<QString>(base);
            scheduleRebuild();
        };
        addRow(row);
        if (mState.mOpenWarrantBase != base) {
            continue;
        }
        for (const QString &code : mState.warrantsOf(base)) {
            auto *warrant = new TapRow(code, boldPixels(SUB_NAME_SIZE), Tone::Entry, SUB_NAME_INSET);
            warrant->setObjectName(QStringLiteral("pick_") + code);
            warrant->onTap = [this, code] { pick(code); };
            addRow(warrant);
        }
    }
}

void SymInfo::addStocks() {
    for (const char letter : ALPHABETS) {
        const QChar initial = QLatin1Char(letter);
        auto *row = new TapRow(initial, boldPixels(NAME_SIZE), Tone::Accent, NAME_INSET);
        row->setObjectName(QStringLiteral("letter_") + initial);
        row->onTap = [this, initial] {
            mState.mOpenLetter = mState.mOpenLetter == initial ? std::nullopt : std::optional<QChar>(initial);
            scheduleRebuild();
        };
        addRow(row);
        if (mState.mOpenLetter != initial) {
            continue;
        }
        for (const StockEntry &stock : mState.stocksUnder(initial)) {
            auto *entry = new TapRow(stock.name, boldPixels(SUB_NAME_SIZE), Tone::Entry, SUB_NAME_INSET);
            entry->setObjectName(QStringLiteral("pick_") + stock.name);
            entry->setSubtitle(stock.longName, QFont(), Tone::Muted);
            entry->setTrailing(stock.detail);
            const QString name = stock.name;
            entry->onTap = [this, name] { pick(name); };
            addRow(entry);
        }
    }
}

void SymInfo::pick(const QString &name) {
    showInTopWindow(name);
    close();
}
