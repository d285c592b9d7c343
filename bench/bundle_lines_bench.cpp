// Bundle lines at scale: 10 bundle lines of 100 components each (1,000
// component lines over 100 products with queue layers) and 20 of them
// (2,000 lines), each run exploding every bundle, allocating its
// components for whole bundles, writing its lines and despatching the
// order through despatch confirmation's bundle despatch. The ratio of the
// two is printed after the runs (the target is at most 2.2, and 1,000
// lines within a second); each size counts the best of three runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/order_bench_support.h"
#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/bundle_lines/bundle_explosion.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/bundle_lines/bundle_despatch.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/bundle_structures.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// Builds a company of stock, queue layers and one bundle structure on first use, then times whole
// orders against it. Each size goes through best_of_three to run_lines, which prepares the company
// in the parent and does the order work in a child. There the explosion yields a linked list,
// allocation puts quantities on it, the list becomes order lines, and despatch works from the
// committed lines. A failed check ends the child with an exit code of its own, so the code tells
// which step broke.
constexpr int kProducts = 100;
constexpr int kComponents = 100;

// Empty until company() has run, which is how a later call knows to return at once.
std::string root;
std::map<int, bench_timing> taken;

// Gives the whole stock key, warehouse first: 7 becomes product P007 in warehouse 01. Callers copy
// 22 bytes of it or skip the first two to reach the product.
std::string product_key(int n) {
    char key[STOCK_KEY_LENGTH + 1];
    char code[8];
    std::snprintf(code, sizeof code, "P%03d", n);
    stock_key(key, "01", code);
    return key;
}

// The products, their queue layers and bundle KIT of 100 components of
// one unit each, once per company.
void company() {
    if (!root.empty()) return;
    root = bench_company_make("bundles", true);
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ST_INSTAL", "YES"}, {"STLIFOFIFO", "FIFO"}, {"STQTYDEC", "0"}, {"STVALDEC", "2"}, {"LOCALDEC", "2"}})
        bench_key_set(k, v);
    for (int n = 0; n < kProducts; ++n) {
        stock_row s{};
        stock_record_clear(s);
        stock_row_key_set(s, product_key(n));
        field_set(s.number_of_dp, "0");
        s.units = 1e6;
        s.current_cost = s.standard_cost = 1.5;
        bench_row_write("st/stock.m", &s, sizeof s);
        for (int l = 1; l <= 3; ++l) {
            stque_row q{};
            const std::string key = product_key(n);
            std::memcpy(q.stock_key, key.data(), 22);
            char seq[8];
            std::snprintf(seq, sizeof seq, "%06d", l);
            field_set(q.sequence, seq);
            q.passed[0] = 'Y';
            char k[40];
            // 22 key characters, six nines and a six-digit sequence make 34, which fits k with its
            // terminator; layer 2 ends in 999999000002.
            std::snprintf(k, sizeof k, "%.22s999999%s", key.c_str(), seq);
            field_set(q.expiry_key, k);
            // A run takes one unit of a product per bundle, 20 at most, so the layers do not run
            // short however often the runs repeat.
            q.quantity = q.free_quantity = 1e5;
            q.unit_cost = 1.0 + l;
            bench_row_write("st/stque.m", &q, sizeof q);
        }
    }
    stock_row kit{};
    stock_record_clear(kit);
    stock_row_key_set(kit, "01", "KIT");
    kit.stock_type[0] = 'B';
    bench_row_write("st/stock.m", &kit, sizeof kit);
    for (int c = 0; c < kComponents; ++c) {
        bmassd_row b{};
        // Text fields not set below stay blank instead of holding zero bytes. The quantity has to
        // be set after this, because a number made of space bytes is not zero.
        std::memset(&b, ' ', sizeof b);
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, "01", "KIT");
        std::memcpy(b.parent_key, key, 22);
        char pos[4];
        std::snprintf(pos, sizeof pos, "%03d", c);
        std::memcpy(b.position, pos, 3);
        b.alternative = '0';
        std::memcpy(b.expiry_day, "999999", 6);
        b.sequence[1] = '\0';
        std::memcpy(b.comp_warehouse, "01", 2);
        field_set(b.comp_product, field_text(product_key(c % kProducts).c_str() + 2, 20));
        field_set(b.unit, "EA");
        field_set(b.comp_type, "P");
        field_set(b.description, "Component");
        field_set(b.qty_decimals, "0");
        b.qty_per_bundle = 1;
        bench_row_write("bm/bmassd.m", &b, sizeof b);
    }
    // Ends the parent's database access before a child starts, as each child opens the company for
    // itself.
    dbi_shutdown();
}

