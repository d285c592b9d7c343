// The line list of an order: its count and totals, the page shown, and the
// walk down its rows where the clerk keys warehouse and product and the
// kind of line follows from them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/screens/edition/edition_config.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/purchasing/po_tax_lines/po_tax_lines.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/line_entry/line_entry_internal.h"
#include "purchasing/order_browses/line_item_browse.h"
#include "purchasing/order_browses/order_browses.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/po_line_coding.h"
#include "tables/purchasing_order_browses.h"
#include "tables/receipt_helpers.h"

namespace {

constexpr int PAGE_LINES = 8;
constexpr int POSERV_FILE = 22;
constexpr int POCOMM_FILE = 24;
constexpr int POSINF_FILE = 28;
constexpr int PONLEXT_FILE = 365;
// The slot of ponlext.m that the page display reads the project rows on.
constexpr int PROJECT_SLOT = 3;

poline_details_fn details_hook = nullptr;
poline_matrix_fn matrix_hook = nullptr;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

char lp_kind(const char* line_key, bool add_missing);
void lp_read(poline_edit& e);
bool has_status(const podet_row& line);

// The keys of the order's lines in key order.
std::vector<std::string> line_keys(const poord_run& r) {
    std::vector<std::string> keys;
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
    podet_row line{};
    dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::strncmp(line.order_no, r.o.header.order_no, 10) == 0)
        keys.emplace_back(line.order_no, 14);
    // The order's ICMS line is built again when line entry is left: it is
    // not one of the rows.
    if (using_legal_paper_doc())
        std::erase_if(keys, [](const std::string& k) { return lp_kind(k.c_str(), false) == '1'; });
    return keys;
}

bool line_read(const poord_run& r, const std::string& key_text, podet_row& line, podet_x* ext) {
    char key[24];
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    if (!ext) return dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, &line, sizeof line) >= 0;
    FXMarkColumns(PODET_FILE, -1);
    FileReadx(PODET_FILE, 1, r.t.line, 'D', 1, key, 0, &line, ext, 0, sizeof line, sizeof *ext);
    return errcode >= 0;
}

void totals_show(const poord_run& r) {
    char text[40];
    std::snprintf(text, sizeof text, r.o.value_format, r.o.order_total);
    putfield(r.s.lines_form, "total_value", std::string(trim(text)));
    std::snprintf(text, sizeof text, r.s.local_format, r.o.local_total);
    putfield(r.s.lines_form, "local_value", std::string(trim(text)));
}

// The page the cursor is on, of the order's pages: a page begun for a new
// line after a full one counts among them.
void page_number_show(const poord_run& r, int page) {
    char text[8];
    std::snprintf(text, sizeof text, "%2d", page);
    putfield("order_number", "page_no", text);
    std::snprintf(text, sizeof text, "%2d", std::max(r.o.pages, page));
    putfield("order_number", "page_of", text);
}

// One row of the list showing line (or cleared for nullptr).
void row_show(const poord_run& r, int row, const podet_row* line) {
    const char* form = r.s.lines_form;
    for (const char* f : {"warehouse", "product_code", "quantity", "unit", "value", "description", "comm_desc"})
        putarray(form, f, row, "");
    if (std::strcmp(form, "order_lines_pr") == 0) putarray(form, "project_code", row, "");
    if (!line) return;
    putarray(form, "warehouse", row, text_of(line->warehouse, 2));
    if (line->line_type[0] == 'C') {
        putarray(form, "comm_desc", row, text_of(line->long_description, 40));
        return;
    }
    char text[64];
    putarray(form, "product_code", row, text_of(line->product, 20));
    std::snprintf(text, sizeof text, r.s.qty_format, line->tran_order_qty);
    putarray(form, "quantity", row, std::string(trim(text)));
    putarray(form, "unit", row, text_of(line->unit_code, 6));
    std::snprintf(text, sizeof text, r.o.value_format, pellround(line->tran_order_qty * line->tran_exp_fcost, r.o.value_dp));
    putarray(form, "value", row, std::string(trim(text)));
    putarray(form, "description", row, text_of(line->description, 19));
    if (std::strcmp(form, "order_lines_pr") == 0) {
        // The project of the line's coding row, "O" + line key + "000000".
        const errcode_kept keep;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "O%-14.14s%8s000000", line->order_no, "");
        ponlext_row project{};
        if (FileRead(PONLEXT_FILE, PROJECT_SLOT, 'D', 1, key, 0, &project, 0))
            putarray(form, "project_code", row, text_of(project.project_code, sizeof project.project_code));
    }
}

