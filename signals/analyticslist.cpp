/*
 * Lists the analytics days newest first in a scroll area, building rows as needed: 22 when the
 * list opens and 20 more each time the scroll bar reaches its end. analyticsEntry turns one line
 * into a title, icon, tone and rich-text subtitle, using the market stages computed into appData
 * when the list opens. A tapped row opens an AnalyticsDetail laid over the list, and resizeEvent
 * keeps each detail at the list's size.
 */
#include "analyticslist.h"

#include "analyticsdetail.h"
#include "analyticsline.h"
#include "chart/appstyle.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/translations.h"
#include "marketstages.h"
#include "screenparts.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A day is sell-heavy with more than five sells outnumbering its buys, and buy-heavy with more
// than three buys outnumbering its sells.
constexpr qsizetype MANY_SELLS = 5;
constexpr qsizetype MANY_BUYS = 3;
constexpr int ICON_PIXELS = 26;

// Only one condition shows, ds before mk before mw; without one, the stage follows a separator,
// and with no stage either nothing is added.
QString conditionText(const AnalyticsLine &line, const QString &stage) {
    if (line.ds) {
        return text(u"msg", u"ds");
    }
    if (line.mk) {
        return text(u"msg", u"mk");
    }
    if (line.mw) {
        return text(u"msg", u"mw");
    }
    return stage.isEmpty() ? QString() : QStringLiteral(" | ") + stage;
}

QString listsText(const QStringList &buys, const QStringList &sells) {
    const QString buyText = buys.join(QStringLiteral(", ")).toHtmlEscaped();
    // Names are HTML-escaped because the subtitle is rich text; sells take the palette's error
    // colour.
    const QString sellText = sells.isEmpty() ? QString()
                                             : QStringLiteral("<span style=\"color:%1\">%2</span>")
                                                   .arg(QColor::fromRgba(uiPalette().mError).name(),
                                                        sells.join(QStringLiteral(", ")).toHtmlEscaped());
    // With both lists the sells go on a second line; with one empty only the other shows, and with
    // both empty the subtitle is empty.
    if (!buys.isEmpty() && !sells.isEmpty()) {
        return buyText + QStringLiteral("<br>") + sellText;
    }
    return buys.isEmpty() ? sellText : buyText;
}

} // namespace

AnalyticsEntry analyticsEntry(const QString &line, const std::map<int, QString> &stages) {
    const AnalyticsLine parsed = parseAnalyticsLine(line);
    const QStringList buys = parsed.buyList();
    const QStringList sells = parsed.sellList();
    AnalyticsEntry entry;
    entry.redTitle = parsed.ds;
    entry.glyph = parsed.ds ? WARNING_GLYPH : INFO_GLYPH;
    // Example: 6 sells and 2 buys give Error, 4 buys and 1 sell give Link, and 6 sells with 6 buys
    // give Muted.
    if (parsed.ds || (sells.size() > MANY_SELLS && sells.size() > buys.size())) {
        entry.iconTone = Tone::Error;
    } else if (buys.size() > MANY_BUYS && buys.size() > sells.size()) {
        entry.iconTone = Tone::Link;
    } else {
        entry.iconTone = Tone::Muted;
    }
    QString stage;
    // A line without an integer day gets no stage.
    const auto found = parsed.day ? stages.find(*parsed.day) : stages.end();
    if (found != stages.end()) {
        stage = found->second;
    }
    // A day in the red does not read as a buy zone.
    if (entry.iconTone == Tone::Error && stage == text(u"msg", u"buy_stage")) {
        stage.clear();
    }
    entry.title = analyticsDayText(parsed.dayText);
    if (parsed.strength) {
        // QString::number writes the strength in its default form, with up to six significant
        // digits.
        entry.title += QStringLiteral(" SI ") + QString::number(*parsed.strength);
    }
    entry.title += conditionText(parsed, stage);
    entry.subtitle = listsText(buys, sells);
    return entry;
}

