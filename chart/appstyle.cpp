/*
 * Builds the program's look from a UiPalette and a ChartPalette: the packaged style sheet, with
 * the phone sheet added on mobile, has its "@name@" placeholders filled with colours, Qt's palette
 * roles are filled from the widget colours, and a tone is stored on a widget as a dynamic property
 * so refreshTone can colour it again after a theme switch. applyWidgetStyle installs Fusion, then
 * the palette, then the sheet.
 */
#include "appstyle.h"

#include "core/logging.h"
#include "platform/formfactor.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

// A missing resource is logged and yields an empty string, so the style goes on without that sheet
// rather than failing.
QString packagedFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("style: the packaged style sheet {} is missing", path.toStdString());
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// A phone's controls are sized for a finger on top of the common rules.
QString packagedSheet() {
    QString sheet = packagedFile(QStringLiteral(":/assets/style/tessaro.qss"));
    if (isMobile()) {
        // Appended after the common rules, so a phone rule of equal specificity comes later and
        // takes precedence.
        sheet += packagedFile(QStringLiteral(":/assets/style/phone.qss"));
    }
    return sheet;
}

// The property under which setTone stores the tone and from which refreshTone reads it back.
const char *const TONE = "tone";

void setRole(QPalette &palette, QPalette::ColorRole role, QRgb colour) {
    // Set for every colour group, so active, inactive and disabled share the colour unless a later
    // call overrides one group.
    palette.setColor(QPalette::All, role, QColor::fromRgba(colour));
}

} // namespace

QPalette widgetPalette(const UiPalette &colours) {
    QPalette palette;
    setRole(palette, QPalette::Window, colours.mWindow);
    setRole(palette, QPalette::WindowText, colours.mWindowText);
    setRole(palette, QPalette::Base, colours.mBase);
    setRole(palette, QPalette::AlternateBase, colours.mWindow);
    setRole(palette, QPalette::Text, colours.mText);
    setRole(palette, QPalette::PlaceholderText, colours.mMutedText);
    setRole(palette, QPalette::Button, colours.mButton);
    setRole(palette, QPalette::ButtonText, colours.mButtonText);
    setRole(palette, QPalette::BrightText, colours.mError);
    setRole(palette, QPalette::Highlight, colours.mHighlight);
    setRole(palette, QPalette::HighlightedText, colours.mHighlightText);
    setRole(palette, QPalette::Link, colours.mLink);
    setRole(palette, QPalette::LinkVisited, colours.mLink);
    setRole(palette, QPalette::ToolTipBase, colours.mBase);
    setRole(palette, QPalette::ToolTipText, colours.mText);
    // This must come after the All-group calls above, which would otherwise overwrite the disabled
    // text colours.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor::fromRgba(colours.mDisabledText));
    }
    return palette;
}

QString styleSheetFor(const UiPalette &colours, const ChartPalette &chart) {
    QString sheet = packagedSheet();
    // The chart's names are appended after the widget names; replacement runs in that order, so a
    // name present in both palettes takes the widget colour.
    std::vector<std::pair<QString, QRgb>> named = colours.named();
    for (const auto &entry : chart.named()) {
        named.push_back(entry);
    }
    for (const auto &[name, colour] : named) {
        // HexArgb writes "#AARRGGBB", so a colour's alpha reaches the sheet.
        sheet.replace(QLatin1Char('@') + name + QLatin1Char('@'), QColor::fromRgba(colour).name(QColor::HexArgb));
    }
    static const QRegularExpression leftOver(QStringLiteral("@[A-Za-z]+@"));
    // Only the first unreplaced name is logged; others show only once this one is fixed.
    if (const QRegularExpressionMatch unknown = leftOver.match(sheet); unknown.hasMatch()) {
        spdlog::error("style: the style sheet names no colour {}", unknown.captured());
    }
    return sheet;
}

void setTone(QWidget &widget, Tone tone) {
    widget.setProperty(TONE, static_cast<int>(tone));
    // The widget's own palette is copied and only its three text roles change, leaving its other
    // colours as they were.
    QPalette palette = widget.palette();
    const QColor colour = QColor::fromRgba(toneColour(uiPalette(), tone));
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

void refreshTone(QWidget &widget) {
    const QVariant tone = widget.property(TONE);
    // A widget never given a tone has no valid property and is left untouched.
    if (tone.isValid()) {
        setTone(widget, static_cast<Tone>(tone.toInt()));
    }
}

void applyWidgetStyle(const UiPalette &colours, const ChartPalette &chart) {
    // The cast yields null when the running instance is not a QApplication, so a run without
    // widgets gets no style.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (application == nullptr) {
        return; // the export command paints without widgets
    }
    // Fusion is created only when another style is in use, so repeated theme switches keep the
    // existing style object.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    QApplication::setPalette(widgetPalette(colours));
    application->setStyleSheet(styleSheetFor(colours, chart));
}
