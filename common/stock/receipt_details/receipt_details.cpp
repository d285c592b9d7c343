// Receipt details and inspection sampling of a receipt into the stock
// queue, the details form, and the status totals of the receipt.
#include "common/stock/receipt_details/receipt_details.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/stock/bin_choice/bin_choice.h"
#include "common/stock/bins/bins.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/stock_queue/stock_queue.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_status/stock_status.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/stock_bins.h"
#include "tables/stock_queue.h"
#include "tables/stock_status.h"

namespace {

// The starting values are those of an ordinary receipt with a user. Callers change them through
// fifo_receipt_switches, and they then hold until the next call.
struct receipt_switches {
    int ou_caller = 0;
    int interactive = 1;
};
receipt_switches& switches() {
    static receipt_switches s;
    return s;
}

// A null text counts as blank, so callers can hand over optional keys without a test of their own.
std::string trimmed(const char* text) { return std::string(rtrim(text ? text : "")); }
// The field is taken as an array reference, so its width N is known and a pointer cannot be passed
// by mistake.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field)));
}

// Run modes of 2 and above have no user to answer, so forms are skipped and messages go to the run
// log.
bool unattended() { return st_settings().run_mode >= 2; }

// Two characters are compared, so a longer module name that starts with them matches too. A null
// module matches nothing.
bool module_is(const char* module, const char* name) { return module && std::strncmp(module, name, 2) == 0; }
bool module_in(const char* module, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (module_is(module, n)) return true;
    }
    return false;
}

void set_passed(stque_row& layer, char passed) { field_set(layer.passed, std::string(1, passed)); }

// The product's own quantity decimals, else the settings'.
int quantity_decimals(const stock_row& stock) {
    const char digit = stock.number_of_dp[0];
    // A '3' gives 3 decimals. A blank or any other character falls through to the settings.
    if (digit >= '0' && digit <= '9') return digit - '0';
    return st_settings().qty_dp;
}

// Is inspection due for this product at all?
bool inspection_applies(const stock_row& stock) {
    // Both the setting and the product have to agree: the inspect setting must be filled and not
    // 'N', and the product's traceability must be 'F'.
    return st_settings().inspect != 'N' && st_settings().inspect != '\0' && stock.traceability[0] == 'F';
}

// Held stock in use for this receipt (project DA0545, queue stock, tracked).
bool held_stock(const stock_row& stock) {
    return using_da0545() && st_settings().lifo_fifo && stock.traceability[0] != 'N';
}

// Are lots of this receipt taken by the lot entry (the field then only
// shows the lot)?
bool lots_by_entry(char kind, const char* module, const stock_row& stock) {
    if (!using_da0405() || !st_settings().lifo_fifo || !syskey_yes("STLOTINFO", "00")) return false;
    if (stock.traceability[0] == 'N') return false;
    return (kind == 'G' && module_is(module, "po")) || (kind == 'F' && module_is(module, "bm")) ||
           (kind == 'K' && module_is(module, "bm"));
}

// The bin table of the form, opened by path; bin control goes off for the
// rest of the run when it cannot be opened.
int bin_table_open() {
    // The handle is kept between calls, so the table is opened once. After a failure it is back at
    // -1 and the next call tries again.
    static int handle = -1;
    if (handle >= 0) return handle;
    char path[512] = {};
    buildpath(path, "STFILESDD", "stkbin.m");
    AOpen(path, "stock_bin", 1, &handle, 1, 1);
    if (handle < 0) {
        handle = -1;
        // Callers that read the setting after this call see bin control off, which is why
        // fifo_receipt_form looks at it a second time.
        st_settings().bin_control = 'N';
    }
    return handle;
}

// The description of the warehouse's bin, "" when it is not on file.
std::string bin_text(int handle, const char* warehouse, const char* bin) {
    char key[RECORD_KEY_MAX + 1];
    // The widths pad and the precisions cut, so the key has 12 characters whatever comes in.
    // Warehouse W1 and bin A1 give "W1A1" and eight blanks.
    std::snprintf(key, sizeof key, "%-2.2s%-10.10s", warehouse, bin);
    stkbin_row row{};
    if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return "";
    return text_of(row.description);
}

// The layer's date keys built again from its dates, sell-by and
// best-before taking the expiry when blank.
void layer_dates_rebuilt(stque_row& layer) {
    // The old keys are wiped first, so that none of them outlives a date that has been changed or
    // blanked.
    std::memset(layer.expiry_key, 0, sizeof layer.expiry_key);
    std::memset(layer.sellby_key, 0, sizeof layer.sellby_key);
    std::memset(layer.bestbefore_key, 0, sizeof layer.bestbefore_key);
    stque_layer_dates(layer);
}

// What the clerk edits on the form.
struct form_values {
    // Each buffer is one longer than its field, for the terminator, and starts as zeros.
    // same_values depends on the zeros, since it compares the bytes behind the terminator too.
    char lot[11] = {};
    char bin[11] = {};
    char expires[9] = {};
    char sell_by[9] = {};
    char best_before[9] = {};
    char status[11] = {};
    char held[2] = {};
    char reason[11] = {};
    char passed[2] = {};
    char inspector[5] = {};
    char date[9] = {};
    char certificate[21] = {};
};