// The state of the walk down the list.
struct list_walk {
    poord_run& r;
    std::vector<std::string> keys;  // every line of the order, in key order
    int page = 1;
    int row = 1;
    int rows = PAGE_LINES;

    int index() const { return (page - 1) * PAGE_LINES + row - 1; }
    void show() { poline_page_show(r, keys, page, rows); }
    void recount() {
        poline_count(r);
        keys = line_keys(r);
    }
    void advance() {
        if (++row > PAGE_LINES || row > rows) {
            row = 1;
            ++page;
            show();
        }
    }
};

// Sets up a new line of the order on the row.
void new_line(poord_run& r, poline_edit& e) {
    e = poline_edit{};
    poord_line_init(e.line, r.o.header);
}

// The free-text comment of a comment line. True when taken.
bool comment_entry(poord_run& r, poline_edit& e) {
    openform("comments");
    char text[41] = {};
    std::snprintf(text, sizeof text, "%s", text_of(e.line.long_description, 40).c_str());
    fkeys(fmsg("fkeys_comment"));
    allowkey({1, 9, 0});
    const int k = getfield("comments", 0, {{"comment", "", field_ref(text)}});
    allowkey({});
    closform("comments");
    useform(r.s.lines_form);
    if (k == 1 || k < 0) return false;
    field_set(e.line.long_description, text);
    field_pad(e.line.description, sizeof e.line.description, "");
    field_pad(e.line.unit_code, sizeof e.line.unit_code, "");
    e.line.line_type[0] = 'C';
    return true;
}

// With DA0199 the order's supplier must be approved for the line's product
// or service: its posinf.m row (with the sampling and inspection columns)
// marked 'Y'. A supplier without such a row is not approved. False after
// "not_approved_supp".
bool supplier_approved(const poord_run& r, const podet_row& line) {
    if (!using_da0199()) return true;
    const std::string supplier = text_of(r.o.header.supplier_no, sizeof r.o.header.supplier_no);
    char key[RECORD_KEY_MAX + 1] = {};
    if (line.line_type[0] == 'S')
        std::snprintf(key, sizeof key, "%-8.8s%-22.22s", supplier.c_str(), text_of(line.product, 22).c_str());
    else
        std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", supplier.c_str(), text_of(line.warehouse, 4).c_str(),
                      text_of(line.product, 22).c_str());
    posinf_row info{};
    posinf_x info_x{};
    bool approved = false;
    {
        const errcode_kept keep;
        FXMarkColumns(POSINF_FILE, -1);
        FileReadx(POSINF_FILE, 1, -1, 'D', 1, key, 0, &info, &info_x, 0, sizeof info, sizeof info_x);
        approved = errcode >= 0 && info_x.siapproved[0] == 'Y';
    }
    if (!approved) fpopmsg("not_approved_supp", supplier, text_of(line.product, 22));
    return approved;
}

// With DA0534 and a contract on the order, a line without a status must be
// one that the contract delivers ("contract_mats_only" for a product,
// "contract_servs_only" for a service), and its contract line is found
// (terms present then). False when refused.
bool contract_line(poord_run& r, poline_edit& e, char kind, po_contract_terms& terms) {
    terms = po_contract_terms{};
    if (!poline_contract_order(r) || has_status(e.line)) return true;
    const std::string contract = text_of(r.o.x.contract_no, sizeof r.o.x.contract_no);
    const poline_later_hooks& later = poline_later();
    if (later.contract_lists_item && !later.contract_lists_item(contract.c_str(), e.line, kind)) {
        fpopmsg(kind == 'M' ? "contract_mats_only" : "contract_servs_only", contract, text_of(e.line.product, 22));
        return false;
    }
    poord_contract_line(e.existing, r.o.header, e.line, terms);
    return true;
}

