/*
 * Builds the symbol browser's rows from a SymInfoState loaded once in the constructor. Every
 * search change, caption tap or warrant-base tap clears the list and rebuilds all sections, so no
 * row outlives a rebuild. Collapse state lives in appData, so it holds for later pages too, while
 * the open warrant base lives in mState. mQuotes watches the names that have stored history;
 * showQuote finds a row by its object name, "pick_" plus the symbol, and writes the quote at its
 * right, both when quotes change and as each row is built.
 */
#include "syminfopage.h"

#include "chart/appstyle.h"
#include "chart/quotetext.h"
#include "chart/symbolpick.h"
#include "chart/taprow.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "core/searchtext.h"
#include "core/symbolfile.h"
#include "core/translations.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int NAME_SIZE = 14;
constexpr int SUB_NAME_SIZE = 13;
constexpr int CAPTION_SIZE = 16;
constexpr int NAME_INSET = 22;
constexpr int SUB_NAME_INSET = 28;
constexpr int CAPTION_INSET = 12;
constexpr int SEARCH_MARGIN = 8;
constexpr int INDEX_COLUMNS = 10;            // the lines of letters fit a phone's width
constexpr char32_t EXPAND_GLYPH = 0xE5CF;    // expand more
constexpr char32_t COLLAPSED_GLYPH = 0xE5CC; // chevron right

QFont boldPixels(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// at() throws for a category outside the stored array.
bool &collapsed(SymCategory category) {
    return appData.mSymInfoView.mCollapsed.at(static_cast<size_t>(category));
}

} // namespace

SymInfo::SymInfo(QWidget *host)
    : SettingsPage(text(u"menu", u"syminfo"), host) {
    const std::optional<QString> path = appFilePath(SYMINFO_FILE);
    // Without an app folder the state is not loaded and the page shows only the search field.
    QFile file(path.value_or(QString()));
    if (!path) {
        spdlog::error("symbol browser: no app folder for the symbol info file");
    } else {
        mState.load(file, appData.mSymsName, appData.mFxSymsName);
    }
    // The search field must exist before rebuild, which reads its text.
    addSearchField();
    followQuotes();
    rebuild();
}

// Only names with a history file on disk are watched, so other rows never get a quote; rows built
// later ask for their quote themselves through showQuote.
void SymInfo::followQuotes() {
    QStringList stored;
    for (int i = 0; i < SYM_CATEGORIES; ++i) {
        for (const QString &name : mState.names(static_cast<SymCategory>(i))) {
            const std::optional<QString> path = symbolFilePath(name);
            if (path && QFile::exists(*path)) {
                stored << name;
            }
        }
    }
    mQuotes.setNames(stored);
    connect(&mQuotes, &WatchQuotes::changed, this, &SymInfo::showQuote);
}

// A row with a stored history shows its last price and change at the right.
void SymInfo::showQuote(const QString &name) {
    // Rows hidden by a collapsed section or a search do not exist, so the update is dropped; the
    // next rebuild reads the quote again.
    auto *row = findChild<TapRow *>(QStringLiteral("pick_") + name);
    const std::optional<Quote> quote = mQuotes.quote(name).mQuote;
    if (row == nullptr || !quote) {
        return;
    }
    const QString change = changeText(quote);
    // Without a change text only the last price is shown.
    row->setTrailing(lastText(quote) +
                         (change.isEmpty() ? QString() : QStringLiteral("  %1 (%2)").arg(change, percentText(quote))),
                     changeColour(quote));
}

void SymInfo::addSearchField() {
    auto *box = new QWidget(this);
    auto *row = new QVBoxLayout(box);
    row->setContentsMargins(SEARCH_MARGIN, SEARCH_MARGIN, SEARCH_MARGIN, SEARCH_MARGIN);
    mSearch = new QLineEdit(box);
    mSearch->setObjectName(QStringLiteral("symbolSearch"));
    mSearch->setPlaceholderText(text(u"msg", u"search_symbols"));
    mSearch->setClearButtonEnabled(true);
    row->addWidget(mSearch);
    setHeader(box);
    // The search field holds no rows, so the list is rebuilt at once on every key.
    connect(mSearch, &QLineEdit::textChanged, this, &SymInfo::rebuild);
    connect(mSearch, &QLineEdit::returnPressed, this, &SymInfo::pickFirstMatch);
    mSearch->setFocus();
}

void SymInfo::rebuild() {
    clearRows();
    // The query is folded with searchFolded, the same form the state's matching functions receive.
    const QString query = searchFolded(mSearch->text());
    for (int i = 0; i < SYM_CATEGORIES; ++i) {
        addSection(static_cast<SymCategory>(i), query);
    }
}

void SymInfo::scheduleRebuild() {
    // The tapped row is among the rows a rebuild deletes; it must return from its event first.
    QTimer::singleShot(0, this, &SymInfo::rebuild);
}

void SymInfo::addSection(SymCategory category, const QString &query) {
    // A section without matches gets no caption at all; the count in the caption is the number of
    // matches.
    const QStringList names = mState.matching(category, query);
    if (names.isEmpty()) {
        return;
    }
    addCaption(category, static_cast<int>(names.size()));
    const bool searching = !query.isEmpty();
    // While searching every section shows its matches: a hit hidden behind a caption is no hit.
    if (!searching && collapsed(category)) {
        return;
    }
    // VN stocks get detailed rows and, when not searching, a letter index; warrants are grouped
    // under their bases when not searching and listed flat while searching.
    if (category == SymCategory::VnStocks) {
        addStocks(mState.stocksMatching(query), !searching);
    } else if (category == SymCategory::Warrants && !searching) {
        addWarrants();
    } else if (category == SymCategory::Warrants) {
        addNames(names, boldPixels(SUB_NAME_SIZE), Tone::Entry, SUB_NAME_INSET);
    } else {
        addNames(names, boldPixels(NAME_SIZE), Tone::Accent, NAME_INSET);
    }
}