// Field numbers of the form as bound.
struct form_fields {
    // Numbers left at 0 belong to fields that are not on the form. The key handling therefore
    // tests held_on before it compares a field with status or reason.
    int bin = 2;
    int status = 0, held = 0, reason = 0;
    int passed = 0, inspector = 0, date = 0;
};

// The values the form offers for a layer, before the clerk edits them.
form_values offered_values(const stque_row& layer) {
    // Status, held flag and reason stay blank here. fifo_receipt_form fills them later, so they
    // play no part when an offer is compared with a kept one.
    form_values v;
    std::snprintf(v.lot, sizeof v.lot, "%s", text_of(layer.lot_number).c_str());
    std::snprintf(v.bin, sizeof v.bin, "%s", text_of(layer.bin).c_str());
    std::snprintf(v.expires, sizeof v.expires, "%s", text_of(layer.expiry_date).c_str());
    std::snprintf(v.sell_by, sizeof v.sell_by, "%s", text_of(layer.sellby_date).c_str());
    std::snprintf(v.best_before, sizeof v.best_before, "%s", text_of(layer.bestbefore_date).c_str());
    std::snprintf(v.passed, sizeof v.passed, "%s", text_of(layer.passed).c_str());
    std::snprintf(v.inspector, sizeof v.inspector, "%s", text_of(layer.inspector).c_str());
    std::snprintf(v.date, sizeof v.date, "%s", text_of(layer.inspection_date).c_str());
    std::snprintf(v.certificate, sizeof v.certificate, "%s", text_of(layer.certificate).c_str());
    return v;
}

// A form the clerk answered during a unit of work that may run again
// (fifo_details_ahead): what it offered, for which layer, and how the
// clerk left it, for the same form when the unit comes to it again.
struct kept_answer {
    std::string layer;  // stock key, batch and serial of the layer
    bool inspection = false;
    form_values offered;
    form_values answered;
    bool accepted = false;
    // The held state from before the clerk's edits. A replay does not build the form, so it has to
    // be put back from here.
    char held_before = 'n';
};

// Batch and serial are included because one receipt can bring several layers of the same product,
// each with a form of its own.
std::string layer_identity(const stque_row& layer, const stock_row& stock) {
    return std::string(stock_row_key(stock)) + "|" + text_of(layer.batch_number) + "|" +
           text_of(layer.serial_number);
}

