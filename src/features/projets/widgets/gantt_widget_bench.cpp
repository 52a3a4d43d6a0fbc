// One viewport of the planning chart painted into an offscreen image, for a
// 1 000-task outline over two years, beside the cost of clearing the same
// image alone.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "features/projets/widgets/gantt_widget.h"
#include "bench_kit.h"

namespace tavrin::projets {
namespace {

// Builds the same tasks on each run, so that timings can be compared: names, statuses, dates and
// progress all follow from the index.
std::vector<Tache> gwbTasks() {
    std::vector<Tache> out;
    for (int i = 0; i < ::tavrin::banc::echelle(1000); ++i) {
        Tache t;
        t.id = "tache_" + std::to_string(i);
        t.projetId = "p";
        t.nom = "Tâche " + std::to_string(i);
        t.statutId = i % 3 ? "statut_todo" : "statut_done";
        // Since 73 and 700 share no factor, the start offsets do not repeat within 700 tasks. Task
        // 1 asks for 74 January, which DateTime::local has to carry to 15 March, and ends four
        // days later.
        t.dateDebut = DateTime::local(2025, 1, 1 + (i * 73) % 700);
        t.dateFin = DateTime::local(2025, 1, 1 + (i * 73) % 700 + 3 + i % 20);
        t.pourcentageAcheve = (i % 10) / 10.0;
        t.estJalon = i % 50 == 0;
        out.push_back(std::move(t));
    }
    return out;
}

// The widget and its data are set up outside the timed loop, so only renderViewport and the
// painter's own start and end are measured.
void BM_GanttViewport(benchmark::State& state) {
    banc::applicationBanc();
    GanttWidget w;
    w.resize(1280, 720);
    w.setData(gwbTasks(), ProjetStatut::defauts(), DateTime::local(2025, 1, 1), DateTime::local(2026, 12, 31), "tache_10");
    // Somewhere in the middle of both ranges.
    w.verticalScrollBar()->setValue(w.verticalScrollBar()->maximum() / 2);
    // Must follow setData, which gives the scroll bars their ranges; before it, the maximum would
    // not reflect these tasks.
    w.horizontalScrollBar()->setValue(w.horizontalScrollBar()->maximum() / 2);
    QImage image(w.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        w.renderViewport(p, image.rect());
        p.end();
        // Keeps the compiler from treating the painted pixels as unused.
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["jours"] = w.range().nbDays;
}
BENCHMARK(BM_GanttViewport)->Unit(benchmark::kMillisecond);

// The baseline: the same white fill that renderViewport begins with, on a 1280 by 720 image.
void BM_GanttViewportBlankImage(benchmark::State& state) {
    banc::applicationBanc();
    QImage image(QSize(1280, 720), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_GanttViewportBlankImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin::projets
