// The note layout as the engine calls it (see note_printer.h).
#include "sales/despatch_layout/note_printer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/shipping/ship_totals.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/catalogue/system_keys.h"
#include "sales/despatch_layout/despatch_layout.h"

namespace {

// One note is shared by all the dl_engine_ functions, so only one order can be in work at a time.
// Settings, totals, fields and the header pointer stay here between calls.
dl_note current;

// The key's value with blanks cut, "" when missing.
std::string key(const char* name) {
    // The value is copied into a string of its own, and a value of blanks only counts as missing.
    const char* v = syskey_get(name, "");
    return v ? std::string(rtrim(v)) : std::string();
}

// The key's number, or fallback when missing or not a number.
int key_number(const char* name, int fallback) {
    // Only plain digits are accepted: "3" gives 3, while "-1" and "2.5" give the fallback.
    const std::string v = key(name);
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return fallback;
    return std::atoi(v.c_str());
}

// Takes the engine's counters, runs the print, gives the counters back.
template <class F>
int with_pages(int* run_page, int* ord_page, F print) {
    // A null counter is skipped both ways, and the note then goes on with its own count. The
    // counters are given back even when the print fails.
    if (run_page) current.run_page = *run_page;
    if (ord_page) current.ord_page = *ord_page;
    const int rc = print();
    if (run_page) *run_page = current.run_page;
    if (ord_page) *ord_page = current.ord_page;
    // The result -2 counts as success here, as does zero or more; any other negative becomes -1.
    return rc < 0 && rc != -2 ? -1 : 0;
}

// The four printed quantities of a line from the line's own quantities.
dl_quantity_out quantities(const opdet_row* line, double this_despatch) {
    dl_quantity_in in;
    in.line_type = line->line_type[0];
    in.unit = std::string(rtrim(field_text(line->unit)));
    in.ordered = line->ordered_qty;
    in.despatched = line->despatched_qty;
    in.this_despatch = this_despatch;
    // There is no separate first quantity here, so the original quantity starts from the ordered
    // one.
    in.first_ordered = line->ordered_qty;
    in.bundle_despatched = in.line_type == 'B' ? static_cast<double>(line->despatched_qty) : 0.0;
    const double factor = line->unit_factor;
    // A factor of 1, zero or less leaves the quantities in the line's own unit. With multi_unit 1,
    // ordered 24 and factor 12 print as 2.
    if (current.multi_unit == -1 && factor > 0 && factor != 1) {
        in.conversion = 'S';
        in.factor = factor;
    } else if (current.multi_unit == 1 && factor > 0 && factor != 1) {
        in.conversion = 'O';
        in.factor = factor;
    }
    return dl_convert_quantity(&current, in);
}

}  // namespace

void dl_engine_begin(int doc_type, int run_mode) {
    // Declared first, so it is destroyed last and covers all the key reads below.
    const errcode_kept kept;
    // Drops everything of the call before, including a currency set by dl_engine_currency, which
    // must therefore be called after this function.
    current = dl_note{};
    current.doc_type = doc_type;
    current.run_mode = run_mode;
    current.forms_attached = true;
    current.qty_decimals = key_number("STQTYDEC", 2);
    current.weight_decimals = syskey_weight_decimals();
    current.value_decimals = key_number("STVALDEC", 2);
    const std::string multi = key("OPMULTUNIT");
    current.multi_unit = multi == "SELL" ? -1 : (multi == "MULTIPLE" || multi == "YES") ? 1 : 0;
    const std::string lifo = key("STLIFOFIFO");
    current.queue_issue = lifo == "LIFO" || lifo == "FIFO";
    current.ship_date = key("OPSHIPDATE") == "YES";
    // Needs multi_unit, so it has to stay below the line that sets it.
    current.pricing_prices = current.multi_unit != 0 && key("OPPLPRICE") == "YES";
    if (key("OPPRINT") == "YES") {
        for (int i = 0; i < 6; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "COMPADDR%d", i + 1);
            // COMPADDR1 goes to slot 0, and each line is cut to 31 characters. Without OPPRINT set
            // to YES the slots keep their defaults.
            current.company[i] = key(name).substr(0, 31);
        }
    }
}