// One order of bundles bundle lines exploded, allocated, written and
// despatched, in a process of its own.
bench_timing run_lines(int lines) {
    company();
    // Counted in the parent, since an increment made in the child would be lost with it. Orders
    // stay in the company, so the fourth run needs its own number, B00004, whatever its size.
    static int runs = 0;
    ++runs;
    const int bundles = lines / kComponents;
    return bench_in_child("bundles", [&] {
        if (db_company_open("bench") < 0) _exit(1);
        bench_stock_run();
        setapp("op", "despatch_confirm", 10);
        char order[12];
        std::snprintf(order, sizeof order, "B%05d", runs);
        ophead_row h{};
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order);
        field_set(h.customer, "C1");
        h.status[0] = '6';
        bench_row_write("op/ophead.m", &h, sizeof h);
        dbi_handle handle;
        AOpen("op/opdet.m", nullptr, 0, handle.out(), 1, 0);
        // The clock starts after the header is written and the line table opened, so only the
        // bundle work, the commit and the despatch are timed.
        const bench_clock clock;
        int number = 0;
        // Line entry writes an order's lines inside the transaction of its pass.
        dbi_transaction pass;
        for (int b = 0; b < bundles; ++b) {
            char key[STOCK_KEY_LENGTH + 1];
            stock_key(key, "01", "KIT");
            bundle_node* list = nullptr;
            // The count check stops a short explosion from passing as a fast run.
            if (bundle_explode_level(key, list, 1) != 0 || bundle_list_count(list) != kComponents) _exit(2);
            opdet_row bundle{};
            opdet_x x{};
            opdet_new_line(bundle, x, order, ++number, "EA");
            field_set(bundle.line_type, "B");
            field_set(bundle.warehouse, "01");
            field_set(bundle.product, "KIT");
            bundle.ordered_qty = bundle.allocated_qty = bundle.sell_ordered_qty = bundle.sell_allocated_qty = 1;
            field_set(bundle.stock_qty_decs, "0");
            // Must come before the component lines are written, as they take their allocated
            // quantity from the list. Success is -1 here, not zero.
            if (bundle_allocate_components(OPMODE_SALES_ORDER, false, list, bundle, 0, true, false, nullptr) != -1)
                _exit(3);
            if (!opdet_write(handle.get(), bundle, x)) _exit(4);
            for (const bundle_node* n = list; n; n = n->next) {
                opdet_row c{};
                opdet_x cx{};
                opdet_new_line(c, cx, order, ++number, "EA");
                opdet_bundle_link(c.bundle_link, bundle);
                field_set(c.line_type, "P");
                field_set(c.warehouse, "01");
                field_set(c.product, field_text(n->code + 2, 20));
                field_set(c.stock_qty_decs, "0");
                c.ordered_qty = c.sell_ordered_qty = n->required;
                c.allocated_qty = c.sell_allocated_qty = n->allocated;
                if (!opdet_write(handle.get(), c, cx)) _exit(5);
            }
            bundle_list_free(list);
        }
        if (pass.commit() < 0) _exit(8);
        handle.reset();
        opdent_set_bundle_despatch(bundle_despatch);
        ophead_row header{};
        ophead_x header_x{};
        opdent_line_run run;
        // Loaded before the fields below are set, so that the settings cannot overwrite them.
        opdent_line_settings_load(run);
        run.mode = OPDENT_MODE_UNATTENDED;
        AOpen("op/ophead.m", nullptr, 0, &run.header_handle, 1, 0);
        AOpen("op/opdet.m", nullptr, 0, &run.line_handle, 1, 0);
        AOpen("st/stock.m", nullptr, 0, &run.stock_handle, 1, 0);
        if (!ophead_read(run.header_handle, order, 0, header, header_x)) _exit(6);
        // The run keeps pointers to these locals, so they must outlive the despatch call.
        run.header = &header;
        run.header_x = &header_x;
        run.memo_number = runs;
        // The bundle's own line counts too: 10 bundles give 10 * 101 = 1,010 lines, not 1,000.
        if (opdent_despatch_all(run) != bundles * (kComponents + 1)) _exit(7);
        return clock.taken();
    });
}

bench_timing best_of_three(int lines) { return bench_best_of_three(run_lines, lines); }

void BM_BundleLines(benchmark::State& state) { bench_order_runs(state, taken, best_of_three); }
// Manual time reports what the child measured, leaving out company set-up and process start.
BENCHMARK(BM_BundleLines)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_lines_main(argc, argv, root, taken); }
