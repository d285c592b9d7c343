#include "purchasing/contracts/contract_line_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/tolerances/tolerances.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/contracts/contract_line_build.h"
#include "purchasing/contracts/contract_line_checks.h"
#include "purchasing/contracts/contract_line_copy.h"
#include "purchasing/contracts/contract_line_detail.h"
#include "purchasing/order_browses/line_item_browse.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_users.h"
#include "tables/stock.h"

namespace {

// Narrows the item browse of new rows to comments while it lives; every
// switch is on again afterwards.
struct browse_switches_scope {
    explicit browse_switches_scope(bool comments_only) {
        if (!comments_only) return;
        powh_allow_products(0);
        powh_allow_services(0);
        powh_ask_warehouse(0);
    }
    ~browse_switches_scope() { powh_browse_reset(); }
    browse_switches_scope(const browse_switches_scope&) = delete;
    browse_switches_scope& operator=(const browse_switches_scope&) = delete;
};

// The list's own handle of poschedd.m; the copies and comments use theirs.
constexpr int LIST_SLOT = 0;

std::string text(std::string_view v) { return std::string(trim(v)); }

std::string number_text(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

bool read_line(int handle, const std::string& key, contract_line& line, contract_line_terms& terms) {
    char k[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    contract_line_x_init(terms);
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
    FileReadx(POSCHEDD_FILE, 0, handle, 'D', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
    return errcode >= 0;
}

// Walks the lines of a contract (all schedule dates) with their terms.
template <class F>
void each_line(const char* contract, F&& f) {
    const int h = FileOpen(POSCHEDD_FILE, 3);
    if (h < 0) return;
    const std::string prefix = contract_number_key(contract);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    contract_line line{};
    contract_line_terms terms{};
    ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
    for (;;) {
        contract_line_x_init(terms);
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 0, h, 'N', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
        if (errcode < 0 || std::memcmp(&line, prefix.data(), 10) != 0) return;
        f(line, terms);
        std::snprintf(k, sizeof k, "%s", contract_line_key_of(line).c_str());
        ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
    }
}

struct list_state {
    std::string form;
    std::string form2;
    std::string shown;  // the list form on screen
    contract_header* header = nullptr;
    contract_header_terms* terms = nullptr;
    bool enquiry = false;
    bool amend = false;
    bool contracts = false;
    bool complete = false;  // the contract is complete: only comments go on
    bool stock = true;      // stock control installed: rows name a warehouse
    int handle = -1;
    int rows = 0;
    std::string schedule_date = "000000";  // a blanket schedule's date line
    contract_line_page page;
};

// Every column the list form has, bound or not: a row left empty by a
// deletion or an empty next page must not keep the line shown there before.
void row_clear(const list_state& s, int row) {
    for (const char* f : {"line", "warehouse", "product", "description", "max_qty", "unit_code", "price",
                          "discount", "value", "remaining", "comment_text", "line_start_date", "line_end_date",
                          "complete", "suspended"})
        if (FieldExistence("", s.shown, f) == 2) putarray(s.shown, f, row, "");
}

void row_show(const list_state& s, int row) {
    row_clear(s, row);
    const std::string& key = s.page.keys[static_cast<size_t>(row - 1)];
    if (key.empty()) return;
    contract_line line{};
    contract_line_terms terms{};
    if (!read_line(s.handle, key, line, terms)) return;
    const double value = contract_line_value(line);
    contract_line_to_line_unit(line);
    const int qd = line.unit_qty_decimals[0] >= '0' && line.unit_qty_decimals[0] <= '9' ? line.unit_qty_decimals[0] - '0' : 0;
    putarray(s.shown, "line", row, std::to_string(contract_line_number(line)));
    putarray(s.shown, "warehouse", row, std::string(rtrim(field_text(line.warehouse))));
    if (s.contracts && line.line_type[0] == 'C') {
        putarray(s.shown, "comment_text", row, std::string(rtrim(field_text(terms.description))));
        if (FieldExistence("", s.shown, "comment_text") != 2)
            putarray(s.shown, "description", row, std::string(rtrim(field_text(terms.description))));
        return;
    }
    putarray(s.shown, "product", row, std::string(rtrim(field_text(line.product))));
    putarray(s.shown, "description", row, contract_line_item_description(line));
    putarray(s.shown, "max_qty", row, number_text(line.max_qty, qd));
    putarray(s.shown, "unit_code", row, std::string(rtrim(field_text(line.unit_code))));
    putarray(s.shown, "price", row, text(contract_price_text(line)));
    putarray(s.shown, "discount", row, number_text(line.discount, contract_value_decimals()));
    if (s.contracts) {
        putarray(s.shown, "value", row, number_text(value, contract_value_decimals()));
        putarray(s.shown, "remaining", row, number_text(line.max_qty - line.quantity, qd));
        putarray(s.shown, "line_start_date", row, datconv(terms.line_start_date));
        putarray(s.shown, "line_end_date", row, datconv(terms.line_end_date));
        putarray(s.shown, "complete", row, std::string(1, terms.complete[0] ? terms.complete[0] : 'N'));
        putarray(s.shown, "suspended", row, std::string(1, terms.suspended[0] ? terms.suspended[0] : 'N'));
    }
}

void page_show(const list_state& s) {
    for (int r = 1; r <= s.rows; ++r) row_show(s, r);
    putfield(s.shown, "page", std::to_string(s.page.page));
}

// A new line built from what was typed on the row. false after the
// refusal of an item that is not on file.
bool line_build(const list_state& s, char type, const std::string& warehouse, const std::string& product, int number,
                contract_line& line, contract_line_terms& terms) {
    contract_line_place place;
    place.header = s.header;
    place.header_terms = s.terms;
    place.schedule_date = s.schedule_date;
    place.number = number;
    place.contract_mode = s.contracts;
    contract_line_entry_buffer entry;
    entry.warehouse = warehouse;
    entry.product = product;
    if (type == 'C') {
        contract_line_new_comment(place, entry, line, terms);
        return true;
    }
    return type == 'P' ? contract_line_new_product(place, entry, line, terms)
                       : contract_line_new_service(place, entry, line, terms);
}

// The comment text of a comment line ("comment_entry"): true when stored.
bool contract_comment_entry(contract_line_terms& terms, bool read_only, const std::string& back) {
    if (!back.empty()) hideform(back);
    openform("comment_entry");
    char comment[41] = {};
    std::snprintf(comment, sizeof comment, "%s", std::string(rtrim(field_text(terms.description))).c_str());
    putfield("comment_entry", "comment_text", comment);
    fkeys(fmsg(read_only ? "detail_keys_view" : "detail_keys"));
    int k;
    if (read_only) {
        allowkey({1, 9, 0});
        k = getkey();
    } else {
        allowkey({1, 9, 0});
        k = getfield("comment_entry", 0, {{"comment_text", "S40", field_ref(comment)}});
    }
    closform("comment_entry");
    useform(back);
    if (read_only || k == 1 || k < 0) return false;
    field_set(terms.description, comment);
    return true;
}

// Writes a line with its coding in one transaction and moves the running
// total from the old value to the new. slot: empty for a new line; coding:
// what the detail took, null to keep what the line has.
bool line_save(list_state& s, const contract_line& in_line_unit, const contract_line_terms& terms,
               const std::string& slot, double old_value, const contract_line_coding* coding = nullptr) {
    // The detail works in the line's unit; the table holds the stock unit,
    // and the running total loses what the row held.
    contract_line line = in_line_unit;
    contract_line_to_stock_unit(line);
    if (!slot.empty()) {
        contract_line stored{};
        contract_line_terms stored_terms{};
        if (read_line(s.handle, slot, stored, stored_terms)) old_value = contract_line_value(stored);
    }
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    char key[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(key, sizeof key, "%s", slot.c_str());
    if (line.line_type[0] != 'C') {
        char coding_key[PONL_LINE_KEY + 1];
        std::snprintf(coding_key, sizeof coding_key, "%-22.22s", contract_line_key_of(line).c_str());
        char account[17] = {};
        char category[4] = {};
        std::memcpy(category, line.nominal_category, 3);
        char analysis[33];
        std::memcpy(analysis, line.analysis_a, sizeof analysis);
        char project[21] = {};
        char exprev[21] = {};
        const std::string found = ponl_code_find(coding_key, category, analysis, "", account, 'S', project, exprev);
        if (coding) {
            if (!coding->apportioned) std::snprintf(account, sizeof account, "%s", coding->account);
            std::snprintf(project, sizeof project, "%s", coding->project);
            std::snprintf(exprev, sizeof exprev, "%s", coding->exprev);
        }
        if (trim(found) != trim(fmsg("many"))) {
            const double value = line.price < 0 ? 0 : line.price * line.max_qty;
            if (!ponl_enter_code(coding_key, account, value, analysis, "", contract_value_decimals(),
                                 ponl_nominal_installed() ? 0 : 1, 'S', 0, project, exprev, ""))
                return false;
        }
    }
    if (contract_line_write(s.handle, key, line, terms) < 0) {
        fpopmsg("write_failed", contract_line_key_of(line));
        return false;
    }
    if (tx.commit() < 0) return false;
    contract_total_add(contract_line_value(line) - old_value);
    contract_lines_changed_set(true);
    return true;
}

// F9 on a row: the line of the row (or a new one from the typed codes)
// through its detail. True when a line was written.
bool line_detail(list_state& s, int row, const std::string& warehouse, const std::string& product,
                 bool from_standard) {
    const std::string slot = s.page.keys[static_cast<size_t>(row - 1)];
    const bool existing = !slot.empty();
    char type = 'P';
    if (trim(warehouse).empty())
        type = 'S';
    else if (s.contracts && contract_comment_marker(warehouse))
        type = 'C';
    const bool read_only = s.enquiry || (s.complete && type != 'C');
    if (type == 'P') {
        const po_settings* settings = po_settings_load();
        if (settings->st_installed != 'Y') {
            fpopmsg("st_not_installed");
            return false;
        }
        // Stock is bought for this company or for the one whose ledger
        // takes purchases.
        const std::string company = text(field_text(s.header->pl_company));
        if (!read_only && !company.empty() && company != text(_wdname) && company != text(settings->post_ledger)) {
            fpopmsg("stock_company_bad", company);
            return false;
        }
    }
    contract_line line{};
    contract_line_terms terms{};
    if (existing) {
        if (!read_line(s.handle, slot, line, terms)) {
            fpopmsg("record_gone", slot);
            return false;
        }
    } else {
        if (text(product).empty() && type != 'C') {
            bell();
            return false;
        }
        const std::string refusal = contract_line_add_check(s.complete, type);
        if (!refusal.empty()) {
            fpopmsg(refusal);
            return false;
        }
        const int number = contract_line_next_number(s.handle, s.header->schedule, s.schedule_date.c_str());
        if (number == 0) return false;
        if (!line_build(s, type, warehouse, product, number, line, terms)) return false;
    }
    if (type == 'C') {
        if (!existing && !text(product).empty()) {
            if (read_only || s.amend) return false;
            return contract_comment_expand(false, from_standard, *s.header, line, terms);
        }
        if (!contract_comment_entry(terms, read_only, s.shown) || s.amend) return false;
        return line_save(s, line, terms, slot, existing ? contract_line_value(line) : 0);
    }
    // The detail starts from the line's coding and works in its unit.
    contract_line_coding coding;
    if (!contract_line_nominal_setup(*s.header, *s.terms, line, existing, coding)) return false;
    contract_line_to_line_unit(line);
    contract_line_detail_call call;
    call.header = s.header;
    call.header_terms = s.terms;
    call.contracts = s.contracts;
    call.read_only = read_only;
    call.existing = existing;
    call.amend = s.amend;
    call.back = s.shown;
    call.coding = &coding;
    call.rebuild = [&s, number = contract_line_number(line)](const std::string& w, const std::string& p,
                                                            contract_line& l, contract_line_terms& t) {
        if (text(p).empty()) {
            bell();
            return false;
        }
        const char kind = trim(w).empty() ? 'S' : 'P';
        if (!line_build(s, kind, w, p, number, l, t)) return false;
        contract_line_to_line_unit(l);
        return true;
    };
    const double old_value = existing ? contract_line_value(line) : 0;
    call.save = [&s, &slot, old_value](const contract_line& l, const contract_line_terms& t,
                                       const contract_line_coding& coding) {
        return line_save(s, l, t, slot, old_value, &coding);
    };
    return contract_line_edit(call, line, terms);
}

// What the browse of a new row gave: a standard comment chosen there is
// expanded from the standard comments alone.
struct row_choice {
    bool standard = false;
    std::string code;
};

// F2 on a new row: on contracts the order-line item browse (products and
// services, standard and supplier comments; a chosen comment makes the row
// a comment row), on schedules the requisition item browse.
row_choice row_browse(const list_state& s, char (&warehouse)[3], char (&product)[21]) {
    row_choice out;
    if (!s.contracts) {
        poreq_product_browse(warehouse, product);
        return out;
    }
    const int outcome = powh_product_browse(warehouse, product, std::string(field_text(s.header->supplier_code)).c_str(),
                                            std::string(field_text(s.header->buyer)).c_str());
    if (outcome == POWH_STD_COMMENT || outcome == POWH_SUPP_COMMENT) {
        if (!contract_comment_marker(warehouse)) std::snprintf(warehouse, sizeof warehouse, "d");
        out.standard = outcome == POWH_STD_COMMENT;
        out.code = text(product);
    }
    return out;
}

int first_empty(const list_state& s) {
    for (int r = 1; r <= s.rows; ++r)
        if (s.page.keys[static_cast<size_t>(r - 1)].empty()) return r;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- pages

int contract_line_page::filled() const {
    int n = 0;
    for (const std::string& k : keys) n += k.empty() ? 0 : 1;
    return n;
}

int contract_lines_load_page(int handle, const char* contract, const char* schedule_date, contract_page_load type,
                             contract_line_page& page) {
    const size_t size = page.keys.size();
    for (std::string& k : page.keys) k.clear();
    char prefix[17];
    std::snprintf(prefix, sizeof prefix, "%-10.10s%-6.6s", contract, schedule_date && *schedule_date ? schedule_date : "000000");
    if (type == PAGE_NEXT && page.last_key.empty()) type = PAGE_PREVIOUS;
    if (type == PAGE_PREVIOUS && page.first_key.empty()) type = PAGE_RELOAD;
    if (type == PAGE_RELOAD && page.first_key.empty()) type = PAGE_FIRST;
    std::string start;
    switch (type) {
    case PAGE_FIRST:
        start = prefix;
        page.page = 1;
        page.first_key.clear();
        page.last_key.clear();
        break;
    case PAGE_NEXT:
        start = page.last_key;
        ++page.page;
        break;
    case PAGE_PREVIOUS:
        start = page.first_key;
        if (page.page > 1) --page.page;
        break;
    case PAGE_RELOAD:
        start = page.first_key;
        break;
    }
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", start.c_str());
    contract_line row{};
    const int found_equal = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    std::vector<std::string> found;
    auto take = [&](const contract_line& r) {
        if (std::memcmp(&r, prefix, 16) != 0 || found.size() >= size) return false;
        found.push_back(contract_line_key_of(r));
        return true;
    };
    if (type == PAGE_RELOAD && found_equal >= 0 && !take(row)) found.clear();
    const int direction = type == PAGE_PREVIOUS ? DBI_PREVIOUS : DBI_NEXT;
    if (type != PAGE_RELOAD || found_equal >= 0) {
        // A reload whose first key is gone reads on from where it was.
        for (int st = ARead(handle, direction, k, 1, 0, &row, sizeof row); st >= 0 && take(row);
             st = ARead(handle, direction, k, 1, 0, &row, sizeof row)) {
        }
    } else {
        for (int st = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row); st >= 0 && take(row);
             st = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row)) {
        }
    }
    if (type == PAGE_PREVIOUS) std::reverse(found.begin(), found.end());
    for (size_t i = 0; i < found.size(); ++i) page.keys[i] = found[i];
    if (!found.empty()) {
        page.first_key = found.front();
        page.last_key = found.back();
    } else if (type == PAGE_NEXT) {
        char empty[CONTRACT_LINE_KEY + 8];
        const int last = page.last_key.size() >= 20 ? std::atoi(page.last_key.substr(16, 4).c_str()) : 0;
        std::snprintf(empty, sizeof empty, "%s%4.4d", prefix, (last + 1) % 10000);
        page.first_key = empty;
    } else if (type == PAGE_PREVIOUS) {
        page.last_key = prefix;
    }
    return static_cast<int>(found.size());
}

// ---------------------------------------------------------------- helpers

bool contract_comment_marker(std::string_view warehouse) {
    const std::string w(rtrim(warehouse));
    return w == "d" || w == "dx" || w == "dd" || w == "dr";
}

bool contract_all_lines_complete(const char* contract) {
    bool any = false;
    bool open = false;
    each_line(contract, [&](const contract_line& l, const contract_line_terms& t) {
        if (l.line_type[0] == 'C') return;
        any = true;
        if (t.complete[0] != 'Y') open = true;
    });
    return any && !open;
}

double contract_lines_total(const char* contract) {
    double total = 0;
    each_line(contract, [&](const contract_line& l, const contract_line_terms&) {
        if (l.line_type[0] != 'C') total += contract_line_value(l);
    });
    return pellround(total, contract_value_decimals(), 0);
}

// ---------------------------------------------------------------- the list

void contract_line_tol_defaults(const contract_line& line, contract_line_terms& terms) {
    // The product's call-off and receipt texts (its group's, else the
    // system's), the invoice ones of the system. A service or a product
    // not on file has only the system's.
    stock_row stock{};
    const bool product_line =
        line.line_type[0] == 'P' && po_stock_read(std::string(field_text(line.warehouse)).c_str(),
                                                  std::string(rtrim(field_text(line.product))).c_str(), &stock) == 1;
    field_set(terms.contract_call_off_to,
              trim(product_line ? tol_calloff_text(0, &stock, nullptr, nullptr) : syskey_get("POCALLTOLQ", "00")));
    field_set(terms.delivery_qty_tol,
              trim(product_line ? tol_receipt_text(0, &stock, nullptr, nullptr) : syskey_get("PORECTOLQ", "00")));
    field_set(terms.invoice_value_tol, trim(syskey_get("POINVTOLL", "00")));
    field_set(terms.invoice_quantity_tol, trim(syskey_get("POINVTOLQ", "00")));
    field_set(terms.invoice_price_tol, trim(syskey_get("POINVTOLP", "00")));
}

bool contract_grown_past_user_limit(const contract_header& header) {
    if (!posched_over_user_limit(header)) return false;
    return (header.max_value > 0 && header.max_value > posched_old_max_value()) ||
           (posched_total_at_load() > 0 && contract_total() > posched_total_at_load());
}

namespace {

// The entry program's own line header stands over these lines (a blanket
// schedule's date lines have the date-line screen's).
bool schedule_date_is_header(const list_state& s) { return s.schedule_date == "000000"; }

// Sets up s for the list of header's lines and opens its table and form;
// false (after the message) when they cannot be had.
bool lines_open(list_state& s, const char* form, const char* form2, contract_header& header, bool enquiry,
                bool amend, const char* schedule_date, const char* user, contract_header_terms& terms) {
    if (schedule_date && *schedule_date) s.schedule_date = schedule_date;
    s.form = form;
    s.form2 = form2 ? form2 : form;
    s.shown = s.form;
    s.header = &header;
    s.terms = &terms;
    s.enquiry = enquiry;
    s.amend = amend;
    s.contracts = header.kind == 'A';
    s.complete = s.contracts && terms.complete[0] == 'Y';
    s.handle = FileOpen(POSCHEDD_FILE, LIST_SLOT);
    if (s.handle < 0) {
        fpopmsg("open_failed", "poschedd.m");
        return false;
    }
    if (openform(s.shown) < 0) {
        fpopmsg("open_failed", s.shown);
        return false;
    }
    s.rows = arraylim("line");
    if (s.rows <= 0) {
        fpopmsg("alloc_failed");
        closform(s.shown);
        return false;
    }
    s.page.keys.assign(static_cast<size_t>(s.rows), "");
    s.stock = po_settings_load()->st_installed == 'Y';
    // Only comments go on a complete contract.
    if (s.complete) {
        powh_allow_products(0);
        powh_allow_services(0);
        powh_ask_warehouse(0);
    }
    if (!enquiry) ponl_setup(std::string(field_text(header.pl_company)).c_str(), 1.0);
    if (s.contracts) posched_user_load(user);
    contract_total_set(contract_lines_total(header.schedule));
    contract_lines_changed_set(false);
    return true;
}

// The walk over the list: which page to load next, the row the cursor is
// on, and the row in hand with the keys it offers.
struct lines_walk {
    list_state& s;
    contract_header& header;
    contract_header_terms& terms;
    bool enquiry = false;
    bool amend = false;
    contract_page_load load = PAGE_FIRST;
    int row = 1;
    bool refresh = true;
    std::string key{};  // the line on the row, "" for a free row
    row_choice chosen_comment{};
    std::string keys{}, keys2{};
    std::vector<int> allowed{};
    contract_line current{};
    contract_line_terms current_terms{};
    bool has_line = false;
    char warehouse[3] = {};
    char product[21] = {};
};

// The page loaded again and shown, the contract suspended first when its
// buyer has grown it past his limit.
void lines_page_load(lines_walk& w) {
    // A buyer may grow a contract only up to his own limit: past it,
    // the contract waits suspended for someone who may authorise it.
    if (w.s.contracts && !w.enquiry && w.header.suspended == 'N' && posched_over_user_limit(w.header)) {
        posched_total_recompute(w.header);
        if (contract_grown_past_user_limit(w.header)) {
            fpopmsg("suspending_contract", text(field_text(w.header.schedule)));
            w.header.suspended = 'Y';
        }
    }
    if (schedule_date_is_header(w.s))
        posched_summary_show(w.s.contracts ? "contract_line_header" : "sched_line_header", w.header, w.terms);
    contract_lines_load_page(w.s.handle, w.header.schedule, w.s.schedule_date.c_str(), w.load, w.s.page);
    if (w.enquiry && w.s.page.filled() == 0 && w.s.page.page > 1) {
        bell();
        contract_lines_load_page(w.s.handle, w.header.schedule, w.s.schedule_date.c_str(), PAGE_PREVIOUS, w.s.page);
    }
    page_show(w.s);
    if (w.load != PAGE_RELOAD) w.row = 1;
    w.refresh = false;
}

// The row under the cursor read, with the keys it offers.
void lines_row_read(lines_walk& w) {
    w.key = w.s.page.keys[static_cast<size_t>(w.row - 1)];
    w.chosen_comment = row_choice{};
    // Every key of the row on one line of 80 columns.
    w.keys = fmsg("lines_keys");
    // F5 is taken in enquiry too, to say why nothing is deleted.
    w.allowed = {1, 3, 5, 6, 7, 9, 11, 12};
    if (!w.enquiry) {
        w.keys += " " + fmsg("lines_keys_entry");
        w.allowed.push_back(2);
    }
    if (w.s.contracts) {
        w.keys += " " + fmsg("lines_keys_toggle");
        w.allowed.push_back(8);
    }
    w.current = contract_line{};
    w.current_terms = contract_line_terms{};
    w.has_line = !w.key.empty() && read_line(w.s.handle, w.key, w.current, w.current_terms);
    if (!w.enquiry && w.s.contracts && !w.s.complete && w.has_line && w.current.line_type[0] != 'C') {
        w.keys += " " + fmsg("lines_keys_copy");
        w.allowed.push_back(4);
    }
    w.keys2 = fmsg("lines_keys_rows");
    if (!w.enquiry && !w.has_line) {
        w.keys2 += "  " + fmsg("lines_keys_browse");
        w.allowed.push_back(2);
    }
    fkeys(w.keys, w.keys2);
    w.allowed.push_back(0);
    std::memset(w.warehouse, 0, sizeof w.warehouse);
    std::memset(w.product, 0, sizeof w.product);
    if (w.has_line) {
        std::snprintf(w.warehouse, sizeof w.warehouse, "%s",
                      std::string(rtrim(field_text(w.current.warehouse))).c_str());
        std::snprintf(w.product, sizeof w.product, "%s", std::string(rtrim(field_text(w.current.product))).c_str());
    }
}

// The clerk's key on the row, into k (a new row may be filled from the
// browses first). False when an enquiry has no lines to show.
bool lines_row_ask(lines_walk& w, int& k) {
    if (w.enquiry) {
        if (w.s.page.filled() == 0 && w.s.page.page == 1) {
            fpopmsg("no_schedule_lines");
            return false;
        }
        char number[8] = {};
        std::snprintf(number, sizeof number, "%d", w.has_line ? contract_line_number(w.current) : 0);
        usefield(1, "line", w.row, field_ref(number), "-S4");
        allowkey(w.allowed.data());
        k = newget(1, 0);
    } else {
        // Without stock control a row names a service; a comment
        // line only ever changes its marker.
        const bool comment = w.has_line && w.s.contracts && w.current.line_type[0] == 'C';
        int n = 0;
        if (w.s.stock || comment) usefield(++n, "warehouse", w.row, field_ref(w.warehouse), "S2");
        if (!w.s.stock || !comment) usefield(++n, "product", w.row, field_ref(w.product), "S20");
        allowkey(w.allowed.data());
        k = newget(1, 0);
        // A new row may be filled from the browses; the clerk comes
        // back to its fields with what he chose, or as they were. A
        // row that holds a line has nothing to browse.
        while (k == 2) {
            if (w.has_line) bell();
            else w.chosen_comment = row_browse(w.s, w.warehouse, w.product);
            useform(w.s.shown);
            fkeys(w.keys, w.keys2);
            allowkey(w.allowed.data());
            k = newget(fieldnum > 0 ? fieldnum : 1, 0);
        }
    }
    return true;
}

// F5: the line under the cursor deleted, where it may be.
void lines_row_delete(lines_walk& w) {
    if (w.amend || w.enquiry) {
        fpopmsg("cannot_delete_mode");
    } else if (w.has_line && w.current.quantity != 0) {
        fpopmsg("cannot_delete_act");
    } else if (w.has_line &&
               confirm(fmsg("confirm_line_delete", std::to_string(contract_line_number(w.current)))) != 0) {
        if (!contract_line_delete(w.key.c_str())) fpopmsg("delete_failed", w.key);
        contract_lines_changed_set(true);
        w.refresh = true;
    }
}

// F9 or Enter: the row's line entered in its details, the cursor going on
// to the next row when it was saved.
void lines_row_accept(lines_walk& w, int k) {
    if (!w.enquiry && w.has_line &&
        (text(w.warehouse) != text(field_text(w.current.warehouse)) ||
         text(w.product) != text(field_text(w.current.product)))) {
        fpopmsg("invalid_amend");
        row_show(w.s, w.row);
        return;
    }
    if (!w.has_line && text(w.warehouse).empty() && text(w.product).empty() && k == 0) {
        w.row = w.row < w.s.rows ? w.row + 1 : 1;
        return;
    }
    const bool from_standard = w.chosen_comment.standard && w.chosen_comment.code == text(w.product) &&
                               contract_comment_marker(w.warehouse);
    if (line_detail(w.s, w.row, w.warehouse, w.product, from_standard)) {
        if (w.row < w.s.rows) {
            ++w.row;
            w.refresh = true;
        } else {
            contract_lines_load_page(w.s.handle, w.header.schedule, w.s.schedule_date.c_str(), PAGE_RELOAD, w.s.page);
            w.load = PAGE_NEXT;
            w.refresh = true;
        }
    }
}

// The clerk's key on the row: paging, moving, copying, deleting, the
// other list form, or the row's line entered.
void lines_row_key(lines_walk& w, int k) {
    switch (k) {
    case 3:
        if (w.s.page.page != 1) {
            w.load = PAGE_FIRST;
            w.refresh = true;
        } else if (w.row != 1) {
            w.row = 1;
        } else {
            bell();
        }
        break;
    case 4:
        if (w.has_line && contract_line_copy(w.key.c_str(), w.header)) w.refresh = true;
        useform(w.s.shown);
        page_show(w.s);
        break;
    case 5:
        lines_row_delete(w);
        break;
    case 6: {
        const int empty = w.enquiry ? 0 : first_empty(w.s);
        if (empty) {
            w.row = empty;
        } else if (w.s.page.filled() == w.s.rows) {
            w.load = PAGE_NEXT;
            w.refresh = true;
        } else {
            bell();
        }
        break;
    }
    case 7:
        if (w.s.page.page > 1) {
            w.load = PAGE_PREVIOUS;
            w.refresh = true;
        } else {
            bell();
        }
        break;
    case 8:
        if (w.s.contracts && w.s.form2 != w.s.form) {
            // One list form at a time: the other's columns would show
            // through.
            closform(w.s.shown);
            w.s.shown = w.s.shown == w.s.form ? w.s.form2 : w.s.form;
            openform(w.s.shown);
            page_show(w.s);
        }
        break;
    case 9:
    case 0:
        lines_row_accept(w, k);
        break;
    case 11:
        if (w.enquiry)
            w.row = w.row < w.s.page.filled() ? w.row + 1 : 1;
        else
            w.row = (w.has_line && w.row < w.s.rows) ? w.row + 1 : 1;
        break;
    case 12:
        if (w.row > 1) {
            --w.row;
        } else {
            const int empty = w.enquiry ? 0 : first_empty(w.s);
            w.row = empty ? empty : (w.s.page.filled() > 0 ? w.s.page.filled() : 1);
        }
        break;
    default:
        break;
    }
}

// After the list: the contract marked complete when every line is, and
// suspended when grown past its buyer's limit. 1 when lines changed.
int lines_finish(lines_walk& w) {
    if (!w.enquiry) ponl_close();
    closform(w.s.shown);
    // The list's keys go with it: what follows (the print offer, the
    // header) sets its own.
    fkeys("");
    if (!w.enquiry && w.s.contracts && w.terms.complete[0] != 'Y' && contract_lines_changed() &&
        contract_all_lines_complete(w.header.schedule)) {
        fpopmsg("contract_complete", text(field_text(w.header.schedule)));
        w.terms.complete[0] = 'Y';
    }
    if (!w.enquiry && w.s.contracts && contract_grown_past_user_limit(w.header)) w.header.suspended = 'Y';
    return contract_lines_changed() ? 1 : 0;
}

int lines_entry(const char* form, const char* form2, contract_header& header, bool enquiry, bool amend,
                const char* schedule_date, const char* user, contract_header_terms& terms) {
    list_state s;
    if (!lines_open(s, form, form2, header, enquiry, amend, schedule_date, user, terms)) return 0;
    // A complete contract takes only comments: its browse offers nothing else.
    const browse_switches_scope browse_switches(s.contracts && s.complete);
    lines_walk w{.s = s, .header = header, .terms = terms, .enquiry = enquiry, .amend = amend};
    for (;;) {
        if (w.refresh) lines_page_load(w);
        w.load = PAGE_RELOAD;
        lines_row_read(w);
        int k = 0;
        if (!lines_row_ask(w, k) || k == 1) break;
        lines_row_key(w, k);
    }
    return lines_finish(w);
}

}  // namespace

int contract_lines_entry(const char* form, const char* form2, contract_header& header, bool enquiry, bool amend,
                         const char* user, contract_header_terms& terms) {
    return lines_entry(form, form2, header, enquiry, amend, "000000", user, terms);
}

int contract_date_lines_entry(const char* form, contract_header& schedule, bool enquiry, const char* date6,
                              const char* user, contract_header_terms& terms) {
    // The line forms and texts are those of the schedule entry, whichever
    // screen the date line stands on.
    app_context_scope scope("pq", "schedule_entry", 10);
    return lines_entry(form, form, schedule, enquiry, false, date6, user, terms);
}

// ---------------------------------------------------------------- locations

void posched_location_default(char* location_out, const contract_header&, const contract_header_terms& terms,
                              bool existing, const char* user) {
    std::string location;
    if (existing) {
        location = std::string(rtrim(field_text(terms.location)));
    } else {
        pouser_row row{};
        pouser_x x{};
        FXMarkColumns(26, -1);
        if (pouser_read_ext(user ? user : "", &row, &x) == 1) location = std::string(rtrim(field_text(x.location)));
    }
    std::snprintf(location_out, 11, "%s", location.c_str());
}