// The product of a product line read and the line set up from it. False
// after a refusal; unknown is set when it was "prod_inval".
bool product_setup(poord_run& r, poline_edit& e, bool changed, bool& unknown) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, text_of(e.line.warehouse, 4), text_of(e.line.product, 22));
    stock_row stock{};
    const int status = dbi_read(r.t.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock);
    if (status == MISSING) {
        fpopmsg("prod_inval", text_of(e.line.product, 22));
        unknown = true;
        return false;
    }
    if (status < 0) poord_fatal(r, "syserr_st", status);
    po_contract_terms terms;
    if (!contract_line(r, e, 'M', terms)) return false;
    if (changed) {
        e.line.log_inv_by_qty[0] = 'Y';
        const po_line_settings s = poord_line_settings();
        const po_contract_terms* contract = terms.present ? &terms : nullptr;
        if (!poord_line_units(e.line, &e.ext, &stock, nullptr, true, contract, s, nullptr)) return false;
        if (!supplier_approved(r, e.line)) return false;
        rate_record rate{};
        poord_line_costs(e.line, &e.ext, r.o.header, stock, s, contract, nullptr,
                         poord_order_rate(r.o.x, r.o.header, rate));
        return true;
    }
    return supplier_approved(r, e.line);
}

// The service of a service line read and the line set up from it. False
// after a refusal; unknown is set when it was "prod_inval".
bool service_setup(poord_run& r, poline_edit& e, bool changed, bool& unknown) {
    const int h = FileOpen(POSERV_FILE, 2);
    poserv_row service{};
    char key[24];
    std::snprintf(key, sizeof key, "%-20.20s", text_of(e.line.product, 22).c_str());
    if (h < 0 || dbi_read(h, DBI_EQUAL, key, 1, 0, &service, sizeof service) < 0) {
        fpopmsg("prod_inval", text_of(e.line.product, 22));
        unknown = true;
        return false;
    }
    po_contract_terms terms;
    if (!contract_line(r, e, 'S', terms)) return false;
    if (!supplier_approved(r, e.line)) return false;
    if (!changed) return true;
    field_set(e.line.unit_code, text_of(service.unit, 12));
    field_set(e.line.description, text_of(service.description, 22));
    if (terms.present) {
        rate_record rate{};
        poord_line_contract_service(e.line, &e.ext, r.o.header, terms, poord_order_rate(r.o.x, r.o.header, rate));
    }
    return true;
}

// A standard comment written as comment lines from the walk's row on.
void standard_comment(list_walk& w, const std::string& type, const char* code) {
    poord_run& r = w.r;
    const int h = FileOpen(POCOMM_FILE, 2);
    pocomm_row comment{};
    char key[16];
    std::snprintf(key, sizeof key, "%-6.6s", code);
    if (h < 0 || dbi_read(h, DBI_EQUAL, key, 1, 0, &comment, sizeof comment) < 0) {
        fpopmsg("no_comm", code);
        return;
    }
    const char* texts[] = {comment.line1, comment.line2, comment.line3, comment.line4, comment.line5, comment.line6};
    bool first = true;
    for (const char* t : texts) {
        const std::string text = text_of(t, 42);
        if (text.empty()) continue;
        if (!first) w.advance();
        first = false;
        poline_edit e;
        const int at = w.index();
        if (at < static_cast<int>(w.keys.size()) && line_read(r, w.keys[at], e.line, &e.ext)) {
            e.existing = true;
            e.old = e.line;
            e.old_type = e.line.line_type[0];
            lp_read(e);
        } else {
            new_line(r, e);
        }
        field_set(e.line.warehouse, type);
        field_pad(e.line.product, sizeof e.line.product, "");
        field_set(e.line.long_description, text);
        field_pad(e.line.description, sizeof e.line.description, "");
        field_pad(e.line.unit_code, sizeof e.line.unit_code, "");
        e.line.line_type[0] = 'C';
        const bool was_new = !e.existing;
        if (!poline_save(r, e)) return;
        if (was_new) w.keys.emplace_back(e.line.order_no, 14);
        row_show(r, w.row, &e.line);
    }
}