// A byte comparison works because the struct is made of char arrays, with no padding between them,
// and both sides come fresh from offered_values.
bool same_values(const form_values& a, const form_values& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The forms of the unit in the order it met them: a run again takes the
// answer of each form met in turn while each offers what it offered
// before; from the first that differs, the forms are asked again.
struct details_ahead {
    // Limits how often the transaction may be given up. At 0 a form is asked with the transaction
    // still open.
    int give_backs_left = 0;
    bool given_back = false;  // since the unit last asked
    size_t next = 0;          // the form of this run met next
    std::vector<kept_answer> kept;
    // The kept answer of the form now met, or null when it is to be asked
    // (the answers kept after it then go).
    const kept_answer* take(const std::string& layer, bool inspection, const form_values& offered) {
        // The position moves on whether or not an answer is found. With three answers kept and the
        // second form differing, n is 1 and the list is cut to one, so the new answer is appended
        // in the second place, where the next run looks for it.
        const size_t n = next++;
        if (n >= kept.size()) return nullptr;
        const kept_answer& k = kept[n];
        // The pointer leads into the vector, so it is good until an answer is added or dropped.
        // The caller uses it up before either happens.
        if (k.layer == layer && k.inspection == inspection && same_values(k.offered, offered)) return &k;
        kept.resize(n);
        return nullptr;
    }
};
// The scope of fifo_details_ahead under way; none when null.
std::unique_ptr<details_ahead> g_ahead_state;
// Points to what g_ahead_state owns. The constructor and destructor of fifo_details_ahead set and
// clear the two together.
details_ahead* g_ahead = nullptr;

void sampling_fields(const stque_row& layer, const stock_row& stock, const char* supplier_key, const posinf_x* supplier,
                     const stock_x* stock_ext, char kind, const char* module) {
    // The product's own decimals count under DA0199; otherwise the settings' decimals are used.
    const int dp = using_da0199() ? quantity_decimals(stock) : st_settings().qty_dp;
    double percent = 0, sample = 0;
    std::string plan;
    bool shown = false;
    // The product's plan serves receipts of the stock module and production. The branch below
    // serves purchase receipts from a known supplier. Any other receipt shows no sampling fields.
    if (((kind == 'G' && module_is(module, "st")) || (kind == 'F' && module_is(module, "bm"))) && stock_ext) {
        percent = stock_ext->percent;
        // The product's sample goes through roundup and the supplier's through pellround, so equal
        // percentages can give different quantities.
        sample = roundup(percent / 100.0 * layer.quantity, dp);
        plan = text_of(stock_ext->plan);
        shown = true;
    } else if (kind == 'G' && module_is(module, "po") && supplier && !trimmed(supplier_key).empty()) {
        percent = supplier->sipercent;
        sample = pellround(percent / 100.0 * layer.quantity, dp);
        plan = text_of(supplier->siplan);
        shown = true;
    }
    if (!shown) return;
    char percent_text[16], sample_text[32];
    std::snprintf(percent_text, sizeof percent_text, "%-6.2f", percent);
    std::snprintf(sample_text, sizeof sample_text, "%20.*f", dp, sample);
    putfield("", "sample_plan_prompt", fmsg("sample_plan_prompt"));
    putfield("", "sample_perc_prompt", fmsg("sample_perc_prompt"));
    putfield("", "sample_qty_prompt", fmsg("sample_qty_prompt"));
    putfield("", "sample_plan", plan);
    putfield("", "sample_percent", percent_text);
    putfield("", "sample_quantity", sample_text);
}

// Checks the form on key 9: false (with *field where to go back) when a
// value is refused.
bool form_accepts(form_values& v, const form_fields& f, bool asked, bool bins, bool held_on, int bin_handle,
                  const stock_row& stock, int* field) {
    if (bins && bin_handle >= 0) {
        const std::string warehouse(field_text(stock.warehouse, sizeof stock.warehouse));
        // gotkey 9: on file, created, or a bin not on file that the clerk let pass.
        if (!bin_check(bin_handle, warehouse.c_str(), v.bin) && gotkey != 9) {
            putfield("", "bin_text", "");
            *field = f.bin;
            return false;
        }
        putfield("", "bin_text", bin_text(bin_handle, warehouse.c_str(), v.bin));
    }
    // The format of a filled bin is checked even when bin control is off or the bin table is not
    // open.
    if (!trimmed(v.bin).empty() && !bin_format_check(v.bin, 0)) {
        *field = f.bin;
        return false;
    }
    if (held_on) {
        if (!narr_code_check(STATUS_CODE_TYPE, v.status, 1, 1)) {
            *field = f.status;
            return false;
        }
        // A blank reason is allowed. A filled one is checked before it is cleared below, so a bad
        // code is refused even when the stock is not held.
        if (!trimmed(v.reason).empty() && !narr_code_check(HELD_REASON_TYPE, v.reason, 1, 1)) {
            *field = f.reason;
            return false;
        }
        if (v.held[0] != 'y' && v.held[0] != 'Y') v.reason[0] = '\0';
    }
    if (asked) {
        const char p = v.passed[0];
        if (p != 'y' && p != 'Y' && p != 'n' && p != 'N') {
            fpopmsg("pass_invalid");
            *field = f.passed;
            return false;
        }
        // Passed stock needs both an inspector and a date, and the clerk is sent to the inspector
        // whichever is missing. Stock that has not passed may leave both blank.
        if ((p == 'y' || p == 'Y') && (trimmed(v.inspector).empty() || trimmed(v.date).empty())) {
            fpopmsg("must_enter_insp");
            *field = f.inspector;
            return false;
        }
        // A date after today is a question, not a refusal: key 9 lets it stand and any other
        // answer goes back to the date. A blank date is not tested.
        if (!trimmed(v.date).empty() && datchk(v.date) > today()) {
            if (poplist_keys({fmsg("warn_insp_date") + "\n" + fmsg("list_19b")}, {1, 9}) != 9) {
                *field = f.date;
                return false;
            }
        }
    }
    return true;
}

// Puts the accepted values into the layer and its extension.
void form_taken(const form_values& v, bool asked, bool held_on, stque_row& layer, stque_x& x) {
    // When inspection was not asked, the form just showed these fields, so the layer keeps what it
    // had.
    if (asked) {
        // The cast to unsigned char is needed because toupper is undefined for negative values.
        // The flag is stored as a capital, unlike the held flag below, which is stored in lower
        // case.
        field_set(layer.passed, std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(v.passed[0])))));
        field_set(layer.inspector, trimmed(v.inspector));
        field_set(layer.inspection_date, trimmed(v.date));
        field_set(layer.certificate, trimmed(v.certificate));
    }
    field_set(layer.lot_number, trimmed(v.lot));
    field_set(layer.bin, trimmed(v.bin));
    field_set(layer.expiry_date, trimmed(v.expires));
    // A blank sell-by takes the expiry, and so does a blank best-before: with just 31/12/26
    // entered as expiry, all three dates are 31/12/26.
    field_set(layer.sellby_date, trimmed(v.sell_by).empty() ? trimmed(v.expires) : trimmed(v.sell_by));
    field_set(layer.bestbefore_date, trimmed(v.best_before).empty() ? trimmed(v.expires) : trimmed(v.best_before));
    // Has to follow the three dates, since the keys are built from them.
    layer_dates_rebuilt(layer);
    if (held_on) {
        field_set(x.status_code, trimmed(v.status));
        field_set(x.stock_held_flag, std::string(1, v.held[0] == 'y' || v.held[0] == 'Y' ? 'y' : 'n'));
        field_set(x.held_reason_code, trimmed(v.reason));
    }
}

