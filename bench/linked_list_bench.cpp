// Costs of the keyed in-memory list on work lists of many thousands of rows:
// building in key order, finding by key, and reading by position.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "records/lists/linked_list.h"

namespace {

struct row {
    char product[20];
    char warehouse[4];
    char date[8];
    double qty;
};

ll_list make_list() {
    ll_list l{};
    l.data_size = sizeof(row);
    l.dup_mode = 'D';
    l.key_count = 3;
    l.key_offset[0] = 0;
    l.key_length[0] = 24;  // product and warehouse
    l.key_offset[1] = 24;
    l.key_length[1] = 8;   // date
    l.key_length[2] = 0;   // order of writing
    ll_create(&l);
    return l;
}

// Rows in a scattered key order, as a selection over a table gives them.
row make_row(long i, long n) {
    row r{};
    const long k = (i * 7919) % n;
    char text[48];
    std::snprintf(text, sizeof text, "PRD%08ld", k);
    std::memcpy(r.product, text, std::strlen(text));
    std::memcpy(r.warehouse, "MAIN", 4);
    std::snprintf(text, sizeof text, "%07ld", (k * 31) % 100000);
    std::memcpy(r.date, text, std::strlen(text));
    r.qty = static_cast<double>(i);
    return r;
}

ll_list filled(long n) {
    ll_list l = make_list();
    for (long i = 0; i < n; ++i) {
        const row r = make_row(i, n);
        ll_write(&l, &r);
    }
    return l;
}

void BM_ll_build(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        ll_list l = filled(n);
        benchmark::DoNotOptimize(l.count);
        ll_destroy(&l);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ll_build)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ll_find(benchmark::State& state) {
    const long n = state.range(0);
    ll_list l = filled(n);
    long i = 0;
    row out{};
    for (auto _ : state) {
        row want = make_row(i++ % n, n);
        benchmark::DoNotOptimize(ll_read(&l, 'D', 0, want.product, &out));
    }
    ll_destroy(&l);
}
BENCHMARK(BM_ll_find)->Arg(1000)->Arg(100000);

void BM_ll_read_nth(benchmark::State& state) {
    const long n = state.range(0);
    ll_list l = filled(n);
    long i = 0;
    row out{};
    for (auto _ : state) benchmark::DoNotOptimize(ll_read_nth(&l, static_cast<int>(i++ % n) + 1, 1, nullptr, &out));
    ll_destroy(&l);
}
BENCHMARK(BM_ll_read_nth)->Arg(1000)->Arg(100000);

}  // namespace