// F5 on an existing line: checks, confirmation, then the line saved as
// deleted (erased). True when deleted.
bool line_delete(list_walk& w, poline_edit& e) {
    poord_run& r = w.r;
    fkeys(fmsg("fkeys_8"));
    if (poline_blocks_deletion(e.line)) {
        fpopmsg("no_del_rec_or_inv");
        return false;
    }
    // The clerk is asked about the product on the row; a comment has none,
    // and is named by its line number.
    std::string name = text_of(e.line.product, 20);
    if (name.empty()) name = std::string(trim(std::string_view(e.line.order_line_no, 4)));
    if (!confdel(r.t.line, 0, name)) return false;
    podet_row& l = e.line;
    l.line_type[0] = 'D';
    l.qty_ordered = l.qty_received = l.qty_invoiced = l.orig_qty = 0;
    l.tran_order_qty = l.tran_orig_orderq = l.tran_recd_qty = l.tran_inv_qty = 0;
    l.tran_exp_cost = l.tran_exp_fcost = l.local_expect_cost = l.foreign_exp_cost = 0;
    l.value_disc_flag[0] = ' ';
    field_pad(l.discount_code, sizeof l.discount_code, "");
    field_pad(l.pricing_unit, sizeof l.pricing_unit, "");
    l.pricing_unit_op[0] = '*';
    l.pricing_unit_fact = 1;
    field_pad(l.date_required, sizeof l.date_required, "");
    field_pad(l.tran_code_1, sizeof l.tran_code_1, "");
    field_pad(l.tran_code_2, sizeof l.tran_code_2, "");
    field_pad(l.tran_code_3, sizeof l.tran_code_3, "");
    if (!poline_save(r, e)) return false;
    w.keys = line_keys(r);
    w.show();
    return true;
}

// The legal-paper row of an existing line into e.lp (kept as it is when
// the line is saved), with legal papers.
void lp_read(poline_edit& e) {
    if (!using_legal_paper_doc()) return;
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", e.line.order_no);
    const errcode_kept keep;
    if (!lp_record_read(LP_READ_EQUAL, 2, key, 0, &e.lp, LP_PO_LINE)) e.lp = podetl_row{};
}

// The legal-paper tax kind of a line ('1' the order's ICMS line, '2' an
// IPI line, other kinds goods), ' ' without legal papers or a row. With
// add_missing a line without its row is given an empty one.
char lp_kind(const char* line_key, bool add_missing) {
    if (!using_legal_paper_doc()) return ' ';
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    podetl_row lp{};
    const errcode_kept keep;
    if (lp_record_read(LP_READ_EQUAL, 2, key, 0, &lp, LP_PO_LINE)) return lp.line_kind[0] ? lp.line_kind[0] : ' ';
    if (add_missing) {
        podetl_row empty{};
        field_set(empty.line_key, key);
        lp_record_write(LP_WRITE_ADD, 2, &empty, LP_PO_LINE);
    }
    return ' ';
}

// With legal papers, the order's tax lines are built again from its lines
// when line entry is left: the old ones go, one IPI line per IPI code and
// one ICMS line come, and the totals follow. A failure aborts what was
// done since the last line was saved (the pop-up "line_write_failed") and
// holds the header again.
void tax_lines_rebuild(poord_run& r) {
    if (!using_legal_paper_doc()) return;
    char supplier[919] = {};
    supplier_for_company(text_of(r.o.header.pl_company, sizeof r.o.header.pl_company).c_str(),
                         text_of(r.o.header.supplier_no, sizeof r.o.header.supplier_no).c_str(), supplier);
    double base = r.o.local_total, order = r.o.order_total;
    if (!dbi_intrans()) dbi_beginx();
    if (!lp_po_tax_lines_rebuild(&r.o.header, supplier, r.t.line, r.o.value_dp, FileOpen(POSERV_FILE, 2),
                                 r.s.vat_code, &base, &order)) {
        const int status = errcode < 0 ? errcode : DBI_ERROR;
        while (dbi_intrans()) dbi_abortx();
        fpopmsg("line_write_failed", status);
        poord_header_hold(r);
        return;
    }
    r.o.local_total = base;
    r.o.order_total = order;
}

// A product or service line without a status of a committed order
// (DA0269 with commitments) that has anything received, invoiced or posted
// is no longer the clerk's to change: its commitment has moved on.
bool committed_and_moved(const poord_run& r, const podet_row& line) {
    if (!poline_commitments_on(r) || r.o.header.committed[0] != 'Y') return false;
    const char type = line.line_type[0];
    if ((type != 'P' && type != 'S') || (line.status[0] != ' ' && line.status[0] != '\0')) return false;
    const int dp = r.s.qty_dp;
    return pellround(line.qty_received, dp) != 0 || pellround(line.qty_invoiced, dp) != 0 ||
           pellround(line.inv_value_logged, r.o.value_dp) != 0 || pellround(line.inv_value_posted, r.o.value_dp) != 0;
}

bool has_status(const podet_row& line) { return line.status[0] != ' ' && line.status[0] != '\0'; }

bool comment_type(const std::string& wh) { return wh == "d" || wh == "dx" || wh == "dd"; }