// The bin of accepted values marked in use (unless a transfer's bin kept
// for inspection is unchanged); nothing without bin control or a bin.
void bin_taken(int bin_handle, const std::string& warehouse, const form_values& v, bool bin_memory,
               const std::string& batch_key, const std::string& product_key) {
    if (bin_handle < 0 || trimmed(v.bin).empty()) return;
    // Without bin memory the bin counts as changed. With it, bin_insp_changed decides, and an
    // unchanged bin keeps its status.
    const bool changed = !bin_memory || bin_insp_changed(batch_key.c_str(), product_key.c_str()) != 0;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-10.10s", warehouse.c_str(), v.bin);
    stkbin_row row{};
    // The row is read first because bin_set_status is handed it. A bin that is not on file is
    // passed over.
    if (changed && dbi_read(bin_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0)
        bin_set_status(bin_handle, &row, 1);
}

// Adds quantity to the total of (stock key, type, code), read with lock;
// a missing total is written. A held total falling to 0 or below goes;
// a status total stays whatever it comes to. 0, or the failing status.
int total_add(int handle, const char* stock_key, const char* type, const char* code, double quantity, int dp,
              bool erase_at_zero) {
    char key[RECORD_KEY_MAX + 1];
    // The key has 35 characters: 22 of stock key, 3 of code type and 10 of code, each padded or
    // cut to its width.
    std::snprintf(key, sizeof key, "%-22.22s%-3.3s%-10.10s", stock_key, type, code);
    const std::string name = std::string("ststcode.m ") + trimmed(key);
    // A total that another process writes meanwhile is read again.
    for (int tries = 0; tries < 2; ++tries) {
        ststcode_row row{};
        const int status = read_locked_waiting(handle, key, &row, sizeof row, name.c_str(), false);
        if (status == MISSING) {
            // These copies take whole field widths, so the stock key has to come at full length
            // with its blanks and must not be trimmed.
            std::memcpy(row.warehouse, stock_key, sizeof row.warehouse);
            std::memcpy(row.product, stock_key + 2, sizeof row.product);
            std::memcpy(row.code_type, type, sizeof row.code_type);
            field_set(row.code, trimmed(code));
            row.status_qty = pellround(quantity, dp);
            if (AWrite(handle, &row, sizeof row, 0) >= 0) return 0;
            // A duplicate means that another process wrote the total between the read and this
            // write. The second try then finds that row and adds to it, so neither quantity is
            // lost.
            if (errcode != DUPLICATE) return errcode;
            continue;
        }
        if (status < 0) return status;
        row.status_qty = pellround(row.status_qty + quantity, dp);
        // A held total of 5 with -5 added comes to 0, and its row is erased. Without erase_at_zero
        // the row is rewritten with 0.
        if (erase_at_zero && row.status_qty <= 0) return AErase(handle) < 0 ? errcode : 0;
        return ARewrite(handle, &row, sizeof row, 0) < 0 ? errcode : 0;
    }
    // Reached when both tries found no row and then failed to write one. The status is left in
    // errcode as well as returned.
    return errcode = DUPLICATE;
}

void total_failed(const char* stock_key, int status) {
    const std::string key(rtrim(field_text(stock_key, 22)));
    if (unattended()) runlog_write(fmsg("stock_status_failed", key, status));
    else fpopmsg("stock_status_failed", key, status);
    // Set after the message, so that the caller finds this status even if showing or logging the
    // message changed errcode.
    errcode = status;
}

}  // namespace

void fifo_receipt_switches(int ou_caller, int interactive) {
    switches().ou_caller = ou_caller;
    switches().interactive = interactive;
}
int fifo_receipt_ou_caller() { return switches().ou_caller; }
int fifo_receipt_interactive() { return switches().interactive; }

