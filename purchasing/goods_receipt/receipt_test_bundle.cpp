// vestrap with doubles of the despatch of released sales orders, the
// rolling back orders, the contracts and the commitments of received
// lines: each call is written to the file POORD_LOG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/screens/startup/startup.h"
#include "common/ledgers/vat/vat.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "tables/vat.h"
#include "tables/purchase_orders.h"

namespace {

void log_line(const char* what, const char* a, const char* b) {
    if (const char* path = std::getenv("POORD_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s %s %s\n", what, a, b);
            std::fclose(f);
        }
    }
}

int despatch(const char* mode, const char* sales_order) {
    log_line("despatch", mode, sales_order);
    return 1;
}

void backorders(const char* stock_key, const char* application) { log_line("backorders", stock_key, application); }

int contract(const pohead_row&, const podet_row& line, double delta) {
    char key[16], qty[32];
    std::snprintf(key, sizeof key, "%.14s", line.order_no);
    std::snprintf(qty, sizeof qty, "%g", delta);
    log_line("contract", key, qty);
    return 0;
}

// Refuses the contract HALTED for receipts.
bool contract_check(const char* contract, const char* line_key) {
    log_line("check", contract, line_key ? line_key : "-");
    return std::string(contract) != "HALTED";
}

int commitment(const pohead_row&, const char*, const podet_row& before, const podet_row& after, const podetc_row*,
               int closed_short, const cevat_row* vat, const cevat_ext* vat_x) {
    char key[16], what[160], code[64] = "";
    std::snprintf(key, sizeof key, "%.14s", after.order_no);
    // The VAT code row passed, with its rate and unrecoverable share.
    if (vat && vat_x)
        std::snprintf(code, sizeof code, " vat %.3s %g %g", vat->vat_code, vat->rate, vat_x->non_recov_rate);
    std::snprintf(what, sizeof what, "%g>%g%s%s", before.qty_ordered, after.qty_ordered, closed_short ? " short" : "",
                  code);
    log_line("commitment", key, what);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    porecp_set_despatch(despatch);
    porecp_set_backorders(backorders);
    porecp_set_contract_update(contract);
    porecp_set_contract_check(contract_check);
    porecp_set_commitments(commitment);
    return bundle_main(argc, argv);
}
