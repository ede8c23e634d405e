// Painting one chart body of 1600 x 900 into an image: 300 visible bars of 1,200 with volume, the
// moving average and Bollinger bands, three panels (RSI, MACD, Stochastic), every candlestick
// pattern and a crosshair. Goals: a full paint under 2 ms, a paint where only the crosshair moved
// under 0.5 ms (a window keeps the chart under and over the crosshair between paints), and one
// zoom step by Ctrl + wheel (the model's update, the frame and the paint) within 1.1 times a full
// paint of as many bars. The scene keeps the preset viewport of a phone, so that its 300 bars stay
// 300 bars; the zoom step is a desktop's continuous one, drawing its chart full.

#include "../tests/chart/chartscenes.h"
#include "analysis/indicatorfactory.h"
#include "chart/chartfonts.h"
#include "chart/chartlayers.h"
#include "chart/chartpainter.h"
#include "chart/chartsession.h"
#include "core/appdata.h"
#include "platform/formfactor.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <memory>

namespace {

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 900;
constexpr size_t BARS = 1200;
constexpr int VISIBLE = 300;

std::unique_ptr<OffscreenChart> scene(FormFactor form = FormFactor::Phone) {
    setFormFactor(form);
    appData.mSymsName = {QStringLiteral("VNM")};
    // Zoom preset 0 (4 pixels per bar) fits more than 300 bars: the view starts 300 bars before the
    // newest one, scrolled back, so 300 are drawn.
    auto chart =
        scenes::chart(QStringLiteral("m1"), 0, scenes::pricePath(scenes::sessionMinutes(BARS), 52.0, 0.25, 11));
    chart->setting().useAllPatterns = true;
    scenes::enableOnly(chart->chartSymbol(), {"Moving Average", "Bollinger Band", "Relative Strength Index", "MACD",
                                              "Stochastic Oscillator"});
    chart->chartSymbol().mDrawBarIdx = static_cast<int64_t>(BARS) - VISIBLE;
    chart->chartSymbol().mLive = false;
    return chart;
}

ChartView viewOf(OffscreenChart &chart, QPointF tap) {
    chart.setTapPoint(tap);
    return ChartView{chart.setting(), chart.chartSymbol(), tap, {}, false, false};
}

// Everything painted in one pass, into a cleared image, as the export command paints.
void BM_fullPaint(benchmark::State &state) {
    const std::unique_ptr<OffscreenChart> chart = scene();
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter canvas(&image);
        ChartPainter(viewOf(*chart, QPointF(400.0, 300.0)), chart->resolve(QSize(WIDTH, HEIGHT))).paint(canvas);
    }
    benchmark::DoNotOptimize(image.constBits());
}

// Only the crosshair moved since the last paint (a hover): a window reuses the chart it kept under
// and over the crosshair and paints only the crosshair, its labels and the pattern names.
void BM_crosshairMove(benchmark::State &state) {
    const std::unique_ptr<OffscreenChart> chart = scene();
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    ChartLayers layers;
    int step = 0;
    for (auto _ : state) {
        const QPointF tap(400.0 + (step++ % 200) * 4.0, 300.0);
        QPainter canvas(&image);
        layers.paint(canvas, viewOf(*chart, tap), chart->session().frame(QSizeF(WIDTH, HEIGHT)), 1.0, Qt::white);
    }
    benchmark::DoNotOptimize(image.constBits());
}

// The first hover after a change: the paint that makes the kept images (paid once per change).
void BM_firstCrosshairMove(benchmark::State &state) {
    const std::unique_ptr<OffscreenChart> chart = scene();
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    ChartLayers layers;
    for (auto _ : state) {
        state.PauseTiming();
        layers.invalidate();
        {
            QPainter canvas(&image);
            layers.paint(canvas, viewOf(*chart, QPointF(400.0, 300.0)), chart->session().frame(QSizeF(WIDTH, HEIGHT)),
                         1.0, Qt::white);
        }
        state.ResumeTiming();
        QPainter canvas(&image);
        layers.paint(canvas, viewOf(*chart, QPointF(404.0, 300.0)), chart->session().frame(QSizeF(WIDTH, HEIGHT)), 1.0,
                     Qt::white);
    }
    benchmark::DoNotOptimize(image.constBits());
}

// A desktop chart whose bar width alternates, one wheel notch apart, around the width that fits the
// full paint's 300 bars: by turns 335 and 268 bars, 300 on average, so that a zoom step is compared
// with a paint of as many bars. (Starting at 4 pixels, as the first measure did, drew 385 and 308
// bars by turns, 15 % more than the full paint, and that alone made a step 1.2 times a paint.)
std::unique_ptr<OffscreenChart> zoomScene() {
    std::unique_ptr<OffscreenChart> chart = scene(FormFactor::Desktop);
    chart->resolve(QSize(WIDTH, HEIGHT));
    const double fitsVisible = (WIDTH - appData.mWLabel.value_or(0.0)) / VISIBLE;
    chart->setting().barWidth = fitsVisible / std::sqrt(ZOOM_STEP);
    chart->resolve(QSize(WIDTH, HEIGHT));
    return chart;
}

// One notch of Ctrl + wheel, in and out by turns, around the middle of a desktop chart: the
// model's zoom, the frame resolved anew and a full paint.
void BM_zoomStep(benchmark::State &state) {
    const std::unique_ptr<OffscreenChart> chart = zoomScene();
    ChartSession &session = chart->session();
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    bool in = true;
    for (auto _ : state) {
        image.fill(Qt::white);
        session.zoomAt(WIDTH / 2.0, in ? ZOOM_STEP : 1.0 / ZOOM_STEP);
        in = !in;
        QPainter canvas(&image);
        ChartPainter(viewOf(*chart, QPointF(400.0, 300.0)), session.frame(QSizeF(WIDTH, HEIGHT))).paint(canvas);
    }
    benchmark::DoNotOptimize(image.constBits());
}

// The model's share of a zoom step: the zoom and the frame, without painting.
void BM_zoomModel(benchmark::State &state) {
    const std::unique_ptr<OffscreenChart> chart = zoomScene();
    ChartSession &session = chart->session();
    bool in = true;
    for (auto _ : state) {
        session.zoomAt(WIDTH / 2.0, in ? ZOOM_STEP : 1.0 / ZOOM_STEP);
        in = !in;
        benchmark::DoNotOptimize(session.frame(QSizeF(WIDTH, HEIGHT)).viewport.count);
    }
}

// What the clearing alone costs, to tell it from the painting.
void BM_clearOnly(benchmark::State &state) {
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_fullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_crosshairMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_firstCrosshairMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zoomStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zoomModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_clearOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    spdlog::set_level(spdlog::level::off);
    installIndicatorFactory();
    if (!loadChartFonts()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
