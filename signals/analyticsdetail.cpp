/*
 * Builds the detail screen of one analytics day: a title with the day, a warning for ds, mk or mw
 * days, a help link, the strength curve over up to 500 lines ending at the day, and the sorted buy
 * and sell lists. Full names come from the local syminfo file. Tapping a symbol switches the front
 * chart window to it through a detached coroutine. Once the switch succeeds, the detail closes,
 * and when it was opened from the list, the list closes as well.
 */
#include "analyticsdetail.h"

#include "chart/appstyle.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "core/syminfo.h"
#include "core/translations.h"
#include "screenparts.h"
#include "strengthcurve.h"
#include "tradeview.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// The curve covers at most this many lines, ending at the chosen entry.
constexpr qsizetype CURVE_LINES = 500;
const QString ANALYTICS_HELP = QStringLiteral("https://tessaro.app/vi/analytics");

// A wrapped, indented label used for every text block of the screen; bold is asked for only on
// headings.
QLabel *paragraph(const QString &text, Tone tone = Tone::Text, bool bold = false) {
    QLabel *label = plainLabel(text);
    label->setWordWrap(true);
    label->setContentsMargins(12, 6, 12, 6);
    setTone(*label, tone);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// entry counts back from the newest line. With 900 lines and entry 2, i runs from 398 to 897, so
// the chosen line, index 897, is the last point. Lines without a day or a strength are skipped,
// and each point keeps its line index.
std::vector<StrengthPoint> curvePoints(qsizetype entry) {
    std::vector<StrengthPoint> points;
    const qsizetype count = appData.mAnalytics.size();
    for (qsizetype i = std::max<qsizetype>(0, count - entry - CURVE_LINES); i < count - entry; ++i) {
        const AnalyticsLine line = parseAnalyticsLine(appData.mAnalytics[i]);
        if (line.day && line.strength) {
            points.push_back({static_cast<int>(i), *line.strength, analyticsDayText(line.dayText)});
        }
    }
    return points;
}

} // namespace

std::map<QString, QString> fullNames(const QStringList &names) {
    std::map<QString, QString> found;
    const std::optional<QString> path = appFilePath(SYMINFO_FILE);
    QFile file(path.value_or(QString()));
    // Without a path the file has no name and is never opened; either failure gives an empty map.
    if (!path || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return found;
    }
    while (!file.atEnd()) {
        const QStringList fields = symInfoFields(QString::fromUtf8(file.readLine()).trimmed());
        // A row needs at least four fields, a name starting with '1' is skipped, and only names
        // asked for are kept. For a duplicate name the first full name stays, since emplace does
        // not overwrite.
        if (fields.size() >= 4 && !fields[0].startsWith(u'1') && names.contains(fields[0])) {
            found.emplace(fields[0], fields[1].trimmed());
        }
    }
    return found;
}

AnalyticsDetail::AnalyticsDetail(int entry, bool fromAlert, QWidget *parent)
    : QWidget(parent)
    , mFromAlert(fromAlert) {
    setObjectName(QStringLiteral("AnalyticsDetail"));
    setAutoFillBackground(true);
    const qsizetype count = appData.mAnalytics.size();
    // An entry out of range leaves mLine at its defaults: no day in the title, no warning, an
    // empty curve and empty lists.
    const bool known = entry >= 0 && entry < count;
    if (known) {
        // entry 0 is the last, newest line.
        mLine = parseAnalyticsLine(appData.mAnalytics[count - 1 - entry]);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        titleBar(text(u"menu", u"analytics") + u' ' + (known ? analyticsDayText(mLine.dayText) : QString()), this));
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    layout->addWidget(area, 1);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(2);
    // ds takes precedence; mk and mw share one warning text.
    if (mLine.ds) {
        column->addWidget(paragraph(text(u"msg", u"ds_detail"), Tone::Error));
    } else if (mLine.mk || mLine.mw) {
        column->addWidget(paragraph(text(u"msg", u"mk_detail"), Tone::Error));
    }
    QLabel *help = linkLabel(QStringLiteral("Chú ý: Dữ liệu analytics là gì?"), ANALYTICS_HELP);
    help->setContentsMargins(12, 6, 12, 6);
    column->addWidget(help);
    column->addWidget(paragraph(text(u"msg", u"sentiment"), Tone::Text, true));
    column->addWidget(paragraph(text(u"msg", u"sentiment_detail")));
    mCurve = new StrengthCurve(known ? curvePoints(entry) : std::vector<StrengthPoint>());
    column->addWidget(mCurve);
    column->addWidget(paragraph(text(u"msg", u"buy_list"), Tone::Text, true));
    column->addWidget(paragraph(text(u"msg", u"buy_list_detail")));
    addSymbols(*column, mLine.buyList(), false);
    column->addWidget(paragraph(text(u"msg", u"sell_list"), Tone::Error, true));
    column->addWidget(paragraph(text(u"msg", u"sell_list_detail")));
    addSymbols(*column, mLine.sellList(), true);
    column->addStretch(1);
    area->setWidget(content);
}

void AnalyticsDetail::addSymbols(QVBoxLayout &column, const QStringList &names, bool sell) {
    // A sorted copy puts the rows in alphabetical order, and full names are looked up once for the
    // whole list.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    const std::map<QString, QString> described = fullNames(sorted);
    for (const QString &name : sorted) {
        // The name is captured by value so each row opens its own symbol.
        auto *row = new TappableFrame([this, name] { openSymbol(name); });
        row->setObjectName(QStringLiteral("symbolRow"));
        row->setProperty("symbol", name);
        QLabel *symbol = plainLabel(name);
        QFont bold = symbol->font();
        bold.setBold(true);
        symbol->setFont(bold);
        symbol->setMinimumWidth(90);
        if (sell) {
            setTone(*symbol, Tone::Error);
        }
        row->mLayout->addWidget(symbol);
        const auto full = described.find(name);
        // A name missing from syminfo gets an empty second label, so the row keeps its layout.
        row->mLayout->addWidget(plainLabel(full != described.end() ? full->second : QString()), 1);
        column.addWidget(row);
        column.addWidget(divider(false));
    }
}

void AnalyticsDetail::openSymbol(const QString &name) {
    // Further taps are ignored until the switch finishes, so one tap opens one window.
    if (mOpening) {
        return;
    }
    mOpening = true;
    startDetached(
        [](QPointer<AnalyticsDetail> self, QString symbol) -> QCoro::Task<> {
            const bool shown = co_await switchFrontWindow(symbol, QStringLiteral("D1")) != nullptr;
            if (!self) {
                co_return;
            }
            // Reset before the result is checked, so a failed switch allows another tap.
            self->mOpening = false;
            if (!shown) {
                co_return;
            }
            // Opened directly from an alert, only the detail closes; opened from the list, the
            // list's callback closes the list too. The callback is copied before close() is
            // called.
            const std::function<void()> closeList = self->mFromAlert ? nullptr : self->onSymbolOpened;
            self->close();
            if (closeList) {
                closeList();
            }
        }(this, name),
        QStringLiteral("open analytics symbol"));
}