int fifo_receipt_details(char kind, const char* module, stock_row& stock, stque_row& layer, stque_x& layer_x,
                         const char* supplier_key, posinf_x* supplier, stock_x* stock_ext) {
    const int run_mode = st_settings().run_mode;
    // A new layer is wholly free, with nothing taken from it yet.
    layer.free_quantity = layer.quantity;
    layer.quantity_3 = layer.quantity_4 = layer.quantity_5 = layer.quantity_6 = 0;
    field_set(layer.reference, "          ");
    field_set(layer.reference_line, "    ");
    // Such a caller settles inspection elsewhere, so the form comes without inspection fields and
    // none of the counters below are touched.
    if (switches().ou_caller) {
        return fifo_receipt_form(1, layer, layer_x, run_mode, stock, supplier_key, supplier, stock_ext, kind, module);
    }
    const bool sampling = using_da0199() != 0;
    const bool supplier_given = supplier && !trimmed(supplier_key).empty();
    // The pass counters go up before the form is shown. If the clerk abandons it,
    // fifo_inspect_by_supplier takes the supplier's back again.
    if (sampling && inspection_applies(stock)) {
        if (kind == 'F' && module_is(module, "bm") && stock_ext) {
            stock_ext->qtypass += layer.quantity;
            stock_ext->batpass += 1;
        }
        if (kind == 'G' && module_is(module, "po") && supplier_given) {
            supplier->siqtypass += layer.quantity;
            supplier->sibatpass += 1;
        }
    }
    if (!inspection_applies(stock)) {
        set_passed(layer, 'Y');
        // Untraced stock gets the form for kind 'N', and for a transfer when STBINTRACK is on.
        // Otherwise it is accepted without one.
        if (stock.traceability[0] == 'N') {
            if (kind == 'N' || (kind == 'T' && syskey_yes("STBINTRACK", "00")))
                return fifo_receipt_form(1, layer, layer_x, 0, stock, supplier_key, supplier, stock_ext, kind, module);
            return -1;
        }
        if (module_in(module, {"po", "op", "bm"}) || std::strchr("TNGJ", kind)) {
            // A purchase receipt hands on the run mode as the automatic argument, so any run mode
            // but 0 takes the details without a form. The other kinds hand on 0 and leave that to
            // the form's own test for a run without a user.
            if (kind == 'G' && module_is(module, "po"))
                return fifo_receipt_form(1, layer, layer_x, run_mode, stock, supplier_key, supplier, stock_ext, kind,
                                         module);
            if (kind == 'F') return -1;
            return fifo_receipt_form(1, layer, layer_x, 0, stock, supplier_key, supplier, stock_ext, kind, module);
        }
        return -1;
    }
    const char given = layer.passed[0];
    // A layer that comes with neither Y nor N has yet to be decided: by the supplier's cycle, by
    // the product's, or, for kind 'F', as not passed without a form.
    if (given != 'Y' && given != 'N') {
        if (kind == 'F') {
            set_passed(layer, 'N');
            return -1;
        }
        // A cycle of -1 means that the supplier has no rule of its own, and the product's
        // frequency is used. These conditions repeat those under which the supplier's counters
        // went up, so what is taken back later was really added.
        if (kind == 'G' && module_is(module, "po") && sampling && supplier_given && supplier->sicycle != -1)
            return fifo_inspect_by_supplier(supplier_key, supplier, layer, layer_x, kind, module, stock, stock_ext);
        return fifo_inspect_by_frequency(module, stock, stock_ext, layer, layer_x, kind);
    }
    // The result is known already. Transfers and kind 'N' may still edit it, while the forms
    // further down just show it.
    if (kind == 'T' || kind == 'N')
        return fifo_receipt_form(0, layer, layer_x, 0, stock, supplier_key, supplier, stock_ext, kind, module);
    if (kind == 'K')
        return fifo_receipt_form(1, layer, layer_x, 0, stock, supplier_key, supplier, stock_ext, kind, module);
    if (kind == 'G' && module_is(module, "po"))
        return fifo_receipt_form(1, layer, layer_x, run_mode, stock, supplier_key, supplier, stock_ext, kind, module);
    return -1;
}

fifo_details_ahead::fifo_details_ahead(int give_backs) {
    // There is one scope at a time: a new one replaces the state and the kept answers of the one
    // before.
    g_ahead_state = std::make_unique<details_ahead>();
    g_ahead = g_ahead_state.get();
    g_ahead->give_backs_left = give_backs;
}

fifo_details_ahead::~fifo_details_ahead() {
    // The pointer is cleared before the state goes, so it does not point at freed memory.
    g_ahead = nullptr;
    g_ahead_state.reset();
}

bool fifo_details_ahead::gave_back() {
    // Reads the flag and clears it. The unit is run, this is asked, and on true the unit is run
    // again with the answers kept so far.
    const bool given = g_ahead && g_ahead->given_back;
    if (g_ahead) {
        g_ahead->given_back = false;
        g_ahead->next = 0;  // the next run meets its forms from the first
    }
    return given;
}

// Looks at the flag without clearing it, so code inside the unit can ask and gave_back still
// reports it afterwards.
bool fifo_details_given_back() { return g_ahead && g_ahead->given_back; }

int fifo_inspect_by_frequency(const char* module, stock_row& stock, stock_x* stock_ext, stque_row& layer,
                              stque_x& layer_x, char kind) {
    stock.batches_received += 1;
    // With a cycle of 5, receipts one to four pass and the fifth is inspected, after which the
    // count starts again at 0. A cycle of 0 or less inspects nothing.
    if (stock.batches_received < stock.inspection_cycle || stock.inspection_cycle <= 0) {
        set_passed(layer, 'Y');
        // A receipt passed by the cycle has no inspection of its own, so its receipt date stands
        // as the inspection date.
        field_set(layer.inspection_date, text_of(layer.receipt_date));
        if (!module_in(module, {"po", "op", "bm"})) return -1;
        return fifo_receipt_form(1, layer, layer_x, 0, stock, nullptr, nullptr, stock_ext, kind, module);
    }
    stock.batches_received = 0;
    set_passed(layer, 'N');
    return fifo_receipt_form(0, layer, layer_x, 0, stock, nullptr, nullptr, stock_ext, kind, module);
}

