// Shipping totals, the print-run prompt, the ship-note rule of invoicing
// and the pseudo warehouse "ds".
#include "common/orders/shipping/ship_totals.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/line_values/line_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

constexpr int LINE_FILE = 45;
constexpr int WAREHOUSE_FILE = 15;

// Both hooks are shared by the whole process and may be null, so in_selection and
// ship_pagedef_prompt test them before calling.
ship_line_selected_fn line_selected = nullptr;
ship_pages_valid_fn pages_valid = nullptr;

// What a line adds: nothing for a bundle line, whether the bundle itself
// ('B', 'b') or a component whose bundle carries the value.
double unless_bundle(const opdet_row& line, double value) {
    if (line.line_type[0] == 'B' || line.line_type[0] == 'b') return 0;
    return value_unless_b_line(&line, value);
}

// Walks the order's lines (key 1 from the order number) with their
// legal-paper rows, calling add for each.
template <class F>
void walk_lines(const char* order, F add) {
    const int handle = FileOpen(LINE_FILE, 1);
    // With the table not open no line is visited, so the totals built on this walk come out as 0.
    if (handle < 0) return;
    char order_key[RECORD_KEY_MAX + 1];
    // Padding to ten characters keeps order "300" apart from "3000": the comparison in the loop
    // covers all ten bytes, blanks included.
    std::snprintf(order_key, sizeof order_key, "%-10.10s", order ? order : "");
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", order_key);
    const bool legal_papers = using_legal_paper_india() || using_legal_paper_doc();
    opdet_row line{};
    // This read serves only to place the position: its key is the order number without a line
    // number and it has no row buffer, so its status is not tested. The lines themselves come from
    // the DBI_NEXT reads.
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::memcmp(line.line_key, order_key, 10) == 0) {
        // Declared inside the loop so that a line without a legal row gets a null pointer and not
        // the row of the line before it. The legal row is looked up by order number and line
        // number, 14 characters; a result of -1 means it was found.
        opdetl_row legal{};
        const opdetl_row* legal_line = nullptr;
        if (legal_papers) {
            char legal_key[RECORD_KEY_MAX + 1];
            std::snprintf(legal_key, sizeof legal_key, "%-14.14s", std::string(field_text(line.line_key)).c_str());
            if (lp_record_read(LP_READ_EQUAL, 1, legal_key, 0, &legal, LP_ORDER_LINE) == -1) legal_line = &legal;
        }
        // The callback gets references to buffers that are reused or gone on the next round, so it
        // must take what it needs before it returns.
        add(line, legal_papers, legal_line);
    }
}

// The packages of a quantity of the line: packs under legal papers (the
// legal line's pack size, else one unit a pack), else the quantity.
double line_packages(const opdet_row& line, bool legal_papers, const opdetl_row* legal_line, double quantity) {
    if (legal_papers) return line_pack_count(&line, 1, quantity, legal_line);
    return unless_bundle(line, quantity);
}

// Whether the run selected the line: the registered test of the run, else
// the order memos of the order.
bool in_selection(const opdet_row& line, long selection) {
    if (line_selected) return line_selected(&line, selection);
    const std::string key(field_text(line.line_key));
    const std::string order = key.substr(0, 10);
    const int number = key.size() > 10 ? std::atoi(key.substr(10, 4).c_str()) : 0;
    return op_line_in_opmem(order.c_str(), number) == 1;
}

long store_packages(double total, long* packages) {
    // Rounding happens once, on the sum, so fractions of several lines add up first: 1.6 and 5
    // give 6.6 and then 7 packages.
    const long whole = static_cast<long>(pellround(total, 0));
    if (packages) *packages = whole;
    return whole;
}

}  // namespace

void ship_set_line_selected(ship_line_selected_fn fn) {
    hook_note("ship_set_line_selected", fn != nullptr);
    line_selected = fn;
}
void ship_set_pages_valid(ship_pages_valid_fn fn) {
    hook_note("ship_set_pages_valid", fn != nullptr);
    pages_valid = fn;
}

namespace {

// Whether "ds" is the pseudo warehouse, decided once for the company open:
// 0 not asked yet, 1 pseudo, -1 a real warehouse. A company opened anew
// decides again, as a program starts.
int& ds_answer() {
    static int answer = 0;
    return answer;
}

// The variable is there for its initialiser: the comma expression registers the reset during
// static initialisation and then yields true.
[[maybe_unused]] const bool ds_answer_forgotten_on_open =
    (db_on_company_open("pseudo warehouse ds", [] { ds_answer() = 0; }), true);

}  // namespace

bool ship_ds_pseudo_wh(const char* warehouse) {
    // Keeps the caller's errcode, which the key lookup, the open and the read below could
    // otherwise change.
    errcode_kept kept;
    if (!warehouse || std::string(rtrim(warehouse)) != "ds") return false;
    int& answer = ds_answer();
    if (answer == 0) {
        // Pseudo is the starting answer, and only a "ds" row found with stock control on turns it
        // to -1. A warehouse table that cannot be opened therefore leaves "ds" pseudo. The read
        // passes no buffer because only the row's existence matters.
        answer = 1;
        if (syskey_yes("ST_INSTAL", "00")) {
            const int handle = FileOpen(WAREHOUSE_FILE, 1);
            char key[RECORD_KEY_MAX + 1] = "ds";
            if (handle >= 0 && dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0) answer = -1;
        }
    }
    return answer == 1;
}

