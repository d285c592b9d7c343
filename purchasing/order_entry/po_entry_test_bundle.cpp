// The vestrap bundle with the doubles of the tests in the places of later
// work: line entry writes one line (cost POORD_LINE_COST, default 10) to
// the order held and, with POORD_LINE_FATAL set, then ends the program as
// a stock error; the header keys and the instant print write what they
// were asked to the file named by POORD_LOG; supplier authority refuses
// supplier S002.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/startup/startup.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"

namespace {

void log_line(const std::string& text) {
    if (const char* path = std::getenv("POORD_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", text.c_str());
            std::fclose(f);
        }
    }
}

int writing_lines(poord_run& r) {
    podet_row line{};
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s%4d", std::string(rtrim(field_text(r.o.header.order_no, 10))).c_str(), 1);
    std::memcpy(line.order_no, key, 14);
    line.line_type[0] = 'P';
    field_set(line.warehouse, "01");
    field_set(line.product, "P1");
    const char* cost = std::getenv("POORD_LINE_COST");
    line.tran_order_qty = line.qty_ordered = 1;
    line.tran_exp_cost = line.tran_exp_fcost = cost ? std::atof(cost) : 10;
    const int written = dbi_write(r.t.line, &line, sizeof line, 0);
    log_line("lines " + std::string(rtrim(field_text(r.o.header.order_no, 10))) + " written " +
             std::to_string(written));
    if (std::getenv("POORD_LINE_FATAL")) poord_fatal(r, "syserr_st", -99);
    return 0;
}

int logging_keys(poord_run& r, int key) {
    log_line("key " + std::to_string(key) + " " + std::string(rtrim(field_text(r.o.header.order_no, 10))));
    return 0;
}

int logging_print(const char* order) {
    log_line("print " + std::string(rtrim(order)));
    return 1;
}

// Supplier authority: S002 is refused to every user.
int authorised(const char*, const char* supplier) { return std::string(rtrim(supplier)) != "S002"; }

}  // namespace

int main(int argc, char** argv) {
    poord_set_line_entry(writing_lines);
    poord_set_header_keys(logging_keys);
    poord_set_instant_print(logging_print);
    poord_switch_hooks hooks;
    hooks.supplier_authorised = authorised;
    poord_set_switch_hooks(hooks);
    return bundle_main(argc, argv);
}
