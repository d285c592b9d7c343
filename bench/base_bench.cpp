// Costs of the runtime basics that sit on every hot path.
#include <benchmark/benchmark.h>

#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"

// Times one call per iteration on a fixed input for a rounding, a date check and a string compare,
// with DoNotOptimize keeping the compiler from dropping results that are otherwise unused.
static void BM_pellround(benchmark::State& state) {
    double v = 1234.5675;
    for (auto _ : state) benchmark::DoNotOptimize(pellround(v, 2, 0));
}
BENCHMARK(BM_pellround);

static void BM_datchk(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(datchk("16/12/26"));
}
BENCHMARK(BM_datchk);

static void BM_scomp(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(_scomp("ABC123      ", "ABC123"));
}
BENCHMARK(BM_scomp);
