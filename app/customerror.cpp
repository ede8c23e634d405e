/*
 * Builds the red error card that stands in for a view, and the wrapper that catches a failing
 * build. buildOrError runs the builder. When the builder throws or returns null, it logs the
 * reason and returns a CustomError with the parent the view would have had. The card's single
 * label takes its text from formatDetails.
 */
#include "customerror.h"

#include "chart/appstyle.h"
#include "core/logging.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int TEXT_INSET = 8;
}

CustomError::CustomError(const ErrorDetails &details, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("CustomError"));
    setAutoFillBackground(true);
    // The card's colours go into the Window and WindowText palette roles. The autoFillBackground
    // above is what makes the Window colour paint the whole card.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(uiPalette().mErrorCard));
    colours.setColor(QPalette::WindowText, QColor::fromRgba(uiPalette().mErrorCardText));
    setPalette(colours);
    setContentsMargins(0, 0, 0, 0);

    auto *label = new QLabel(formatDetails(details), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    // The text can be selected with the mouse, so the user can copy the error.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(TEXT_INSET, TEXT_INSET, TEXT_INSET, TEXT_INSET);
    layout->addWidget(label);
}

QString CustomError::formatDetails(const ErrorDetails &details) {
    return details.summary + QLatin1Char('\n') + details.library + QLatin1String("  ") + details.context +
           QLatin1Char('\n') + details.stack;
}

QWidget *buildOrError(const QString &what, const std::function<QWidget *(QWidget *)> &build, QWidget *parent) {
    QString summary;
    try {
        if (QWidget *widget = build(parent)) {
            return widget;
        }
        summary = QStringLiteral("the view was not created");
    } catch (const std::exception &error) {
        summary = QString::fromUtf8(error.what());
    } catch (...) {
        summary = QStringLiteral("unknown error");
    }
    spdlog::error("building {} failed: {}", what, summary);
    // The stack is left empty here, so the text formatDetails builds ends with an empty last line.
    return new CustomError({summary, QStringLiteral("tessaro"), QStringLiteral("while building ") + what, QString()},
                           parent);
}
