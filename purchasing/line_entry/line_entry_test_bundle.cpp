// The vestrap bundle with a test double for the line details: an accepted
// product or service line takes the quantity POLINE_QTY (default 12) at
// the cost POLINE_COST (default 5) in its stock unit, and under deferred
// update lists the on-order update of goods receipt is a double that
// writes the stock key and quantity to POORD_LOG. The services of later
// work (planning notes, commitments, contracts, EC rows) are doubles that
// write what they were asked to POORD_LOG, and fail when POLINE_LATER_FAIL
// names them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/screens/startup/startup.h"
#include "platform/base/strings.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry_internal.h"

namespace {

double env_number(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

int details(poord_run&, poline_edit& e) {
    if (std::getenv("POLINE_REFUSE")) return 0;
    const double qty = env_number("POLINE_QTY", 12);
    const double cost = env_number("POLINE_COST", 5);
    e.line.tran_order_qty = e.line.tran_orig_orderq = qty;
    poord_line_quantities(e.line);
    e.line.tran_exp_cost = e.line.tran_exp_fcost = cost;
    e.line.local_expect_cost = e.line.foreign_exp_cost = cost;
    return 1;
}

int onorder(stock_row& stock, double qty, int) {
    if (const char* path = std::getenv("POORD_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "onorder %s/%s %g\n", std::string(rtrim(field_text(stock.warehouse))).c_str(),
                         std::string(rtrim(field_text(stock.product))).c_str(), qty);
            std::fclose(f);
        }
    }
    return std::getenv("POLINE_ONORDER_FAIL") ? -1 : 0;
}

void logged(const std::string& text) {
    if (const char* path = std::getenv("POORD_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", text.c_str());
            std::fclose(f);
        }
    }
}

int answer(const char* name) {
    const char* failing = std::getenv("POLINE_LATER_FAIL");
    return failing && std::string(failing) == name ? 0 : 1;
}

std::string key_of(const podet_row* line) { return line ? std::string(line->order_no, 14) : "-"; }

poline_later_hooks later_doubles() {
    poline_later_hooks h;
    h.mr_texts_delete = [](const char* key) {
        logged(std::string("mr_texts_delete ") + key);
        return answer("mr_texts_delete");
    };
    h.ponlcom_line = [](const pohead_row&, const podet_row* old_line, const podet_row* line) {
        logged("ponlcom_line " + key_of(old_line) + " " + key_of(line));
        return answer("ponlcom_line");
    };
    h.ponlcom_order_reverse = [](const pohead_row& header) {
        logged("ponlcom_order_reverse " + std::string(rtrim(field_text(header.order_no))));
        return answer("ponlcom_order_reverse");
    };
    h.contract_actuals_update = [](const pohead_row&, const podet_row* old_line, const podet_row* line) -> const char* {
        logged("contract_actuals_update " + key_of(old_line) + " " + key_of(line));
        return answer("contract_actuals_update") ? "" : nullptr;
    };
    h.contract_lists_item = [](const char* contract, const podet_row& line, char kind) {
        // The contract delivers what POLINE_CONTRACT_ITEMS names (default P1).
        const char* items = std::getenv("POLINE_CONTRACT_ITEMS");
        const std::string listed = std::string(",") + (items ? items : "P1") + ",";
        const std::string product(rtrim(field_text(line.product)));
        logged(std::string("contract_lists_item ") + contract + " " + kind + " " + product);
        return listed.find("," + product + ",") != std::string::npos ? 1 : 0;
    };
    h.ec_po_line_set = [](const pohead_row&, const podet_row& line) {
        logged("ec_po_line_set " + key_of(&line));
        return 1;
    };
    h.ec_record_delete = [](const char* key) {
        logged(std::string("ec_record_delete ") + key);
        return 1;
    };
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    poline_set_details(details);
    poline_set_onorder_update(onorder);
    poline_set_later_hooks(later_doubles());
    return bundle_main(argc, argv);
}