// The browse of the row (F2): with DA0534 the warehouse and product browse
// that knows the order's contract and the supplier's comments, else the
// line item browse. True when something was chosen into warehouse (3) and
// product (21).
bool row_browse(const poord_run& r, char* warehouse, char* product) {
    char wh[3] = {}, code[21] = {};
    std::snprintf(wh, sizeof wh, "%s", warehouse);
    std::snprintf(code, sizeof code, "%s", product);
    bool chosen = false;
    if (r.s.da0534) {
        const std::string supplier = text_of(r.o.header.supplier_no, sizeof r.o.header.supplier_no);
        const int outcome = powh_product_browse(wh, code, supplier.c_str(), ch_getuser().c_str());
        chosen = outcome != POWH_NONE && outcome != POWH_LEFT;
    } else {
        chosen = po_line_item_browse(wh, code) == 9;
    }
    if (!chosen) return false;
    std::snprintf(warehouse, 3, "%s", wh);
    std::snprintf(product, 21, "%s", code);
    return true;
}

// An order that takes comment lines only: one whose location
// cross-reference leads to a consolidated requisition (DA0682,
// "consolidated_order"), or one raised from a requisition that may not be
// amended (DA0361 with DA0269, "comments_only"). The refusal's message
// key, or nullptr.
const char* comments_only_refusal(const poord_run& r) {
    const std::string order = text_of(r.o.header.order_no, 10);
    if (using_da0682() && poloc_req_consolidated(order.c_str())) return "consolidated_order";
    if (poord_req_order(r.o.header, r.s.da0361 && r.s.da0269)) return "comments_only";
    return nullptr;
}

}  // namespace

std::vector<std::string> poline_keys(const poord_run& r) { return line_keys(r); }

void poline_page_show(poord_run& r, const std::vector<std::string>& keys, int page, int rows) {
    useform(r.s.lines_form);
    for (int i = 1; i <= rows; ++i) {
        const int at = (page - 1) * PAGE_LINES + i - 1;
        podet_row line{};
        if (i <= PAGE_LINES && at < static_cast<int>(keys.size()) && line_read(r, keys[at], line, nullptr))
            row_show(r, i, &line);
        else
            row_show(r, i, nullptr);
    }
    page_number_show(r, page);
    totals_show(r);
}

void poline_set_details(poline_details_fn fn) { hook_note("poline_set_details", fn != nullptr); details_hook = fn; }
void poline_set_matrix(poline_matrix_fn fn) { hook_note("poline_set_matrix", fn != nullptr); matrix_hook = fn; }

void poline_count(poord_run& r, int* page_ends, int page_ends_size) {
    poord_order& o = r.o;
    o.lines = 0;
    o.order_total = o.local_total = 0;
    int ends = 0;
    std::vector<podet_row> lines;
    {
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_no);
        podet_row line{};
        dbi_read(r.t.line, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(r.t.line, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
               std::strncmp(line.order_no, r.o.header.order_no, 10) == 0)
            lines.push_back(line);
    }
    for (podet_row& line : lines) {
        const std::string key_text(line.order_no, 14);
        // The order's ICMS line is no line of the clerk's: not counted.
        if (lp_kind(key_text.c_str(), true) == '1') continue;
        ++o.lines;
        if (o.lines % PAGE_LINES == 0 && page_ends && ends < page_ends_size) {
            char number[5] = {};
            std::memcpy(number, line.order_line_no, 4);
            page_ends[ends++] = std::atoi(number);
        }
        const char type = line.line_type[0];
        if (type != 'C' && type != 'D') {
            const double qty = line.status[0] == 'C' ? line.tran_recd_qty : line.tran_order_qty;
            o.order_total += pellround(qty * line.tran_exp_fcost, o.value_dp);
            o.local_total += pellround(qty * line.tran_exp_cost, r.s.local_dp);
        }
        if (line.new_rec_this_run[0] != 'N' && line.new_rec_this_run[0] != 'Y') {
            // Lines from before the flag existed count as new for the next print.
            // The mark commits at once by itself: the list is not shown to the
            // clerk with it held among the order's writes.
            char key[24];
            std::snprintf(key, sizeof key, "%s", key_text.c_str());
            dbi_discrete_beginx();
            int status = 0;
            if (dbi_read(r.t.line, DBI_EQUAL, key, 1, 1, &line, sizeof line) >= 0) {
                line.new_rec_this_run[0] = 'Y';
                status = dbi_rewrt(r.t.line, &line, sizeof line, 0);
            }
            if (dbi_discrete_commitx() < 0 && status >= 0) status = errcode;
            if (status < 0) poord_fatal(r, "syserr_op", status);
        }
    }
    o.pages = o.lines > 0 ? (o.lines - 1) / PAGE_LINES + 1 : 1;
    page_number_show(r, 1);
    totals_show(r);
}