void SymInfo::addCaption(SymCategory category, int count) {
    const QString key = categoryCaptionKey(category);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Example caption: the translated section name followed by the count, as in "name (12)".
    auto *caption = new TapRow(text(u"caption", key) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'),
                               boldPixels(CAPTION_SIZE), Tone::Text, CAPTION_INSET, box);
    caption->setObjectName(QStringLiteral("caption_") + key);
    caption->setIcon(collapsed(category) ? COLLAPSED_GLYPH : EXPAND_GLYPH, Tone::Text);
    // The toggle writes appData at once, so the rebuild draws the new glyph and the section opens
    // or closes.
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

void SymInfo::addNames(const QStringList &names, const QFont &font, Tone tone, int inset) {
    for (const QString &name : names) {
        auto *row = new TapRow(name, font, tone, inset);
        row->setObjectName(QStringLiteral("pick_") + name);
        row->onTap = [this, name] { pick(name); };
        addRow(row);
        showQuote(name);
    }
}

// Only one base is open at a time: tapping another base moves the opening there, and tapping the
// open base again closes it.
void SymInfo::addWarrants() {
    for (const QString &base : warrantBases(mState.names(SymCategory::Warrants))) {
        auto *row = new TapRow(base, boldPixels(NAME_SIZE), Tone::Accent, NAME_INSET);
        row->setObjectName(QStringLiteral("base_") + base);
        row->onTap = [this, base] {
            mState.mOpenWarrantBase = mState.mOpenWarrantBase == base ? std::nullopt : std::optional<QString>(base);
            scheduleRebuild();
        };
        addRow(row);
        if (mState.mOpenWarrantBase == base) {
            addNames(mState.warrantsOf(base), boldPixels(SUB_NAME_SIZE), Tone::Entry, SUB_NAME_INSET);
        }
    }
}

void SymInfo::addStocks(const std::vector<StockEntry> &stocks, bool indexed) {
    if (indexed) {
        addLetterIndex(initialLetters(stocks));
    }
    for (const StockEntry &stock : stocks) {
        auto *entry = new TapRow(stock.name, boldPixels(SUB_NAME_SIZE), Tone::Entry, SUB_NAME_INSET);
        entry->setObjectName(QStringLiteral("pick_") + stock.name);
        // Read before showQuote runs, so the subtitle choice uses the quote already held.
        const bool quoted = mQuotes.quote(stock.name).mQuote.has_value();
        // A quote takes the right side; the exchange then follows the long name.
        entry->setSubtitle(quoted && !stock.detail.isEmpty()
                               ? stock.longName + QStringLiteral(" \u00B7 ") + stock.detail
                               : stock.longName,
                           QFont(), Tone::Muted);
        // The detail stays at the right only when no quote exists; showQuote below replaces it,
        // which is why the subtitle then carries the detail.
        entry->setTrailing(stock.detail);
        const QString name = stock.name;
        entry->onTap = [this, name] { pick(name); };
        addRow(entry);
        showQuote(name);
    }
}

// Letter i goes to row i / INDEX_COLUMNS, column i % INDEX_COLUMNS: with 23 letters the grid has 3
// rows, and letter 12 sits at row 1, column 2.
void SymInfo::addLetterIndex(const QList<QChar> &letters) {
    auto *index = new QWidget;
    auto *grid = new QGridLayout(index);
    grid->setContentsMargins(NAME_INSET, 0, NAME_INSET, 0);
    for (int i = 0; i < letters.size(); ++i) {
        auto *button = new QToolButton(index);
        const QChar letter = letters.at(i);
        button->setObjectName(QStringLiteral("index_") + letter);
        button->setText(letter);
        button->setFont(boldPixels(NAME_SIZE));
        button->setAutoRaise(true);
        setTone(*button, Tone::Accent);
        connect(button, &QToolButton::clicked, this, [this, letter] { scrollToLetter(letter); });
        grid->addWidget(button, i / INDEX_COLUMNS, i % INDEX_COLUMNS);
    }
    addRow(index);
}

// The unfiltered list is walked, since the index exists only when not searching. The first stock
// starting with the letter decides; if its row is not found nothing scrolls, and the search stops
// there either way.
void SymInfo::scrollToLetter(QChar letter) {
    for (const StockEntry &stock : mState.stocksMatching(QString())) {
        if (stock.name.startsWith(letter)) {
            if (const auto *row = findChild<TapRow *>(QStringLiteral("pick_") + stock.name)) {
                scrollToRow(row);
            }
            return;
        }
    }
}

void SymInfo::pickFirstMatch() {
    // An empty query has no first match, so Enter then does nothing.
    if (const std::optional<QString> name = mState.firstMatch(searchFolded(mSearch->text()))) {
        pick(*name);
    }
}

void SymInfo::pick(const QString &name) {
    // The page closes even when no chart window took the symbol; showInTopWindow logs that case.
    showInTopWindow(name);
    close();
}