void dl_engine_currency(double rate, char rate_operator, int value_decimals) {
    current.rate = rate;
    // Anything other than '/' counts as multiplication.
    current.rate_operator = rate_operator == '/' ? '/' : '*';
    current.value_decimals = value_decimals;
}

int dl_engine_head(const ophead_row* header, int doc_type, int* run_page, int* ord_page) {
    current.doc_type = doc_type;
    if (dl_order_start(&current, header, std::string(rtrim(field_text(header->reserved_628)))) < 0) return -1;
    // Cleared before with_pages, which would otherwise load the last page number of the previous
    // order back into the note. The run counter is left to go on.
    if (ord_page) *ord_page = 0;
    return with_pages(run_page, ord_page, [] { return dl_print_head(&current); });
}

int dl_engine_stock(const ophead_row* header, const opdet_row* line, double this_despatch, int* run_page,
                    int* ord_page) {
    // Heads are printed from the note alone, so the header must be stored before a print that may
    // break the page, and must stay valid for a later dl_engine_page_break.
    current.header = header;
    const dl_quantity_out q = quantities(line, this_despatch);
    dl_line_fields(&current, line, q, current.qty_decimals, {});
    return with_pages(run_page, ord_page, [line] {
        const int rc = dl_print_line(&current, line);
        // After a real failure the lots and texts are not printed; -2 does not stop them.
        return rc < 0 && rc != -2 ? rc : dl_print_line_extras(&current, line);
    });
}

int dl_engine_comment(const ophead_row* header, const opdet_row* line, int* run_page, int* ord_page) {
    current.header = header;
    // A comment held back is a success and leaves the counters alone.
    if (!dl_comment_prints(&current, line, !ship_ds_pseudo_wh("ds"))) return 0;
    // Replaces the whole field list, so no quantity or value of the line before can print with the
    // comment.
    current.line_fields = {{"comment", dl_comment_text(line, std::string(rtrim(field_text(line->long_description))))}};
    return with_pages(run_page, ord_page, [line] { return dl_print_line(&current, line); });
}

int dl_engine_service(const ophead_row* header, const opdet_row* line, double this_despatch, int* run_page,
                      int* ord_page) {
    current.header = header;
    dl_quantity_in in;
    in.line_type = 'S';
    in.unit = std::string(rtrim(field_text(line->unit)));
    in.ordered = line->ordered_qty;
    in.despatched = line->despatched_qty;
    // Only the last digit of the run mode counts, so 11 acts like 1. Unlike a stock line, a
    // service line is never converted by its unit factor.
    in.this_despatch = current.run_mode % 10 == 1 ? static_cast<double>(line->despatched_qty) : this_despatch;
    in.first_ordered = line->ordered_qty;
    dl_line_fields(&current, line, dl_convert_quantity(&current, in), current.qty_decimals, {});
    return with_pages(run_page, ord_page, [line] {
        const int rc = dl_print_line(&current, line);
        return rc < 0 && rc != -2 ? rc : dl_print_line_extras(&current, line);
    });
}

int dl_engine_tail(const ophead_row* header, int* run_page, int* ord_page) {
    current.header = header;
    const int rc = with_pages(run_page, ord_page, [] { return dl_print_tail(&current, true); });
    // Cleared after the print, so the last line's fields do not reach the next order; the totals
    // are kept.
    current.line_fields.clear();
    return rc;
}

void dl_engine_page_break(void* context) {
    auto* pages = static_cast<dl_engine_pages*>(context);
    // With a null context the note's own counters still move on.
    with_pages(pages ? pages->run_page : nullptr, pages ? pages->ord_page : nullptr,
               [] { return dl_new_page(&current); });
}