namespace {

// One entry of the order's lines: the walk over the list, what a browse
// chose for the next row, and the row in hand with its two fields.
struct line_list_entry {
    poord_run& r;
    list_walk w;
    // The grid's edition settings, read at the first family code typed.
    vestra_code_config edition{};
    bool edition_loaded = false;
    // What a browse chose for the row, or a code not on file as the clerk
    // typed it, entered on the row next (the latter with the cursor on the
    // code, so that it is corrected rather than typed again).
    bool browsed = false;
    int browsed_start = 1;
    char browsed_wh[3] = {}, browsed_code[21] = {};
    poline_edit e{};
    char warehouse[3] = {}, product[21] = {};
};

// A code not on file kept as the clerk typed it, for the row next.
void keep_typed(line_list_entry& le, const std::string& wh, const std::string& code) {
    std::snprintf(le.browsed_wh, sizeof le.browsed_wh, "%s", wh.c_str());
    std::snprintf(le.browsed_code, sizeof le.browsed_code, "%s", code.c_str());
    le.browsed = true;
    le.browsed_start = 2;
}

// The row under the cursor: the line on it, read again, or a new one.
// False when the line is not entered here and the walk goes past it.
bool row_read(line_list_entry& le) {
    le.e = poline_edit{};
    const int at = le.w.index();
    if (at < static_cast<int>(le.w.keys.size())) {
        if (!line_read(le.r, le.w.keys[at], le.e.line, &le.e.ext)) {
            return false;
        }
        le.e.existing = true;
        le.e.old = le.e.line;
        le.e.old_type = le.e.line.line_type[0];
        lp_read(le.e);
        // A line with a status is no longer entered here; with DA0533
        // it stays, and accepting it opens its status screen.
        if ((!le.r.s.da0533 && has_status(le.e.line)) || committed_and_moved(le.r, le.e.line)) {
            return false;
        }
    } else {
        new_line(le.r, le.e);
    }
    return true;
}

// The row's two fields offered to the clerk, with what a browse chose or
// the one product of the order's contract: the key that ended them.
int row_ask(line_list_entry& le) {
    le.e.row = le.w.row;
    std::memset(le.warehouse, 0, sizeof le.warehouse);
    std::memset(le.product, 0, sizeof le.product);
    std::snprintf(le.warehouse, sizeof le.warehouse, "%s", text_of(le.e.line.warehouse, 2).c_str());
    std::snprintf(le.product, sizeof le.product, "%s", text_of(le.e.line.product, 20).c_str());
    int start = 1;
    if (le.browsed) {
        std::snprintf(le.warehouse, sizeof le.warehouse, "%s", le.browsed_wh);
        std::snprintf(le.product, sizeof le.product, "%s", le.browsed_code);
        start = le.browsed_start;
        le.browsed = false;
        le.browsed_start = 1;
    } else if (!le.e.existing && poline_contract_order(le.r) &&
               poord_contract_product(text_of(le.r.o.x.contract_no, sizeof le.r.o.x.contract_no).c_str(), le.e.line)) {
        // The one product of the order's contract is offered at once.
        std::snprintf(le.warehouse, sizeof le.warehouse, "%s", text_of(le.e.line.warehouse, 2).c_str());
        std::snprintf(le.product, sizeof le.product, "%s", text_of(le.e.line.product, 20).c_str());
        start = 2;
    }
    useform(le.r.s.lines_form);
    fkeys(fmsg("fkeys_9"), fmsg("fkeys_6"));
    allowkey({1, 2, 3, 4, 5, 6, 7, 9, 0});
    usefield(1, "warehouse", le.w.row, field_ref(le.warehouse));
    usefield(2, "product_code", le.w.row, field_ref(le.product));
    const int k = newget(start, 0);
    allowkey({});
    return k;
}

// The keys that page, move, delete or browse: true when the key was one
// of them.
bool row_key(line_list_entry& le, int k) {
    if (k == 3) {
        le.w.recount();
        le.w.page = le.w.row = 1;
        le.w.show();
        return true;
    }
    if (k == 6 || k == 7) {
        if (!le.e.existing) {
            bell();
            return true;
        }
        row_show(le.r, le.w.row, &le.e.line);
        if (k == 6) le.w.row = le.w.rows;
        le.w.advance();
        return true;
    }
    if (k == 5) {
        if (!le.e.existing) {
            fpopmsg("invalid_choice");
            return true;
        }
        if (!line_delete(le.w, le.e)) row_show(le.r, le.w.row, &le.e.line);
        return true;
    }
    if (k == 2) {
        if (le.r.s.da0533 && le.e.existing && has_status(le.e.line)) {
            fpopmsg("change_invalid");
            row_show(le.r, le.w.row, &le.e.old);
            return true;
        }
        if (row_browse(le.r, le.warehouse, le.product)) {
            std::snprintf(le.browsed_wh, sizeof le.browsed_wh, "%s", le.warehouse);
            std::snprintf(le.browsed_code, sizeof le.browsed_code, "%s", le.product);
            le.browsed = true;
        }
        useform(le.r.s.lines_form);
        return true;
    }
    return false;
}

// The checks of a row accepted as type: false (the row shown as it was)
// when the line may not be changed so.
bool row_may_change(line_list_entry& le, int k, char type, bool changed, const std::string& wh) {
    if (le.r.s.da0744 && k == 9 && type != 'C' && type != 'S' && !wh.empty() && !branch_wh_allowed(wh.c_str())) {
        fpopmsg("invalid_branch", std::string(rtrim(branch_of_wh(wh.c_str()))));
        row_show(le.r, le.w.row, le.e.existing ? &le.e.old : nullptr);
        return false;
    }
    if (le.r.s.da0533 && le.e.existing && has_status(le.e.line)) {
        if (changed) {
            fpopmsg("change_invalid");
            row_show(le.r, le.w.row, &le.e.old);
            return false;
        }
        // A status changed there is stored before the list asks again.
        if (poord_line_status(std::string(le.e.line.order_no, 14).c_str())) poord_commit_point(le.r);
        podet_row shown{};
        if (line_read(le.r, std::string(le.e.line.order_no, 14), shown, nullptr)) row_show(le.r, le.w.row, &shown);
        le.w.advance();
        return false;
    }
    if (le.r.s.da0534 && le.e.existing && changed && !rtrim(field_text(le.r.o.x.contract_no)).empty()) {
        fpopmsg("cont_change_invalid");
        row_show(le.r, le.w.row, &le.e.old);
        return false;
    }
    if (le.e.existing) {
        const char kind = lp_kind(le.e.line.order_no, false);
        if (kind == '1' || kind == '2') {
            fpopmsg("no_amend_lptax");
            row_show(le.r, le.w.row, &le.e.old);
            return false;
        }
    }
    if (const char* refusal = comments_only_refusal(le.r); refusal && type != 'C') {
        fpopmsg(refusal, text_of(le.r.o.header.order_no, 10));
        row_show(le.r, le.w.row, le.e.existing ? &le.e.old : nullptr);
        return false;
    }
    if (le.r.s.back_to_back && k == 9 && le.e.existing && changed) {
        // A line bought for a sales order: warned, not refused.
        char key[16];
        std::snprintf(key, sizeof key, "%-14.14s", le.e.line.order_no);
        if (b2b_link_find(key, 2)) fpopmsg("back_wh_diff");
    }
    if (le.e.existing && changed && (le.e.old.qty_received != 0 || le.e.old.tran_recd_qty != 0)) {
        fpopmsg("goods_rec_no_change");
        row_show(le.r, le.w.row, &le.e.line);
        return false;
    }
    return true;
}

// The line set up for its kind: a comment, a product (or its family's
// grid) or a service. False when the row is done with or refused.
bool row_line_setup(line_list_entry& le, int k, char type, bool changed, const std::string& wh,
                    const std::string& code) {
    if (type == 'C') {
        if (!code.empty()) {
            if (le.e.existing) {
                fpopmsg("st_comm");
                row_show(le.r, le.w.row, &le.e.old);
                return false;
            }
            standard_comment(le.w, wh, code.c_str());
            le.w.advance();
            return false;
        }
        if (!comment_entry(le.r, le.e)) {
            row_show(le.r, le.w.row, le.e.existing ? &le.e.old : nullptr);
            return false;
        }
    } else if (type == 'P' || type == 'B' || type == 'b') {
        if (!le.r.s.stock_installed) {
            fpopmsg("st_not_inst");
            return false;
        }
        if (matrix_hook && type == 'P' && !le.e.existing) {
            if (!le.edition_loaded) {
                sizecol_load_config(&le.edition);
                le.edition_loaded = true;
            }
            if (le.edition.family_length > 0 && static_cast<int>(code.size()) == le.edition.family_length) {
                matrix_hook(le.r, wh.c_str(), code.c_str());
                // The grid hands back with the line details form open;
                // left there it would stand over the list just redrawn.
                closform("line_details");
                le.w.recount();
                le.w.page = le.r.o.lines / PAGE_LINES + 1;
                le.w.row = le.r.o.lines % PAGE_LINES + 1;
                le.w.show();
                return false;
            }
        }
        le.e.line.line_type[0] = type;
        bool unknown = false;
        if (!product_setup(le.r, le.e, changed, unknown)) {
            if (unknown) keep_typed(le, wh, code);
            else row_show(le.r, le.w.row, le.e.existing ? &le.e.old : nullptr);
            return false;
        }
        // F4 on a product row offers its alternatives before anything else.
        le.e.offer_alternatives = k == 4;
    } else {
        if (code.empty()) {
            fpopmsg("prod_inval", code);
            return false;
        }
        le.e.line.line_type[0] = 'S';
        bool unknown = false;
        if (!service_setup(le.r, le.e, changed, unknown)) {
            if (unknown) keep_typed(le, wh, code);
            else row_show(le.r, le.w.row, le.e.existing ? &le.e.old : nullptr);
            return false;
        }
    }
    return true;
}

// The line's details entered and the line saved; the walk goes on past it.
void row_save(line_list_entry& le, char type) {
    if (type != 'C') {
        if (!details_hook) {
            fpopmsg("details_not_available");
            row_show(le.r, le.w.row, le.e.existing ? &le.e.old : nullptr);
            return;
        }
        if (!details_hook(le.r, le.e)) {
            useform(le.r.s.lines_form);
            row_show(le.r, le.w.row, le.e.existing ? &le.e.old : nullptr);
            return;
        }
    }
    const bool was_new = !le.e.existing;
    if (!poline_save(le.r, le.e)) {
        row_show(le.r, le.w.row, was_new ? nullptr : &le.e.old);
        return;
    }
    if (was_new) le.w.keys.emplace_back(le.e.line.order_no, 14);
    useform(le.r.s.lines_form);
    row_show(le.r, le.w.row, &le.e.line);
    totals_show(le.r);
    le.w.advance();
}

// The row accepted (F9, or F4 for a product's alternatives). False when a
// blank new row ends the entry.
bool row_accept(line_list_entry& le, int k) {
    const std::string wh(rtrim(le.warehouse));
    const std::string code = std::string(rtrim(le.product));
    if (wh.empty() && code.empty() && !le.e.existing) return false;
    char type = 'P';
    if (wh.empty()) type = 'S';
    else if (comment_type(wh)) type = 'C';
    if (le.e.existing && (le.e.old_type == 'B' || le.e.old_type == 'b')) type = le.e.old_type;
    const bool changed =
        !le.e.existing || wh != text_of(le.e.old.warehouse, 4) || code != text_of(le.e.old.product, 22);
    if (!row_may_change(le, k, type, changed, wh)) return true;
    field_set(le.e.line.warehouse, wh);
    field_set(le.e.line.product, code);
    if (!row_line_setup(le, k, type, changed, wh, code)) return true;
    row_save(le, type);
    return true;
}

}  // namespace

int poord_line_entry(poord_run& r) {
    useform(r.s.lines_form);
    line_list_entry le{.r = r, .w = list_walk{r, {}}};
    list_walk& w = le.w;
    w.rows = r.line_rows > 0 ? r.line_rows : PAGE_LINES;
    w.recount();
    w.show();
    for (;;) {
        if (!row_read(le)) {
            w.advance();
            continue;
        }
        const int k = row_ask(le);
        if (k == 1) break;
        if (row_key(le, k)) continue;
        if (k == 4 && !r.s.stock_installed) continue;
        if (k != 4 && k != 9) continue;
        if (!row_accept(le, k)) break;
    }
    allowkey({});
    tax_lines_rebuild(r);
    totals_show(r);
    return 0;
}