int fifo_inspect_by_supplier(const char* supplier_key, posinf_x* supplier, stque_row& layer, stque_x& layer_x,
                             char kind, const char* module, stock_row& stock, stock_x* stock_ext) {
    // Without a supplier there is no cycle to count, so the product's own frequency decides.
    if (!supplier) return fifo_inspect_by_frequency(module, stock, stock_ext, layer, layer_x, kind);
    supplier->sibatch += 1;
    int result;
    if (supplier->sibatch < supplier->sicycle || supplier->sicycle <= 0) {
        set_passed(layer, 'Y');
        field_set(layer.inspection_date, text_of(layer.receipt_date));
        result = fifo_receipt_form(1, layer, layer_x, 0, stock, supplier_key, supplier, stock_ext, kind, module);
    } else {
        set_passed(layer, 'N');
        result = fifo_receipt_form(0, layer, layer_x, 0, stock, supplier_key, supplier, stock_ext, kind, module);
        // The count starts again once the inspection form was accepted. After an abandoned form it
        // is left alone, so that the step back below restores it exactly.
        if (result) supplier->sibatch = 0;
    }
    if (!result) {
        // Nothing is received: the supplier's counters are as before.
        supplier->sibatch -= 1;
        supplier->sibatpass -= 1;
        // Takes back the same quantity that fifo_receipt_details added before it came here.
        supplier->siqtypass -= layer.quantity;
    }
    return result;
}

