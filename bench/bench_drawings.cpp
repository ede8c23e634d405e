// A chart body of 1600 x 900 (the scene of bench_chartpainter: 300 bars, two overlays, three
// panels, every pattern) with 50 drawings of every tool. Goals: a full paint within 1.1 times the
// same chart without drawings; a crosshair move as fast as without them (the drawings lie in the
// kept chart image); the hit-test of one mouse move over the 50 drawings under 20 µs.

#include "../tests/chart/chartscenes.h"
#include "analysis/indicatorfactory.h"
#include "chart/chartfonts.h"
#include "chart/chartlayers.h"
#include "chart/chartpainter.h"
#include "chart/drawinggeometry.h"
#include "core/appdata.h"
#include "core/translations.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>

namespace {

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 900;
constexpr size_t BARS = 1200;
constexpr int VISIBLE = 300;
constexpr int DRAWINGS = 50;

std::unique_ptr<OffscreenChart> scene() {
    appData.mSymsName = {QStringLiteral("VNM")};
    auto chart =
        scenes::chart(QStringLiteral("m1"), 0, scenes::pricePath(scenes::sessionMinutes(BARS), 52.0, 0.25, 11));
    chart->setting().useAllPatterns = true;
    scenes::enableOnly(chart->chartSymbol(), {"Moving Average", "Bollinger Band", "Relative Strength Index", "MACD",
                                              "Stochastic Oscillator"});
    // BARS minus VISIBLE is 900, so the view starts 300 bars before the newest one and 300 bars
    // are drawn.
    chart->chartSymbol().mDrawBarIdx = static_cast<int64_t>(BARS) - VISIBLE;
    chart->chartSymbol().mLive = false;
    return chart;
}

// Fifty drawings, the tools in turn, spread over the bars and prices in view.
std::vector<Drawing> mixedDrawings(OffscreenChart &chart) {
    // The frame is resolved first because its viewport and price range place every anchor.
    const ChartFrame &frame = chart.resolve(QSize(WIDTH, HEIGHT));
    const std::vector<Bar> &bars = chart.chartSymbol().getDrawBars();
    const auto at = [&](int i, double share) {
        // Spreads the anchor bars over the view with a stride of 37, wrapping short of the last 20
        // bars. With 300 bars in view, i = 10 gives 370 % 280 = 90, the 91st bar in view. This
        // needs more than 20 bars in view.
        const auto index = frame.viewport.first + (i * 37) % (frame.viewport.count - 20);
        // The anchor's price lies the given share of the way from the frame's low to its high.
        return AnchorPoint{bars[static_cast<size_t>(index)].mDateTime,
                           frame.prices.lo + share * (frame.prices.hi - frame.prices.lo)};
    };
    std::vector<Drawing> drawings;
    for (int i = 0; i < DRAWINGS; ++i) {
        // The tools follow ALL_TOOLS in turn and start over after its last.
        Drawing drawing = newDrawing(ALL_TOOLS[static_cast<size_t>(i) % ALL_TOOLS.size()]);
        // Ids run from 1 to 50, one per drawing.
        drawing.id = static_cast<uint64_t>(i) + 1;
        drawing.text = QStringLiteral("note %1").arg(i);
        // The share steps by 0.08 with i % 10, from 0.1 to 0.82. For i = 7 it is 0.66, and the
        // other two points sit at 0.71 and 0.76, so no point rises above 0.92 of the range.
        const double share = 0.1 + 0.8 * (i % 10) / 10.0;
        const std::vector<AnchorPoint> points{at(i, share), at(i + 3, share + 0.05), at(i + 1, share + 0.1)};
        // Each drawing keeps only the first pointCount of the three candidate points its tool
        // takes.
        drawing.points.assign(points.begin(), points.begin() + pointCount(drawing.tool));
        drawings.push_back(drawing);
    }
    return drawings;
}

void paintFull(benchmark::State &state, bool withDrawings) {
    const std::unique_ptr<OffscreenChart> chart = scene();
    if (withDrawings) {
        chart->setDrawings(mixedDrawings(*chart));
    }
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    // The crosshair stays at one point for every pass. The frame is resolved inside each timed
    // pass, so its cost counts as part of the paint.
    chart->setTapPoint(QPointF(400.0, 300.0));
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter canvas(&image);
        ChartPainter(chart->view(), chart->resolve(QSize(WIDTH, HEIGHT))).paint(canvas);
    }
    benchmark::DoNotOptimize(image.constBits());
}

void BM_fullPaintWithoutDrawings(benchmark::State &state) {
    paintFull(state, false);
}

void BM_fullPaintWith50Drawings(benchmark::State &state) {
    paintFull(state, true);
}

void crosshairMove(benchmark::State &state, bool withDrawings) {
    const std::unique_ptr<OffscreenChart> chart = scene();
    if (withDrawings) {
        chart->setDrawings(mixedDrawings(*chart));
    }
    QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
    ChartLayers layers;
    int step = 0;
    for (auto _ : state) {
        // The crosshair moves 4 pixels per pass, from x 400 to 1196, and starts over after 200
        // passes. The layers object lives across passes and keeps its images between them.
        chart->setTapPoint(QPointF(400.0 + (step++ % 200) * 4.0, 300.0));
        QPainter canvas(&image);
        layers.paint(canvas, chart->view(), chart->session().frame(QSizeF(WIDTH, HEIGHT)), 1.0, Qt::white);
    }
    benchmark::DoNotOptimize(image.constBits());
}

void BM_crosshairMoveWithoutDrawings(benchmark::State &state) {
    crosshairMove(state, false);
}

void BM_crosshairMoveWith50Drawings(benchmark::State &state) {
    crosshairMove(state, true);
}

// One mouse move over the chart: what lies under the pointer among the 50 drawings, the frame's
// mapping built as the editor builds it for each event.
void BM_hitTest50Drawings(benchmark::State &state) {
    const std::unique_ptr<OffscreenChart> chart = scene();
    const std::vector<Drawing> drawings = mixedDrawings(*chart);
    const ChartFrame &frame = chart->resolve(QSize(WIDTH, HEIGHT));
    int step = 0;
    for (auto _ : state) {
        // The map is built inside the timed loop, once per move, as the editor builds it for each
        // event.
        const DrawingMap map(priceFrameOf(frame), chart->chartSymbol().getDrawBars(), 1);
        // The pointer walks 300 columns 4 pixels apart from x 100, and seven rows 60 pixels apart
        // from y 40.
        const QPointF pos(100.0 + (step % 300) * 4.0, 40.0 + (step % 7) * 60.0);
        ++step;
        benchmark::DoNotOptimize(hitTest(drawings, map, pos, 3));
    }
}

BENCHMARK(BM_fullPaintWithoutDrawings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullPaintWith50Drawings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_crosshairMoveWithoutDrawings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_crosshairMoveWith50Drawings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hitTest50Drawings)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Set before the application is created, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    spdlog::set_level(spdlog::level::off);
    installIndicatorFactory();
    allTranslations().setNewLanguage(QStringLiteral("en"));
    // Without the chart fonts no benchmark runs, and the program returns 1.
    if (!loadChartFonts()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
