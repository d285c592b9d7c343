// The legal-paper rows behind a requisition's stock and service lines: a
// line goes on a requisition only when both tax operations its product or
// service names are on file, and a new line takes its nomenclature and use
// code from them.
#include <cstdio>
#include <string>

#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "purchasing/requisition_line_entry/requisition_line_entry.h"
#include "tables/brazil_taxes.h"

namespace {

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool read_stock_row(const char* stock_key, stockl_row& row) {
    char key[32];
    std::snprintf(key, sizeof key, "%-22.22s", stock_key ? stock_key : "");
    const int saved = errcode;
    const bool found = lp_record_read(LP_READ_EQUAL, 0, key, 0, &row, LP_PRODUCT) != 0;
    errcode = saved;
    return found;
}

bool read_service_row(const char* service, poservl_row& row) {
    char key[32];
    std::snprintf(key, sizeof key, "%-20.20s", service ? service : "");
    const int saved = errcode;
    const bool found = lp_record_read(LP_READ_EQUAL, 0, key, 0, &row, LP_PO_SERVICE) != 0;
    errcode = saved;
    return found;
}

}  // namespace

int poreq_tax_ops_check(const char* code1, const char* code2, int show) {
    // Both are checked, so that the clerk hears of each code missing.
    const int first = lp_tax_op_check(-1, code1, show);
    const int second = lp_tax_op_check(-1, code2, show);
    return first && second ? -1 : 0;
}

int poreq_stock_lp_check(const char* stock_key, int show) {
    stockl_row row{};
    if (!read_stock_row(stock_key, row)) {
        if (show) fpopmsg("no_stock_lp", text(stock_key ? stock_key : "", 22));
        return 0;
    }
    return poreq_tax_ops_check(text(row.icms_op, 4).c_str(), text(row.ipi_op, 4).c_str(), show);
}

int poreq_service_lp_check(const char* service, poreqd_x* line_ext, int show) {
    poservl_row row{};
    // A service without a row names no tax operation.
    if (!read_service_row(service, row)) {
        if (show) fpopmsg("no_service_lp", text(service ? service : "", 20));
        return 0;
    }
    if (line_ext && text(line_ext->use_code, 3).empty()) field_set(line_ext->use_code, text(row.use_code, 3));
    return poreq_tax_ops_check(text(row.icms_op, 4).c_str(), text(row.ipi_op, 4).c_str(), show);
}

void poreq_stock_lp_defaults(const char* stock_key, poreqd_x& line_ext) {
    stockl_row row{};
    read_stock_row(stock_key, row);
    field_set(line_ext.nom_of_merchandise, text(row.nom_merch, 36));
    if (text(line_ext.use_code, 3).empty()) field_set(line_ext.use_code, text(row.use_code, 3));
}