int fifo_receipt_form(int ask_inspection, stque_row& layer, stque_x& layer_x, int automatic, stock_row& stock,
                      const char* supplier_key, posinf_x* supplier, stock_x* stock_ext, char kind,
                      const char* module) {
    // The answer is -1 when the details are taken and 0 when the receipt is to be abandoned. Mind
    // the sense of ask_inspection: 0 makes the inspection fields editable, 1 just shows them.
    stock_settings& settings = st_settings();
    const bool held_on = held_stock(stock);
    // A run without a user takes the details as the receipt brought them.
    if (automatic || unattended() ||
        (settings.bin_control == 'N' && settings.batch_info == 'N' && settings.inspect == 'N')) {
        // The form would build the date keys on acceptance. Without a form they are built here
        // from the layer's own dates.
        stque_layer_dates(layer);
        if (held_on) fifo_set_held_before(layer_x.stock_held_flag[0] == 'y' ? 'y' : 'n');
        return -1;
    }
    bool bins = settings.bin_control != 'N';
    const std::string warehouse(field_text(stock.warehouse, sizeof stock.warehouse));
    const bool asked = ask_inspection == 0;
    // Transfers and kind 'N' under DA0771 may find their bin remembered from an earlier layer of
    // the same batch and product.
    const bool bin_memory = using_da0771() && (kind == 'T' || kind == 'N');
    const std::string batch_key = text_of(layer.batch_number);
    const std::string product_key = text_of(layer.product);
    // Taken before anything is edited. It is the form's starting point and also what a later run
    // is compared with.
    const form_values offered = offered_values(layer);
    const std::string identity = layer_identity(layer, stock);

    // Answered already in an earlier run of the unit: taken as the clerk
    // left it.
    if (const kept_answer* k = g_ahead ? g_ahead->take(identity, asked, offered) : nullptr) {
        if (held_on) fifo_set_held_before(k->held_before);
        // An abandoned form stays abandoned when the unit runs again, and the clerk is not asked
        // twice.
        if (!k->accepted) return 0;
        form_taken(k->answered, asked, held_on, layer, layer_x);
        const int bin_handle = bins ? bin_table_open() : -1;
        bin_taken(bin_handle, warehouse, k->answered, bin_memory, batch_key, product_key);
        if (bin_handle >= 0) dbi_unlock(bin_handle, 0);
        return -1;
    }
    // Due with writes held: asked with the transaction given back, and the
    // receipt runs again with the answer.
    const bool give_back = g_ahead && g_ahead->give_backs_left > 0 && !bin_memory && dbi_idle_holds_writes();
    // Transactions can be nested, so they are aborted until none is left. The clerk can then take
    // any time over the form without holding up other users' writes.
    if (give_back) {
        while (dbi_intrans()) dbi_abortx();
        // Counting down makes sure that a unit whose forms keep changing ends up asking inside its
        // transaction instead of running again without end.
        --g_ahead->give_backs_left;
        // Set before the form is opened, so the unit knows that its writes are gone even if the
        // form cannot be opened.
        g_ahead->given_back = true;
    }

    app_context_scope app("st", "lifo_fifo", 10);
    if (openform("batch_inspection") < 0) return 0;
    int bin_handle = -1;
    if (bins) {
        bin_handle = bin_table_open();
        bins = settings.bin_control != 'N';  // off when the bin table cannot be opened
    }

    // The clerk edits a copy. The layer stays as it was until form_taken, so abandoning the form
    // needs no undoing.
    form_values v = offered;
    if (held_on) {
        getinitval("status_code", v.status);
        getinitval("held_stock", v.held);
        getinitval("held_rsn_code", v.reason);
        // Stock that is moved brings its own status, held flag and reason. Where these are filled
        // they replace the form's initial values.
        if (kind == 'T' || kind == 'N') {
            if (!text_of(layer_x.status_code).empty())
                std::snprintf(v.status, sizeof v.status, "%s", text_of(layer_x.status_code).c_str());
            if (!text_of(layer_x.stock_held_flag).empty())
                std::snprintf(v.held, sizeof v.held, "%s", text_of(layer_x.stock_held_flag).c_str());
            if (!text_of(layer_x.held_reason_code).empty())
                std::snprintf(v.reason, sizeof v.reason, "%s", text_of(layer_x.held_reason_code).c_str());
        }
        // Noted before the clerk can edit the flag, so that later code can tell whether the held
        // state changed.
        fifo_set_held_before(v.held[0] == 'y' || v.held[0] == 'Y' ? 'y' : 'n');
    }

    putfield("", "warehouse", warehouse);
    putfield("", "product", std::string(rtrim(field_text(stock.product, sizeof stock.product))));
    putfield("", "batch_number", text_of(layer.batch_number));
    if (bin_handle >= 0) putfield("", "bin_text", bin_text(bin_handle, warehouse.c_str(), v.bin));
    if (held_on) {
        putfield("", "status_code_prompt", fmsg("status_code_prompt"));
        putfield("", "held_stock_prompt", fmsg("held_stock_prompt"));
        putfield("", "held_rsn_prompt", fmsg("held_rsn_prompt"));
    }
    if (using_da0199()) sampling_fields(layer, stock, supplier_key, supplier, stock_ext, kind, module);
    if (stock.serial_numbered[0] == 'S')
        putfield("", "serial_number", fmsg("ser_number", std::string(rtrim(field_text(layer.serial_number)))));

    form_fields f;
    int n = 0;
    // The numbers are counted up as fields are bound, so they depend on which groups are on.
    // Passed is field 6 without the held fields and field 9 with them.
    usefield(++n, "lot_number", 0, v.lot, lots_by_entry(kind, module, stock) ? "-S10" : "S10");
    f.bin = ++n;
    usefield(f.bin, "bin", 0, v.bin, "S10");
    usefield(++n, "expires", 0, v.expires, "D8");
    usefield(++n, "sell_by", 0, v.sell_by, "D8");
    usefield(++n, "best_before", 0, v.best_before, "D8");
    if (held_on) {
        f.status = ++n;
        usefield(f.status, "status_code", 0, v.status, "S10");
        f.held = ++n;
        usefield(f.held, "held_stock", 0, v.held, "Y1");
        f.reason = ++n;
        usefield(f.reason, "held_rsn_code", 0, v.reason, "S10");
    }
    if (asked) {
        f.passed = ++n;
        usefield(f.passed, "passed", 0, v.passed, "S1");
        f.inspector = ++n;
        usefield(f.inspector, "inspector", 0, v.inspector, "S4");
        f.date = ++n;
        usefield(f.date, "date", 0, v.date, "D8");
        // The number of the certificate field is not kept, because no check sends the clerk back
        // to it.
        usefield(++n, "certificate", 0, v.certificate, "S20");
    } else {
        putfield("", "passed", v.passed);
        putfield("", "inspector", v.inspector);
        putfield("", "date", v.date);
        putfield("", "certificate", v.certificate);
    }
    // Created after bins has its final value, since the lambda takes a copy. The lists of allowed
    // keys end with 0.
    const auto form_keys = [bins, held_on] {
        if (!bins) {
            fkeys(fmsg("list_19"));
            allowkey({1, 9, 0});
        } else {
            fkeys(fmsg(held_on ? "list_129a" : "list_129"));
            allowkey({1, 2, 9, 0});
        }
    };

    bool accepted = false;
    int field = 1;
    // A transfer into a bin kept for inspection takes it without a form.
    char recalled[BIN_NUMBER_SIZE] = {};
    if (bin_memory && bin_insp_recall(1, batch_key.c_str(), product_key.c_str(), recalled) == 1) {
        std::snprintf(v.bin, sizeof v.bin, "%s", recalled);
        // A recalled bin counts as accepted, so the loop below is skipped. The other values stay
        // as they were offered.
        accepted = true;
    }
    // The loop ends with key 1, which leaves accepted false, or with key 9 and values that
    // form_accepts lets through. Anything else goes round again.
    while (!accepted) {
        // A pop-up or browse on the way may have allowed other keys.
        form_keys();
        newget(field, 0);
        // Key and field are copied at once, because browses and pop-ups further down read input of
        // their own.
        const int key = fnkey;
        const int at = fieldnum;
        // Comes before the test for key 1, so the bin typed is handed over even when the clerk
        // then leaves the form.
        if (bin_memory) bin_insp_recall(0, batch_key.c_str(), product_key.c_str(), v.bin);
        if (key == 1) break;
        if (key == 2 && held_on && at == f.status) {
            narr_code_browse(STATUS_CODE_TYPE, v.status, nullptr);
            // The browse has used the screen, so this form is made current again before the next
            // field is read.
            useform("batch_inspection");
            field = at;
            continue;
        }
        if (key == 2 && held_on && at == f.reason) {
            narr_code_browse(HELD_REASON_TYPE, v.reason, nullptr);
            useform("batch_inspection");
            field = at;
            continue;
        }
        // Key 2 on a field other than status and reason browses the bins, whichever field the
        // clerk was on.
        if (key == 2 && bins && bin_handle >= 0) {
            stkbin_row row{};
            if (bin_browse(bin_handle, warehouse.c_str(), v.bin, &row)) {
                useform("batch_inspection");
                putfield("", "bin_text", text_of(row.description));
            } else {
                useform("batch_inspection");
            }
            field = using_da0771() ? f.bin : at;
            continue;
        }
        if (key != 9) {
            bell();
            // Field numbers start at 1, so a position of 0 goes back to the first field.
            field = at > 0 ? at : 1;
            continue;
        }
        int back = at > 0 ? at : 1;
        // back starts as the current field, and form_accepts changes it when it refuses a value.
        if (!form_accepts(v, f, asked, bins, held_on, bin_handle, stock, &back)) {
            useform("batch_inspection");
            field = back > 0 ? back : 1;
            continue;
        }
        accepted = true;
    }
    if (g_ahead) {
        // Kept for the unit's run again, which meets this form again.
        kept_answer k;
        k.layer = identity;
        k.inspection = asked;
        k.offered = offered;
        k.answered = v;
        // An abandoned form is kept too, with accepted false, so that a run again gives the same
        // result.
        k.accepted = accepted;
        k.held_before = fifo_held_before();
        g_ahead->kept.push_back(k);
    }
    if (give_back) {
        // Nothing of the answer is stored now: the receipt that comes to
        // this form again takes it, inside its transaction.
        accepted = false;
    } else if (accepted) {
        form_taken(v, asked, held_on, layer, layer_x);
        // The batch and product keys were taken before the form, so they match those the bin
        // memory was asked with.
        bin_taken(bin_handle, warehouse, v, bin_memory, batch_key, product_key);
    }
    if (bin_handle >= 0) dbi_unlock(bin_handle, 0);
    closform("batch_inspection");
    // Clears the allowed keys and the key line, so that the form's keys do not carry over to the
    // screen that follows.
    allowkey({0});
    fkeys("");
    return accepted ? -1 : 0;
}

