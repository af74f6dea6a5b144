// The board's refresh tick, measured against the cost of stat()ing the three files it reads:
// the tick when nothing changed (memo files of 10 and 32,767 records), the tick after another
// desk changed person.dat or appended a memo, the every-tenth-tick full read, and the full read
// on every tick that the board did before it kept stamps. The ratios the targets are stated in
// are printed at the end, from this one run.
#include "BenchDesk.h"

#include "board/HostFiles.h"
#include "board/RefreshCache.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

using bench::Desk;

// One refresh as the board runs it: pathfile.dat, the unread memos, person.dat.
void tick(kz::RefreshCache &cache, Desk &d)
{
    cache.loadDataFolder(d.state, d.paths);
    cache.countUnread(d.state, d.paths);
    if (!d.state.personFileMissing) cache.loadPersons(d.state, d.paths);
}

void readsCounter(benchmark::State &state, const kz::RefreshCache &cache, const kz::RefreshCache::Reads &before)
{
    const auto &r = cache.reads();
    state.counters["reads_per_tick"] = benchmark::Counter(double(r.dataFolder - before.dataFolder + r.persons - before.persons
                                          + r.memoFull - before.memoFull + r.memoTail - before.memoTail),
                                                          benchmark::Counter::kAvgIterations);
}

void StatThreeFiles(benchmark::State &state)
{
    Desk d(101, 10);
    const kz::HostPath a(d.pathFile()), b(d.personsFile()), c(d.memoFile());
    for (auto _ : state) {
        benchmark::DoNotOptimize(kz::hostFileInfo(a));
        benchmark::DoNotOptimize(kz::hostFileInfo(b));
        benchmark::DoNotOptimize(kz::hostFileInfo(c));
    }
}
BENCHMARK(StatThreeFiles)->Unit(benchmark::kMicrosecond);

void TickNoChange(benchmark::State &state)
{
    Desk d(101, int(state.range(0)));
    kz::RefreshCache cache;
    tick(cache, d);
    const auto before = cache.reads();
    for (auto _ : state) tick(cache, d);
    readsCounter(state, cache, before);
}
BENCHMARK(TickNoChange)->ArgName("memo_records")->Arg(10)->Arg(32767)->Unit(benchmark::kMicrosecond);

// The safety net: every tenth tick forgets the stamps and reads all three files.
void TickSafetyNet(benchmark::State &state)
{
    Desk d(101, int(state.range(0)));
    kz::RefreshCache cache;
    for (auto _ : state) {
        cache.forgetAll();
        tick(cache, d);
    }
}
BENCHMARK(TickSafetyNet)->ArgName("memo_records")->Arg(10)->Arg(32767)->Unit(benchmark::kMicrosecond);

// The tick before stamps: every file read whole every time.
void TickReadEverything(benchmark::State &state)
{
    Desk d(101, int(state.range(0)));
    for (auto _ : state) {
        kz::loadDataFolder(d.state, d.paths);
        kz::countUnread(d.state, d.paths);
        kz::loadPersons(d.state, d.paths);
    }
}
BENCHMARK(TickReadEverything)->ArgName("memo_records")->Arg(10)->Arg(32767)->Unit(benchmark::kMicrosecond);

// Another desk rewrote person.dat (one destination changed) between two ticks.
void TickPersonsChanged(benchmark::State &state)
{
    Desk d(101, 10);
    kz::RefreshCache cache;
    tick(cache, d);
    const auto before = cache.reads();
    for (auto _ : state) {
        state.PauseTiming();
        d.changePersonsElsewhere();
        state.ResumeTiming();
        tick(cache, d);
    }
    readsCounter(state, cache, before);
}
BENCHMARK(TickPersonsChanged)->Unit(benchmark::kMicrosecond);

// Another desk appended a memo for this desk's user between two ticks: only the new record is read.
void TickMemoAppended(benchmark::State &state)
{
    Desk d(101, 32767);
    kz::RefreshCache cache;
    tick(cache, d);
    const QString path = d.memoFile();
    kz::MemoRecord r;
    r.status = 1;
    r.recipient = d.state.userName;
    r.message = QStringLiteral("折り返しお電話ください。");
    const QByteArray record = r.toBytes().bytes;
    long n = 0;
    const auto before = cache.reads();
    for (auto _ : state) {
        state.PauseTiming();
        QFile f(path);
        if (!f.open(QIODevice::Append)) state.SkipWithError("memo file");
        f.write(record);
        f.close();
        bench::ageFile(path, ++n);
        state.ResumeTiming();
        tick(cache, d);
    }
    readsCounter(state, cache, before);
}
BENCHMARK(TickMemoAppended)->Unit(benchmark::kMicrosecond);

// Console output as usual, and the CPU time per iteration of each run kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(kz::isTerminal(stdout) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median of the repetitions stands for the benchmark.
        for (const Run &run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                cpu[name] = run.GetAdjustedCPUTime(); // in the run's time unit
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians.count(name))
                cpu[name] = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate) medians.insert(name);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ratio = [this](const char *what, const std::string &a, const std::string &b, double limit) {
            if (!cpu.count(a) || !cpu.count(b)) return;
            const double r = cpu[a] / cpu[b];
            std::printf("%-58s %7.2f  (target <= %.1f) %s\n", what, r, limit, r <= limit ? "met" : "NOT MET");
        };
        std::printf("\nRatios of CPU time per tick, this run:\n");
        ratio("no-change tick / stat() of the three files", "TickNoChange/memo_records:10", "StatThreeFiles", 2.0);
        ratio("no-change tick, 32767 records / 10 records", "TickNoChange/memo_records:32767",
              "TickNoChange/memo_records:10", 1.2);
        if (cpu.count("TickPersonsChanged"))
            std::printf("%-58s %7.1f us (target < 1000 us)\n", "tick after person.dat changed",
                        cpu["TickPersonsChanged"]);
        if (cpu.count("TickSafetyNet/memo_records:32767") && cpu.count("TickNoChange/memo_records:32767"))
            std::printf("%-58s %7.1f us\n", "mean tick incl. every tenth full read, 32767 records",
                        (9 * cpu["TickNoChange/memo_records:32767"] + cpu["TickSafetyNet/memo_records:32767"]) / 10);
    }

private:
    std::map<std::string, double> cpu;
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