AnalyticsList::AnalyticsList(QWidget *parent)
    : QWidget(parent)
    , mArea(new QScrollArea)
    , mColumn(nullptr) {
    setObjectName(QStringLiteral("AnalyticsList"));
    setAutoFillBackground(true);
    // Stages are recomputed from all lines each time a list opens and are read from appData by
    // every analyticsEntry call.
    appData.mAnaStages = computeMarketStages(appData.mAnalytics);
    // mLines is a reversed copy, so row k lies k lines back from the newest, the same count
    // AnalyticsDetail uses for its entry.
    for (auto line = appData.mAnalytics.crbegin(); line != appData.mAnalytics.crend(); ++line) {
        mLines << *line;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar(text(u"menu", u"analytics"), this));
    mArea->setWidgetResizable(true);
    mArea->setFrameShape(QFrame::NoFrame);
    layout->addWidget(mArea, 1);
    auto *content = new QWidget;
    mColumn = new QVBoxLayout(content);
    mColumn->setContentsMargins(0, 0, 0, 0);
    mColumn->setSpacing(0);
    // The stretch stays last; rows are inserted before it so they pack at the top.
    mColumn->addStretch(1);
    mArea->setWidget(content);
    mArea->viewport()->installEventFilter(this);
    // value > 0 keeps content that fits, where the bar sits at 0 and 0 is its maximum, from
    // loading more.
    connect(mArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value > 0 && value == mArea->verticalScrollBar()->maximum()) {
            showMore();
        }
    });
    addEntries(FIRST_SHOWN);
}

void AnalyticsList::showMore() {
    addEntries(mShown + MORE_SHOWN);
}

void AnalyticsList::addEntries(int upTo) {
    // Clamped to the lines there are; once all are shown, further calls add nothing.
    const int last = std::min<int>(upTo, static_cast<int>(mLines.size()));
    for (int k = mShown; k < last; ++k) {
        const AnalyticsEntry entry = analyticsEntry(mLines[k], appData.mAnaStages);
        auto *row = new TappableFrame([this, k] { openDetail(k); });
        row->setObjectName(QStringLiteral("analyticsEntry"));
        row->setProperty("entry", k);
        row->mLayout->addWidget(iconLabel(entry.glyph, entry.iconTone, ICON_PIXELS), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        QLabel *title = plainLabel(entry.title);
        title->setObjectName(QStringLiteral("entryTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        if (entry.redTitle) {
            setTone(*title, Tone::Error);
        }
        auto *subtitle = new QLabel(entry.subtitle);
        subtitle->setTextFormat(Qt::RichText);
        subtitle->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->mLayout->addLayout(texts, 1);
        // count() - 1 is the stretch's slot, so the row and its divider go just above it.
        mColumn->insertWidget(mColumn->count() - 1, row);
        mColumn->insertWidget(mColumn->count() - 1, divider(false));
    }
    mShown = std::max(mShown, last);
}

AnalyticsDetail *AnalyticsList::openDetail(int entry) {
    // Parented to the list so it draws over it; it deletes itself when closed, and its
    // onSymbolOpened closes the list.
    auto *detail = new AnalyticsDetail(entry, false, this);
    detail->setAttribute(Qt::WA_DeleteOnClose);
    detail->onSymbolOpened = [this] { close(); };
    detail->setGeometry(rect());
    detail->show();
    detail->raise();
    return detail;
}

void AnalyticsList::resizeEvent(QResizeEvent *) {
    for (QObject *child : children()) {
        // Details are found by object name, which AnalyticsDetail sets in its constructor.
        if (auto *detail = qobject_cast<QWidget *>(child); detail && detail->objectName() == "AnalyticsDetail") {
            detail->setGeometry(rect());
        }
    }
}

// A pull at the top of the list asks for nothing new: the stream brings new days by itself.
bool AnalyticsList::eventFilter(QObject *watched, QEvent *event) {
    // A wheel turned up while the list is already at the top is only logged.
    if (watched == mArea->viewport() && event->type() == QEvent::Wheel &&
        static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 && mArea->verticalScrollBar()->value() == 0) {
        spdlog::info("refresh");
    }
    return QWidget::eventFilter(watched, event);
}
