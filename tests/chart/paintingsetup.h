#pragma once

// Pictures painted with the packaged fonts in English, the label sizes measured with them whatever
// measured them before; call through ASSERT_NO_FATAL_FAILURE.

#include "analysis/indicatorfactory.h"
#include "chart/chartfonts.h"
#include "core/appdata.h"
#include "core/translations.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

inline void preparePainting(QStringList names) {
    const std::optional<ChartFonts> fonts = loadChartFonts();
    ASSERT_TRUE(fonts) << "the packaged fonts must load";
    ASSERT_EQ(fonts->text, QStringLiteral("DejaVu Sans"));
    installIndicatorFactory();
    allTranslations().setNewLanguage(QStringLiteral("en"));
    appData.mSymsName = std::move(names);
    appData.mWLabel.reset();
    appData.mHLabel.reset();
}