long ship_totals_calc(const char* order, long selection, long* packages, double* weight) {
    double total = 0, kilos = 0;
    const bool queues = stock_queues_on() != 0;
    walk_lines(order, [&](const opdet_row& line, bool legal_papers, const opdetl_row* legal_line) {
        const char type = line.line_type[0];
        bool counted = type == 'B' || type == 'b';
        // The tests run from cheap to costly: in_selection, which may look up order memos, is
        // called only with queues on and a selection other than -1. Line types other than 'B', 'b'
        // and 'P' add nothing.
        if (type == 'P') counted = !queues || selection == -1 || in_selection(line, selection);
        if (!counted) return;
        // Packages come from the quantity in selling units, weight from the other despatched
        // quantity times the unit weight. A line with 1.6 sold, 3 despatched and a unit weight of
        // 2 adds 1.6 packages and 6 to the weight. The weight is not rounded.
        total += line_packages(line, legal_papers, legal_line, line.sell_despatched_qty);
        kilos += unless_bundle(line, line.unit_weight * line.despatched_qty);
    });
    if (weight) *weight = kilos;
    return store_packages(total, packages);
}

long ship_totals_order(const char* order, long* packages, double* weight) {
    double total = 0, kilos = 0;
    walk_lines(order, [&](const opdet_row& line, bool legal_papers, const opdetl_row* legal_line) {
        const char type = line.line_type[0];
        if (type != 'B' && type != 'b' && type != 'P') return;
        total += line_packages(line, legal_papers, legal_line, line.sell_allocated_qty);
        kilos += unless_bundle(line, line.unit_weight * line.allocated_qty);
    });
    if (weight) *weight = kilos;
    return store_packages(total, packages);
}

int ship_pagedef_prompt(int close_form, const char* company_choice, char* company, char* page_definition,
                        char* product_labels, char* consignment_labels, bool* address_labels, double* shipform,
                        int document_kind) {
    app_context_scope app("op", "ship_print", 10);
    const bool stock = syskey_yes("ST_INSTAL", "00") != 0;
    const bool ship_note = document_kind == 3;
    const bool choose_company = company_choice && std::string(rtrim(company_choice)) == "YES";
    openform("pagedef");
    char shipform_text[12] = "";
    if (ship_note && stock) {
        putfield("pagedef", "shipform_:", fmsg("shipform_:"));
        if (*shipform != -1) std::snprintf(shipform_text, sizeof shipform_text, "%010.0f", *shipform);
    }
    if (!close_form) putfield("pagedef", "dummy", "");
    // These "N" answers stand when labels are not offered: the form's initial values are not
    // fetched then, and the fields are shown but not asked.
    char consignment[2] = "N", address[2] = "N";
    getinitval("company", company, 2);
    getinitval("product_labels", product_labels, 2);
    if (*address_labels) {
        getinitval("consignment_labels", consignment, sizeof consignment);
        getinitval("address_labels", address, sizeof address);
    }
    char page[31];
    std::snprintf(page, sizeof page, "%s", page_definition ? page_definition : "");

    // The label answers are asked only when address labels are offered.
    const bool offered = *address_labels;
    int key = 0;
    int start = 1;
    for (;;) {
        // Fields are numbered as they are used, because the settings decide which appear: the page
        // definition is field 2 after the company and field 1 without it. The numbers are kept so
        // that a refused entry can put the cursor back on its own field through start.
        int n = 0, company_field = 0, page_field = 0, shipform_field = 0;
        if (choose_company) usefield(company_field = ++n, "company", 0, field_ref(company, 2), "S1");
        if (stock) usefield(page_field = ++n, "pagedef", 0, page, "S30");
        if (stock && ship_note) usefield(shipform_field = ++n, "shipform", 0, shipform_text, "N10.0");
        usefield(++n, "product_labels", 0, field_ref(product_labels, 2), "S1");
        if (offered) {
            usefield(++n, "consignment_labels", 0, consignment, "S1");
            usefield(++n, "address_labels", 0, address, "S1");
        } else {
            putfield("pagedef", "consignment_labels", consignment, "address_labels", address);
        }
        fkeys(fmsg("list_19"));
        allowkey({1, 9, 0});
        key = newget(start);
        allowkey({0});
        // F1 leaves before the checks, so *shipform keeps the caller's value. The page definition
        // and the label answers are still copied back after the loop.
        if (key == 1) break;
        if (stock) {
            // A blank page definition passes without the hook. Each refusal goes round the loop
            // again, which sets up all the fields anew with what was typed so far.
            if (!trim(page).empty() && !(pages_valid && pages_valid(page))) {
                fpopmsg("page_def_invalid");
                start = page_field;
                continue;
            }
            if (ship_note) {
                if (trim(shipform_text).empty()) {
                    *shipform = -1;
                } else {
                    const double number = std::atof(shipform_text);
                    if (number < 0) {
                        fpopmsg("shipform_negative");
                        start = shipform_field;
                        continue;
                    }
                    *shipform = number;
                }
            }
        }
        if (choose_company && trim(std::string_view(company, std::strlen(company))).empty()) {
            fpopmsg("no_company");
            // When the company is asked it is the first field, so its number is fixed. It is
            // checked last, after the page definition and the ship form.
            start = 1;
            continue;
        }
        break;
    }
    if (offered) *address_labels = std::tolower(static_cast<unsigned char>(address[0])) == 'y';
    if (page_definition) std::snprintf(page_definition, 31, "%s", page);
    if (consignment_labels) std::snprintf(consignment_labels, 2, "%s", consignment);
    if (close_form) {
        closform("pagedef");
        flushscr();
    }
    return key == 1 ? 1 : key;
}

bool ship_note_allows_invoice(const char* ship_note) {
    if (!syskey_yes("OPSHIPINV", "00")) return true;
    // A null or empty indicator becomes '\0' and is refused like any other character that is not
    // 'P' or 'N'. With the key off the indicator is not looked at.
    const char c = ship_note ? ship_note[0] : '\0';
    return c == 'P' || c == 'N';
}