void fifo_status_totals(const stock_row& stock, int held, double quantity, const stque_row& layer,
                        const stque_x& layer_x, const char* lot) {
    const std::string status_code = text_of(layer_x.status_code);
    // Held stock and a status code are counted separately. A layer with both adds its quantity to
    // two totals, and one with neither touches no table.
    if (!held && status_code.empty()) return;
    const int handle = ststcode_open(1);
    if (handle < 0) return;
    const std::string stock_key(stock_row_key(stock));
    const int dp = quantity_decimals(stock);
    char layer_key[STQUE_KEY_SIZE + 1];
    // The queue key of the layer, 22 characters of stock key and 6 of sequence. The audit records
    // use it as their reference.
    std::snprintf(layer_key, sizeof layer_key, "%-22.22s%-6.6s", layer.stock_key, layer.sequence);
    const std::string lot_text = trimmed(lot);
    if (held) {
        const std::string reason = text_of(layer_x.held_reason_code);
        // The last argument makes a held total disappear when it falls to 0 or below. The status
        // total further down is written with false and stays.
        const int status = total_add(handle, stock_key.c_str(), HELD_REASON_TYPE, reason.c_str(), quantity, dp, true);
        // The lock is released before the result is looked at, so it is not held while a message
        // waits for the user.
        dbi_unlock(handle, 0);
        // A held total that fails ends the work here. It gets no audit record, and the status
        // total is left alone.
        if (status < 0) {
            total_failed(stock_key.c_str(), status);
            return;
        }
        if (stheldaud_open(1) < 0) return;
        stock_status_change change{};
        change.reference = layer_key;
        change.lot_number = lot_text.c_str();
        change.held_now = "y";
        change.reason_now = reason.c_str();
        // The second argument tells the two audits apart: 1 goes with the held change here and 0
        // with the status change at the end.
        if (stock_status_audit_write(change, 1) < 0) {
            total_failed(stock_key.c_str(), errcode);
            return;
        }
    }
    if (status_code.empty()) return;
    const int status = total_add(handle, stock_key.c_str(), STATUS_CODE_TYPE, status_code.c_str(), quantity, dp, false);
    dbi_unlock(handle, 0);
    if (status < 0) {
        total_failed(stock_key.c_str(), status);
        return;
    }
    if (ststataud_open(1) < 0) return;
    stock_status_change change{};
    change.reference = layer_key;
    change.lot_number = lot_text.c_str();
    change.status_now = status_code.c_str();
    if (stock_status_audit_write(change, 0) < 0) total_failed(stock_key.c_str(), errcode);
}
