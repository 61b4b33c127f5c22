// Reading a task of many plasma blocks, from the file to the project: each N, B and Y block finds
// its shape through the hash of the shape's outline, and the macro form's include, whose block
// definitions run over thousands of continued lines, is joined in one pass, so the reading grows
// with the number of blocks, not with its square. A task of many steps reads each block of its
// step macro once per step: the whole reading grows with steps times blocks.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "emit.h"
#include "project.h"
#include "read_quz.h"
#include "test_folders.h"

namespace {

// A task of `rects` plasma rectangles, each with N, B and Y: 3 blocks per rectangle.
quz::Project plasmaTask(int rects, const QList<double>& freqs)
{
    quz::Project p;
    p.name = "plasma";
    p.kernel = quz::X;
    p.freqs = freqs;
    p.box.xMin = 0;
    p.box.xMax = 2000;
    p.box.yMin = 0;
    p.box.yMax = 2000;
    for (int i = 0; i < rects; ++i) {
        quz::Shape s;
        s.id = i + 1;
        s.material = quz::Dielectric;
        s.x1 = 10 + (i % 40) * 45;
        s.x2 = s.x1 + 30;
        s.y1 = 10 + (i / 40) * 45;
        s.y2 = s.y1 + 30;
        s.plasma.nOn = true;
        s.plasma.n = 1e17 * (1 + i % 7);
        s.plasma.bOn = true;
        s.plasma.b = 0.1;
        s.plasma.yOn = true;
        s.plasma.y = 1e9;
        p.shapes.append(s);
    }
    return p;
}

// Several frequencies put the blocks into the macro include file.
void readPlasmaTask(benchmark::State& state, int rects, const QList<double>& freqs)
{
    static int argc = 1;
    static char name[] = "bench_task_reading";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const std::unique_ptr<qortest::PrivateDir> dir = qortest::PrivateDirOrExit("bench_task_reading", "qor_bench");
    const QString folder = QString::fromStdString(dir->Dir());
    const quz::WriteResult w = quz::writeTask(folder, plasmaTask(rects, freqs), {});
    if (!w.ok) {
        state.SkipWithError(w.error.toStdString().c_str());
        return;
    }
    qsizetype shapes = 0;
    for (auto _ : state) {
        const quz::ReadResult r = quz::readQuzFile(folder + QStringLiteral("/plasma.quz"));
        shapes = r.project.shapes.size();
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = double(shapes);
    state.SetComplexityN(state.range(0));
}

void BM_ReadPlasmaTask(benchmark::State& state)
{
    readPlasmaTask(state, int(state.range(0)), {10});
}

void BM_ReadPlasmaTaskWithInclude(benchmark::State& state)
{
    readPlasmaTask(state, int(state.range(0)), {9, 10, 11});
}

// The laboratory layout: the 3,003 blocks in the include's step macro, called once per
// frequency; the argument is the number of steps.
void BM_ReadPlasmaTaskSteps(benchmark::State& state)
{
    QList<double> freqs;
    for (int i = 0; i < state.range(0); ++i)
        freqs << 9 + 0.1 * i;
    readPlasmaTask(state, 1001, freqs);
}

}  // namespace

// 1001 rectangles are the 3,003 blocks of the task that once took 40 s to read, and 10 s more
// when they stood in the include.
BENCHMARK(BM_ReadPlasmaTask)->Arg(125)->Arg(250)->Arg(500)->Arg(1001)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadPlasmaTaskWithInclude)->Arg(125)->Arg(250)->Arg(500)->Arg(1001)->Unit(benchmark::kMillisecond)->Complexity();
// 31 steps of 3,003 blocks: the second laboratory work, which took 4.5 to 8.7 s to open.
BENCHMARK(BM_ReadPlasmaTaskSteps)->Arg(2)->Arg(8)->Arg(16)->Arg(31)->Unit(benchmark::kMillisecond)->Complexity();
