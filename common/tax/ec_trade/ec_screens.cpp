/*
 * Shows and edits EC rows on forms, and lets the user pick items from browses. A screen reads the
 * stored row or builds a default one, copies its fields into text buffers, binds these to the form
 * by number and loops on the keys; F9 checks the texts, copies them back and stores the row, while
 * F1 leaves the stored row alone. Results are -1 for saved or shown and 0 for left or EC trade not
 * in use. The browse columns share one cached item and settings that item_browse must fill before
 * it starts the browse.
 */
#include "common/tax/ec_trade/ec_screens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/tax/ec_trade/ec_states.h"
#include "platform/screen/browse.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

// Key numbers as they arrive in fnkey. A key has to be in the allowkey list, which ends with 0, as
// well as handled in the loop.
constexpr int F2_LOOKUP = 2;
constexpr int F3_LOOKUP = 3;
constexpr int F4_LOOKUP = 4;
constexpr int F8_COPY = 8;
constexpr const char* UNIT = "ectrade.c";

// The text of a fixed-width row field without its trailing blanks, as a string of its own. The
// width comes from the array type, so a plain pointer cannot be passed by mistake.
template <size_t N>
std::string tx(const char (&f)[N]) {
    return std::string(rtrim(field_text(f)));
}
// A null pointer and a text of blanks both count as blank.
bool blank(const char* s) { return rtrim(s ? s : "").empty(); }
// Only trailing blanks are cut. A state typed as " DE" keeps its leading blank and compares as
// different from "DE".
std::string trim(const char* s) { return std::string(rtrim(s ? s : "")); }

// Copies a field of a row into an edit buffer and back.
template <size_t N, size_t M>
void edit_from(char (&out)[N], const char (&field)[M]) {
    // The buffer is ended with a NUL and the text cut to fit, so a buffer needs one byte more than
    // the entry width: char[4] for an "S3" field.
    std::snprintf(out, N, "%s", tx(field).c_str());
}
// Cuts the trailing blanks of the typed text and stores it with the field's own width, so the
// caller need not know the size.
template <size_t N>
void edit_to(char (&field)[N], const char* text) {
    field_set(field, N, trim(text));
}

// Reads the bound fields once, marked for the screen trace.
int read_fields(int start) {
    // Marks the place first, then reads. The start number is the bound field on which the entry
    // begins; afterwards the callers look at fnkey for the key and at fieldnum for the field.
    WRecordSourceLocation("GET", UNIT);
    return newget(start, 0);
}

// The display modes: the fields shown with the F1 prompt alone, until F1.
void show_until_f1() {
    fkeys(fnkey_prompt({"1"}));
    allowkey({KEY_F1, 0});
    // A read that ends with another key is simply repeated. The callers bind their fields with a
    // leading "-" in the format, so nothing can be typed meanwhile.
    do {
        read_fields(1);
    } while (fnkey != KEY_F1);
}

// Sets the prompt and the permitted keys together, so that the line of keys shown matches what is
// accepted. Code that narrows the keys for a pop-up calls this again afterwards.
void edit_keys(bool lookups) {
    if (lookups) {
        fkeys(fnkey_prompt({"1", "2", "9"}));
        allowkey({KEY_F1, F2_LOOKUP, KEY_F9, 0});
    } else {
        fkeys(fmsg("ec_msgf1_f9"));
        allowkey({KEY_F1, KEY_F9, 0});
    }
}

// The blank test has to come first: strchr also finds the terminating NUL, so its answer for an
// empty text would be a match by accident. Lower case is refused, as in "y".
bool valid_indicator(const char* ind) { return blank(ind) || std::strchr("YNES", ind[0]) != nullptr; }

// A number typed as text: false when it is not a number (or, with
// at_least_zero, below 0).
// Reads text as a number within decimals (and not below 0 when asked):
// true when it is one; otherwise the pop-up, decimals_key (with the
// decimals) for a number that only has too many decimals, else refused.
bool number_of(const char* text, int decimals, double* out, bool at_least_zero, const char* refused,
               const char* decimals_key) {
    // Status 0 means a number, -2 a number with too many decimals. With two decimals allowed,
    // 1.234 brings the message that names the limit, and a text that is no number brings the
    // refused message.
    const int status = numchk(text, decimals, out);
    if (status == -2) {
        fpopmsg(decimals_key, decimals);
        return false;
    }
    // The sign is looked at only after the text has proved to be a number. Item weights and
    // scalars ask for at least 0; the amounts of a transaction line may be negative.
    if (status == 0 && (!at_least_zero || *out >= 0)) return true;
    fpopmsg(refused);
    return false;
}

// The write of a screen: a failure shows the status and keeps the screen.
bool saved(int done) {
    // Takes the result of the store directly, because the message shows errcode and a further
    // table call could replace that status.
    if (done) return true;
    fpopmsg("ec_write_failed", errcode);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- items

int ec_item_screen(const char* item_key, int item_kind, double line_weight, int mode) {
    if (!ec_trade_in_use()) return 0;
    // Customers, warehouses and documents have other row layouts, so only the three item kinds get
    // past this point.
    if (item_kind != EC_PO_SERVICE && item_kind != EC_SO_SERVICE && item_kind != EC_STOCK) return 0;
    const app_context_scope app("sy", "ec_trade", 2);
    stocke_row row{};
    // Remembered for the save: an existing row is rewritten with "R", a new one written with "W".
    // A missing row comes back blank, so its key has to be filled in before it can be stored.
    const bool exists = ec_item_read(item_key, &row, nullptr, nullptr, item_kind) != 0;
    if (!exists) field_set(row.item_key, item_key ? item_key : "");
    int wdec = 0, sdec = 0;
    bool from_stock = false;
    ec_decimals_load(&wdec, &sdec, &from_stock, nullptr, nullptr);
    // With weights from stock, the caller's line_weight replaces the stored one and the field is
    // locked. Purchase services keep their own weight, and mode 2 shows what is stored.
    const bool weight_fixed = from_stock && item_kind != EC_PO_SERVICE && mode != 2;
    // Rounded to the weight decimals, so that the stored number equals the one shown: 3.456 with
    // two decimals becomes 3.46.
    if (weight_fixed) row.weight = pellround(line_weight, wdec);

    char ind[2], process[2], commodity[13], origin[4], ssd[4], weight[32], supp[32];
    edit_from(ind, row.statistic_ind);
    edit_from(process, row.process_ind);
    edit_from(commodity, row.commodity_code);
    edit_from(origin, row.country_of_origin);
    edit_from(ssd, row.our_ssd_state);
    // Left-aligned in 13 places with the configured decimals: 1.25 becomes "1.25" and nine blanks.
    std::snprintf(weight, sizeof weight, "%-13.*f", wdec, static_cast<double>(row.weight));
    std::snprintf(supp, sizeof supp, "%-13.*f", sdec, static_cast<double>(row.supp_unit_scalar));

    openform("ec_trade_item");
    // A stock item gets no label here, because the state of stock is kept with its warehouse.
    const std::string ssd_label = item_kind == EC_SO_SERVICE   ? fmsg("despatch_state__:")
                                  : item_kind == EC_PO_SERVICE ? fmsg("arrival_state__:")
                                                               : std::string();
    putfield("", "process_ind_msg", item_kind != EC_PO_SERVICE ? fmsg("process_ind_:") : std::string(),
             "our_ssd_state_msg", ssd_label);
    int result = 0;
    static const char none[] = "";
    // Any mode other than 0 only displays. Here all seven fields are bound whatever the kind, and
    // the state of a stock item is shown empty.
    if (mode != 0) {
        int n = 1;
        usefield(n++, "EC_commodity", 0, field_ref(commodity), "-S12");
        usefield(n++, "EC_our_ssd_state", 0, item_kind == EC_STOCK ? field_ref(none) : field_ref(ssd), "-S3");
        usefield(n++, "EC_country_origin", 0, field_ref(origin), "-S3");
        usefield(n++, "EC_statistic_ind", 0, field_ref(ind), "-S1");
        usefield(n++, "EC_process_ind", 0, field_ref(process), "-U1");
        usefield(n++, "EC_weight", 0, field_ref(weight), "-S13");
        usefield(n++, "EC_sup_unit_scalor", 0, field_ref(supp), "-S13");
        show_until_f1();
        result = -1;
    } else {
        int n = 1;
        // Which fields are bound depends on the kind, so the numbers needed for returning to a
        // field are noted while binding. The weight is field 4 for a sales service, but field 3
        // for a purchase service, which has no process indicator.
        const int f_ind = n;
        usefield(n++, "EC_statistic_ind", 0, field_ref(ind), "S1");
        if (item_kind != EC_PO_SERVICE) usefield(n++, "EC_process_ind", 0, field_ref(process), "U1");
        usefield(n++, "EC_commodity", 0, field_ref(commodity), "S12");
        const int f_weight = n;
        usefield(n++, "EC_weight", 0, field_ref(weight), weight_fixed ? "-S13" : "S13");
        const int f_supp = n;
        usefield(n++, "EC_sup_unit_scalor", 0, field_ref(supp), "S13");
        usefield(n++, "EC_country_origin", 0, field_ref(origin), "S3");
        if (item_kind != EC_STOCK) usefield(n++, "EC_our_ssd_state", 0, field_ref(ssd), "S3");
        edit_keys(false);
        int start = 1;
        // The typed texts stay in the buffers between passes, so a refused entry can be corrected
        // in place. The start goes back to 1 after each read unless a check names another field.
        for (;;) {
            read_fields(start);
            start = 1;
            if (fnkey == KEY_F1) break;
            if (fnkey != KEY_F9) continue;
            // Starts from the row's weight, because a locked weight skips the check below and is
            // stored as it was rounded above.
            double w = row.weight, s = 0;
            if (!weight_fixed && !number_of(weight, wdec, &w, true, "invalid_weight", "weight_decimals")) {
                start = f_weight;
                continue;
            }
            if (!number_of(supp, sdec, &s, true, "invalid_scalor", "supp_units_decimals")) {
                start = f_supp;
                continue;
            }
            if (!valid_indicator(ind)) {
                fpopmsg("invalid_stats_ind");
                start = f_ind;
                continue;
            }
            // Copied only after all checks have passed, so a refused F9 leaves the row as it was.
            edit_to(row.statistic_ind, ind);
            edit_to(row.process_ind, process);
            edit_to(row.commodity_code, commodity);
            edit_to(row.country_of_origin, origin);
            edit_to(row.our_ssd_state, ssd);
            row.weight = w;
            row.supp_unit_scalar = s;
            // When the store fails, the pop-up shows the status and the loop goes on with the
            // user's entries still there.
            if (!saved(ec_item_save(&row, item_kind, exists ? "R" : "W"))) continue;
            result = -1;
            break;
        }
    }
    allowkey({0});
    closform("ec_trade_item");
    return result;
}

// ---------------------------------------------------------------- warehouses

int ec_warehouse_screen(const char* warehouse, int display) {
    // Edits the two states of a warehouse. The display form answers -1, the edit form -1 only
    // after a successful save.
    if (!ec_trade_in_use()) return 0;
    const app_context_scope app("sy", "ec_trade", 0);
    stkwhe_row row{};
    const bool exists = ec_warehouse_read(warehouse, &row) != 0;
    // A new row is keyed with the first two characters of what was passed, the width of a
    // warehouse code.
    if (!exists) field_set(row.warehouse, std::string(warehouse ? warehouse : "").substr(0, 2));
    char ssd[4], vat[4];
    edit_from(ssd, row.our_ssd_state);
    edit_from(vat, row.our_vat_state);
    openform("ec_trade_warehouse");
    // Decides whether states can be looked up with F2 and are checked on F9. Without it the screen
    // takes what is typed and at most warns.
    const bool da0370 = using_da0370() != 0;
    int result = -1;
    if (display) {
        usefield(1, "EC_our_ssd_state", 0, field_ref(ssd), "-S3");
        usefield(2, "EC_our_vat_state", 0, field_ref(vat), "-S3");
        show_until_f1();
    } else {
        usefield(1, "EC_our_ssd_state", 0, field_ref(ssd), "S3");
        usefield(2, "EC_our_vat_state", 0, field_ref(vat), "S3");
        edit_keys(da0370);
        int start = 1;
        result = 0;
        for (;;) {
            read_fields(start);
            start = 1;
            if (fnkey == KEY_F1) break;
            if (fnkey == F2_LOOKUP && da0370) {
                // Field 2 takes its value from the VAT states, the other field from the countries.
                if (fieldnum == 2) ec_state_browse(vat, -1);
                else ec_country_browse(ssd, -1);
                // Returns the cursor to the field the look-up was started from, or to the first
                // one when no field number is given.
                start = fieldnum > 0 ? fieldnum : 1;
                continue;
            }
            if (fnkey != KEY_F9) continue;
            // A blank state is accepted. A refused SSD state needs no start of its own, because it
            // is field 1, where the next read begins anyway.
            if (da0370 && !blank(ssd) && !ec_country_check(ssd, true)) continue;
            if (da0370 && !blank(vat) && !ec_state_check(vat, true, false)) {
                start = 2;
                continue;
            }
            // This is a warning only: with SSD state DE and VAT state AT the message appears and
            // the row is still saved.
            if (!da0370 && trim(ssd) != trim(vat)) fpopmsg("intrastat_state_diff");
            edit_to(row.our_ssd_state, ssd);
            edit_to(row.our_vat_state, vat);
            // Marks the VAT state as entered on this screen, even when it is left blank. From then
            // on ec_wh_vat_state_cached answers with it instead of the SSD state.
            row.vat_state_set = '1';
            if (!saved(ec_row_store(EC_WAREHOUSE, &row, exists))) continue;
            result = -1;
            break;
        }
    }
    allowkey({0});
    closform("ec_trade_warehouse");
    return result;
}

// ---------------------------------------------------------------- purchase order headers

int ec_po_header_screen(const char* order_no, int mode) {
    if (!ec_trade_in_use()) return 0;
    poheade_row row{};
    const bool exists = ec_po_head_read(order_no, &row) != 0;
    // Our state from the settings fills a new row, and later replaces a blank entry when the row
    // is saved.
    const std::string ours = ec_settings_current().our_state;
    if (!exists) {
        field_set(row.order_no, order_no ? order_no : "");
        field_set(row.our_state, ours);
    }
    // Mode 1 makes sure that a row exists, without a form: a stored row is left as it is, a new
    // one is written with our own state. A failure is told by the 0 alone, with the status in
    // errcode.
    if (mode == 1) {
        if (exists) return -1;
        if (tx(row.our_state).empty()) field_set(row.our_state, ours);
        return ec_row_store(EC_PO_HEADER, &row, false) ? -1 : 0;
    }
    const app_context_scope app("sy", "ec_trade", 2);
    char state[4];
    edit_from(state, row.our_state);
    char regno[31];
    // The registration number is worked out from the state for display; it is not part of the row
    // that gets stored.
    std::snprintf(regno, sizeof regno, "%s", ec_our_vat_regno(state));
    openform("ec_po_order_header");
    int result = -1;
    if (mode == 2) {
        usefield(1, "EC_our_state", 0, field_ref(state), "-S3");
        usefield(2, "EC_vat_regno", 0, field_ref(regno), "-S30");
        show_until_f1();
    } else {
        const bool da0370 = using_da0370() != 0;
        usefield(1, "EC_our_state", 0, field_ref(state), "S3");
        usefield(2, "EC_vat_regno", 0, field_ref(regno), "-S30");
        edit_keys(da0370);
        result = 0;
        for (;;) {
            // Worked out again before each read, so the number shown follows a state just typed or
            // picked with F2.
            std::snprintf(regno, sizeof regno, "%s", ec_our_vat_regno(state));
            read_fields(1);
            if (fnkey == KEY_F1) break;
            if (fnkey == F2_LOOKUP && da0370) {
                ec_state_browse(state, -1);
                continue;
            }
            if (fnkey != KEY_F9) continue;
            int field = 0;
            // The state is checked as typed, and a blank one is replaced by our own only
            // afterwards. Swapping the two steps would hide the blank from the check.
            if (!ec_vat_state_registered(state, &field)) continue;
            if (blank(state)) std::snprintf(state, sizeof state, "%s", ours.c_str());
            edit_to(row.our_state, state);
            if (!saved(ec_row_store(EC_PO_HEADER, &row, exists))) continue;
            result = -1;
            break;
        }
    }
    allowkey({0});
    closform("ec_po_order_header");
    return result;
}

// ---------------------------------------------------------------- order and invoice headers

namespace {

// The edit buffers of a header, one byte longer than each entry. The last one holds our
// registration number for display and has no field in the row.
struct head_texts {
    char our_vat[4], client_vat[4], client_regno[16], client_ssd[4], vat_regno[31];
};

// With the order crossing states and no client registration yet, offers
// the registration of the second account's customer row.
void head_offer_defaults(head_texts& t, const char* second_account) {
    const bool da0370 = using_da0370() != 0;
    // No offer when both states are equal, as in GB to GB: the goods do not cross a border.
    if (trim(t.our_vat) == trim(t.client_ssd)) return;
    // Both ends have to lie inside the EC. With da0370 a blank state does not count as inside
    // either, so the offer needs both states filled in.
    if (ec_outside_by_state(t.our_vat) || (da0370 && blank(t.our_vat))) return;
    if (ec_outside_by_country(t.client_ssd) || (da0370 && blank(t.client_ssd))) return;
    // Whatever the user has already entered for the client wins; even one of the two fields is
    // enough to suppress the offer.
    if (!blank(t.client_vat) || !blank(t.client_regno)) return;
    slcuste_row party{};
    // Read from the customers of the own company. An account without an EC row, or one whose row
    // has no VAT state, gives nothing to offer.
    if (blank(second_account) || !ec_party_ext_read(second_account, &party, 0, "")) return;
    if (tx(party.vat_reg_state).empty()) return;
    const std::string offer = tx(party.vat_reg_state) + " " + tx(party.vat_reg_no);
    // The list accepts only F1 and F9. The keys of the header screen are put back right after it,
    // before the answer is used, so they return whichever way the user decides.
    allowkey({KEY_F1, KEY_F9, 0});
    const int answer = poplist({fmsg("ec_defaults"), offer});
    edit_keys(da0370);
    if (answer == KEY_F9) {
        std::snprintf(t.client_vat, sizeof t.client_vat, "%s", tx(party.vat_reg_state).c_str());
        std::snprintf(t.client_regno, sizeof t.client_regno, "%s", tx(party.vat_reg_no).c_str());
    }
}

// The checks of F9: 0 when they pass, else the field to return to.
int head_validate(const head_texts& t, int kind, int despatch_label) {
    // The numbers returned are those of the edit form: 1 own VAT state, 2 client VAT state, 3
    // client number, 4 client SSD state. They have to change together with the usefield calls
    // there.
    const bool da0370 = using_da0370() != 0;
    int field = 0;
    if (!ec_vat_state_registered(t.our_vat, &field)) return 1;
    // Only order headers have field 4, so the country check must not send an invoice there.
    if (da0370 && kind == EC_SO_HEADER && !blank(t.client_ssd) && !ec_country_check(t.client_ssd, true)) return 4;
    if (da0370 && !blank(t.client_vat) && !ec_state_check(t.client_vat, true, false)) return 2;
    const bool outside = ec_outside_by_state(t.client_vat);
    // A client outside the EC may not have a registration number; the user is sent to the number,
    // not to the state.
    if (outside && !blank(t.client_regno)) {
        fpopmsg("ec_not_vatreg_nonec");
        return 3;
    }
    // Decides whether state and number must come as a pair. With da0370 a blank client state is
    // exempt; without it, a state is exempt only when it lies outside.
    const bool ec_state = da0370 ? !blank(t.client_vat) && !outside : !outside;
    // One filled and the other blank is refused, and the cursor goes to the blank one: FR without
    // a number returns 3.
    if (ec_state && blank(t.client_vat) != blank(t.client_regno)) {
        fpopmsg("ec_both_vatreg_flds");
        return blank(t.client_vat) ? 2 : 3;
    }
    // Differing states only bring a message; the function still answers 0 and the header is saved.
    if (!da0370 && kind == EC_SO_HEADER && !blank(t.client_vat) && trim(t.client_vat) != trim(t.client_ssd))
        fpopmsg(despatch_label ? "despatch_state_diff" : "arrival_state_diff");
    return 0;
}

}  // namespace

// Shows, edits or silently creates the EC header of an order or invoice. Mode 1 only makes sure
// that a row exists, 2 displays and other modes edit. A header without a row starts from the
// defaults of its account, so even a display of a missing row has contents, though nothing is
// stored by it.
int ec_transaction_head_screen(const char* doc_key, const char* account, const char* second_account, int kind,
                               int mode, int handle, int use_handle, const char* company, int despatch_label) {
    if (!ec_trade_in_use() || (kind != EC_SO_HEADER && kind != EC_INVOICE_HEADER)) return 0;
    opheade_row row{};
    const bool exists = ec_head_read(doc_key, &row, kind, handle, use_handle) != 0;
    if (!exists) {
        field_set(row.doc_key, doc_key ? doc_key : "");
        ec_head_defaults(account, &row, kind, company);
    }
    if (mode == 1) return exists ? -1 : (ec_head_save(&row, "W", kind, handle, use_handle) ? -1 : 0);
    const app_context_scope app("sy", "ec_trade", 2);
    head_texts t{};
    edit_from(t.our_vat, row.our_vat_state);
    edit_from(t.client_vat, row.client_vat_state);
    edit_from(t.client_regno, row.client_reg_no);
    edit_from(t.client_ssd, row.client_ssd_state);
    std::snprintf(t.vat_regno, sizeof t.vat_regno, "%s", ec_our_vat_regno(t.our_vat));
    openform("ec_transaction_head");
    putfield("", "client_ssd_msg",
             kind == EC_INVOICE_HEADER ? std::string()
                                       : fmsg(despatch_label ? "despatch_state_:" : "arrival_state_:"));
    static const char none[] = "";
    int result = -1;
    // The display form binds our number as field 2, so its numbering differs from the edit form
    // below. Only the edit numbering matches head_validate.
    if (mode == 2) {
        usefield(1, "EC_our_vat_state", 0, field_ref(t.our_vat), "-S3");
        usefield(2, "EC_vat_regno", 0, field_ref(t.vat_regno), "-S30");
        usefield(3, "EC_client_vat_state", 0, field_ref(t.client_vat), "-S3");
        usefield(4, "EC_client_regno", 0, field_ref(t.client_regno), "-S15");
        usefield(5, "EC_client_ssd_state", 0, kind == EC_INVOICE_HEADER ? field_ref(none) : field_ref(t.client_ssd),
                 "-S3");
        show_until_f1();
    } else {
        const bool da0370 = using_da0370() != 0;
        usefield(1, "EC_our_vat_state", 0, field_ref(t.our_vat), "S3");
        usefield(2, "EC_client_vat_state", 0, field_ref(t.client_vat), "S3");
        usefield(3, "EC_client_regno", 0, field_ref(t.client_regno), "S15");
        // An invoice has no client SSD field. Its buffer is copied back unchanged on saving, so a
        // stored value is not lost.
        if (kind == EC_SO_HEADER) usefield(4, "EC_client_ssd_state", 0, field_ref(t.client_ssd), "S3");
        edit_keys(da0370);
        result = 0;
        int start = 1;
        for (;;) {
            // Our number is not a bound field in this mode, so it is put on the form by hand
            // before each read and thus follows the own state.
            std::snprintf(t.vat_regno, sizeof t.vat_regno, "%s", ec_our_vat_regno(t.our_vat));
            putfield("", "EC_vat_regno", t.vat_regno);
            read_fields(start);
            start = 1;
            if (fnkey == KEY_F1) break;
            if (fnkey == F2_LOOKUP && da0370) {
                if (fieldnum == 2) {
                    if (ec_state_browse(t.client_vat, -1))
                        std::snprintf(t.client_regno, sizeof t.client_regno, "%.15s", ec_our_vat_regno(t.client_vat));
                } else if (fieldnum == 4) {
                    ec_country_browse(t.client_ssd, -1);
                } else if (fieldnum == 1) {
                    ec_state_browse(t.our_vat, -1);
                }
                start = fieldnum > 0 ? fieldnum : 1;
                continue;
            }
            if (fnkey != KEY_F9) continue;
            // The offer comes before the checks, so that a registration accepted from it is
            // checked like a typed one.
            if (kind == EC_SO_HEADER) head_offer_defaults(t, second_account);
            const int wrong = head_validate(t, kind, despatch_label);
            if (wrong) {
                start = wrong;
                continue;
            }
            edit_to(row.our_vat_state, t.our_vat);
            edit_to(row.client_vat_state, t.client_vat);
            edit_to(row.client_reg_no, t.client_regno);
            edit_to(row.client_ssd_state, t.client_ssd);
            // The store goes through the same handle as the read, so a row read from a caller's
            // table is also written there.
            if (!saved(ec_head_save(&row, exists ? "R" : "W", kind, handle, use_handle))) continue;
            result = -1;
            break;
        }
    }
    allowkey({0});
    closform("ec_transaction_head");
    return result;
}

// ---------------------------------------------------------------- transaction lines

namespace {

// The goods-for-processing item of a line: a stock record when a
// warehouse is given and stock is installed, else a sales service for
// order lines and a purchase service for the others.
struct gfp_item {
    bool stock = false;
    int kind = EC_SO_SERVICE;
    // Room for the stock key, 2 characters of warehouse and 20 of product, and the closing NUL.
    char key[24] = {};
};

gfp_item gfp_of(const char* warehouse, const char* item, int line_kind) {
    gfp_item g;
    // A warehouse alone is not enough: without installed stock the item is looked for among the
    // services.
    g.stock = !blank(warehouse) && ec_stock_installed();
    if (g.stock) {
        g.kind = EC_STOCK;
        ec_stock_key(g.key, warehouse, item);
    } else {
        // The kind of the line picks the service table, sales services for order lines and
        // purchase services for the rest. The code is cut to 20 characters.
        g.kind = line_kind == EC_SO_LINE ? EC_SO_SERVICE : EC_PO_SERVICE;
        std::snprintf(g.key, sizeof g.key, "%.20s", item ? item : "");
    }
    return g;
}

// True when the base record of the item exists.
bool gfp_check(const char* warehouse, const char* item, int line_kind) {
    // Giving no item at all is allowed. The caller that needs one has to test for this case
    // itself, as copy_gfp does.
    if (blank(warehouse) && blank(item)) return true;
    const gfp_item g = gfp_of(warehouse, item, line_kind);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", g.key);
    std::string row(2000, '\0');
    // The base tables are 8 for stock, 7 for sales services and 22 for purchase services, the same
    // numbers the browses at the end open.
    const int file = g.stock ? 8 : g.kind == EC_SO_SERVICE ? 7 : 22;
    // A miss is a normal answer here, so the status from before the read is put back and the probe
    // leaves no trace in errcode.
    const int saved_status = errcode;
    const bool found = FileRead(file, 1, 'D', 1, key, 0, row.data(), 0) != 0;
    errcode = saved_status;
    if (!found) fpopmsg("invalid_goods_proc");
    return found;
}

// The item's own weight where it has no EC row: the stock record's or the
// sales service's, when the weight comes from stock.
double base_weight(const gfp_item& g, int wdec) {
    // Without weights from stock, or for a purchase service, there is no base weight and 0 is
    // used.
    if (!ec_weight_from_stock() || g.kind == EC_PO_SERVICE) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", g.key);
    std::string row(2000, '\0');
    const int saved_status = errcode;
    const bool found = FileRead(g.stock ? 8 : 7, 1, 'D', 1, key, 0, row.data(), 0) != 0;
    errcode = saved_status;
    if (!found) return 0;
    // The weight lies at byte 666 of the stock row and at byte 162 of the sales service row.
    // ec_browse_item_cache uses the same offsets, so a change of layout touches both places.
    return pellround(field_double(row.data() + (g.stock ? 666 : 162)), wdec);
}

// The edit buffers of a transaction line. Each is longer than its entry by at least the closing
// NUL; the numbers are edited as text and converted only on F9.
struct line_texts {
    char ind[2], process[2], vat_code[4], client_ssd[4], our_ssd[4], commodity[13], weight[32], supp[32];
    char terms[4], nature[3], transport[2], origin[4], value[32], gfp_wh[3], gfp_item_code[21];
};

// F8: the EC data of the goods-for-processing item, copied on F9.
void copy_gfp(line_texts& t, int kind, int wdec, int sdec) {
    // gfp_check shows its own message for an unknown item. It passes when both fields are blank,
    // hence the second test: then there is nothing to copy.
    if (!gfp_check(t.gfp_wh, t.gfp_item_code, kind) || (blank(t.gfp_wh) && blank(t.gfp_item_code))) return;
    const gfp_item g = gfp_of(t.gfp_wh, t.gfp_item_code, kind);
    stocke_row item{};
    const bool found = ec_item_read(g.key, &item, nullptr, nullptr, g.kind) != 0;
    // The item's EC row comes first. Without one the weight falls back to the base record and the
    // supplementary units to 0.
    double weight = found ? static_cast<double>(item.weight) : base_weight(g, wdec);
    double supp = found ? static_cast<double>(item.supp_unit_scalar) : 0;
    std::string state;
    // With a warehouse given, the state is the warehouse's; only a service brings its own.
    if (!blank(t.gfp_wh)) {
        stkwhe_row wh{};
        ec_warehouse_read(t.gfp_wh, &wh);
        state = tx(wh.our_ssd_state);
    } else {
        state = tx(item.our_ssd_state);
    }
    char w[32], s[32], st[4], commodity[13], origin[4], shown_item[24];
    std::snprintf(w, sizeof w, "%13.*f", wdec, weight);
    std::snprintf(s, sizeof s, "%13.*f", sdec, supp);
    std::snprintf(st, sizeof st, "%s", state.c_str());
    std::snprintf(commodity, sizeof commodity, "%s", tx(item.commodity_code).c_str());
    std::snprintf(origin, sizeof origin, "%s", tx(item.country_of_origin).c_str());
    std::snprintf(shown_item, sizeof shown_item, "%s", g.key);
    openform("ec_tran_det_gfp_copy");
    putfield("", "heading", fmsg("intrastat_for", trim(shown_item)), "our_ssd_state_msg",
             fmsg(kind == EC_SO_LINE ? "despatch_state__:" : "arrival_state__:"));
    usefield(1, "item", 0, field_ref(shown_item), "-S23");
    usefield(2, "our_ssd_state", 0, field_ref(st), "-S3");
    usefield(3, "weight", 0, field_ref(w), "-S13");
    usefield(4, "supplementary_units", 0, field_ref(s), "-S13");
    usefield(5, "commodity_code", 0, field_ref(commodity), "-S12");
    usefield(6, "country_of_origin", 0, field_ref(origin), "-S3");
    fkeys(fmsg("ec_msgf1_f9"));
    allowkey({KEY_F1, KEY_F9, 0});
    do {
        read_fields(1);
    } while (fnkey != KEY_F1 && fnkey != KEY_F9);
    // The key is noted before the forms are switched, as the decision is needed only after that.
    const bool take = fnkey == KEY_F9;
    closform("ec_tran_det_gfp_copy");
    // The line form is made current again on both ways out, since the caller goes on reading it
    // even when nothing was taken.
    useform("ec_transaction_det");
    if (!take) return;
    // The line's texts change only here, after F9. They are still just texts, so the line itself
    // is not altered until it is saved.
    std::snprintf(t.weight, sizeof t.weight, "%s", w);
    std::snprintf(t.supp, sizeof t.supp, "%s", s);
    std::snprintf(t.our_ssd, sizeof t.our_ssd, "%s", st);
    std::snprintf(t.commodity, sizeof t.commodity, "%s", commodity);
    std::snprintf(t.origin, sizeof t.origin, "%s", origin);
}

// The look-ups of F2, F3 and F4 by the field under the cursor.
void line_lookup(line_texts& t, int kind, int arrival, int field, int f_gfp_wh, int f_gfp_item, int f_our_ssd,
                 int f_client_ssd, int f_origin) {
    const bool da0370 = using_da0370() != 0;
    // On the item fields the key picks the browse: with stock installed, F2 lists by warehouse and
    // F3 by alpha. What remains, such as F4, or F2 without stock, lists the services that suit the
    // kind of line.
    if (field == f_gfp_wh || field == f_gfp_item) {
        char wh[3] = {}, item[21] = {};
        int chosen = 0;
        if (fnkey == F2_LOOKUP && ec_stock_installed()) chosen = ec_stock_browse_by_wh(wh, item, arrival);
        else if (fnkey == F3_LOOKUP && ec_stock_installed()) chosen = ec_stock_browse_by_alpha(wh, item, arrival);
        else if (kind == EC_SO_LINE) chosen = ec_so_service_browse(wh, item, arrival);
        else chosen = ec_po_service_browse(wh, item);
        // Leaving the browse keeps both fields as they were. A chosen service comes with an empty
        // warehouse, which clears a warehouse entered before and makes gfp_of treat the item as a
        // service.
        if (chosen) {
            std::snprintf(t.gfp_wh, sizeof t.gfp_wh, "%s", wh);
            std::snprintf(t.gfp_item_code, sizeof t.gfp_item_code, "%s", item);
        }
        return;
    }
    if (da0370 && field == f_our_ssd) {
        ec_country_browse(t.our_ssd, -1);
        return;
    }
    // f_client_ssd is 0 when the line form has no such field, and fieldnum can be 0 as well.
    // Without the second test the two zeros would match.
    if (da0370 && field == f_client_ssd && f_client_ssd > 0) {
        ec_country_browse(t.client_ssd, -1);
        return;
    }
    if (da0370 && field == f_origin) {
        ec_country_browse(t.origin, -1);
        return;
    }
    // Reached for fields without a list, and for the country fields when da0370 is not in use.
    fpopmsg("no_browse");
}

// The invoice line: the indicators in the caller's array row.
int invoice_line_screen(opdete_row& row, bool exists, int mode, int handle, int use_handle) {
    const app_context_scope app("sy", "ec_trade", 10);
    char ind[2], process[2];
    edit_from(ind, row.statistic_ind);
    edit_from(process, row.process_ind);
    // The 29th character of the line key is the digit of the line on its page: '0' is array row 1,
    // '3' is row 4, '9' is row 10. Any other character falls back to row 1, inside the array.
    int array_row = row.line_key[28] - '0' + 1;
    if (array_row < 1 || array_row > 10) array_row = 1;
    openform("ec_sl_inv_detail");
    int result = -1;
    if (mode == 2) {
        usefield(1, "EC_stat_ind", array_row, field_ref(ind), "-S1");
        usefield(2, "EC_process_ind", array_row, field_ref(process), "-U1");
        show_until_f1();
    } else {
        usefield(1, "EC_stat_ind", array_row, field_ref(ind), "S1");
        usefield(2, "EC_process_ind", array_row, field_ref(process), "U1");
        edit_keys(false);
        result = 0;
        for (;;) {
            read_fields(1);
            if (fnkey == KEY_F1) break;
            if (fnkey != KEY_F9) continue;
            // A refused indicator needs no start field, because it is the first one and the next
            // read begins there.
            if (!valid_indicator(ind)) {
                fpopmsg("invalid_stats_ind");
                continue;
            }
            edit_to(row.statistic_ind, ind);
            edit_to(row.process_ind, process);
            if (!saved(ec_line_save(&row, exists ? "R" : "W", EC_INVOICE_LINE, handle, use_handle))) continue;
            result = -1;
            break;
        }
    }
    allowkey({0});
    closform("ec_sl_inv_detail");
    return result;
}

}  // namespace

// Shows or edits the EC row of a transaction line. Invoice lines go to their own small form; order
// and purchase invoice lines share the large one, with fields that differ by kind. Mode 2
// displays, mode 3 leaves the edited row to the caller and other modes store it. The caller's row
// is changed only after all checks of F9 have passed, so F1 leaves it as it came.
int ec_line_screen(opdete_row& row, bool exists, int kind, int mode, const char* vat_code, int value_decimals,
                   int base_decimals, double exchange_rate, int handle, int use_handle, int arrival,
                   const char* item_code, int item_kind) {
    if (!ec_trade_in_use()) return 0;
    if (kind == EC_INVOICE_LINE) return invoice_line_screen(row, exists, mode, handle, use_handle);
    const app_context_scope app("sy", "ec_trade", 10);
    int wdec = 0, sdec = 0;
    ec_decimals_load(&wdec, &sdec, nullptr, nullptr, nullptr);
    const bool pi = kind == EC_PI_LINE;
    line_texts t{};
    edit_from(t.ind, row.statistic_ind);
    edit_from(t.process, row.process_ind);
    std::snprintf(t.vat_code, sizeof t.vat_code, "%.3s", vat_code ? vat_code : "");
    edit_from(t.client_ssd, row.client_ssd_state);
    edit_from(t.our_ssd, row.our_ssd_state);
    // This replaces only the text on the form; the row keeps its own state and the mark stays
    // unset.
    if (mode == 2 && row.item_data_set != '1') {
        // Not yet copied from the item: the item's own state is shown.
        if (item_kind == EC_STOCK) {
            // A stock line takes the state of its warehouse, not the one in the item's row.
            stkwhe_row wh{};
            ec_warehouse_read(item_code, &wh);
            edit_from(t.our_ssd, wh.our_ssd_state);
        } else {
            stocke_row item{};
            ec_item_read(item_code, &item, nullptr, nullptr, item_kind);
            edit_from(t.our_ssd, item.our_ssd_state);
        }
    }
    edit_from(t.commodity, row.commodity_code);
    // Right-aligned in 13 places, with the decimals that F9 later allows for the same field. The
    // process value uses 20 places and the decimals of its currency amount.
    std::snprintf(t.weight, sizeof t.weight, "%13.*f", wdec, static_cast<double>(row.weight));
    std::snprintf(t.supp, sizeof t.supp, "%13.*f", sdec, static_cast<double>(row.supp_units));
    edit_from(t.terms, row.delivery_terms);
    edit_from(t.nature, row.nature_of_transact);
    edit_from(t.transport, row.mode_of_transport);
    edit_from(t.origin, row.country_of_origin);
    std::snprintf(t.value, sizeof t.value, "%20.*f", value_decimals, static_cast<double>(row.process_value));
    edit_from(t.gfp_wh, row.gfp_warehouse);
    edit_from(t.gfp_item_code, row.gfp_item);

    openform("ec_transaction_det");
    // Only a new row on an editable form asks for the initial value of the indicator. On a stored
    // row the indicator stays as saved, even when it is blank.
    if ((mode == 0 || mode == 3) && !exists) getinitval("EC_stat_ind", t.ind);
    putfield("", "our_ssd_state_msg",
             fmsg(kind == EC_SO_LINE && !arrival ? "despatch_state__:" : "arrival_state__:"), "EC_process_val_msg",
             fmsg(ec_extra_value_mode() == 2 ? "statistical_adj_:" : "process_val_:"));
    if (pi) putfield("", "client_ssd_msg", fmsg("despatch_state__:"), "EC_vat_code_msg", fmsg("vat_code_:"));
    else putfield("", "EC_process_ind_msg", fmsg("process_ind_:"));
    // The leading "-" turns an entry field into a display field: "S3" becomes "-S3". One list of
    // fields thus serves both showing and editing.
    const char* ro = mode == 2 ? "-" : "";
    auto fmt = [ro](const char* f) { return std::string(ro) + f; };
    int n = 1;
    const int f_ind = n;
    usefield(n++, "EC_stat_ind", 0, field_ref(t.ind), fmt("S1"));
    // These stay 0 when the field is not on the form, which is no valid field number.
    int f_vat = 0, f_client = 0;
    // A purchase invoice line has two fields here where the others have one, so the numbers after
    // it shift: the weight is field 6 for it and field 5 otherwise.
    if (pi) {
        f_vat = n;
        usefield(n++, "EC_vat_code", 0, field_ref(t.vat_code), fmt("S3"));
        f_client = n;
        usefield(n++, "EC_client_ssd_state", 0, field_ref(t.client_ssd), fmt("S3"));
    } else {
        usefield(n++, "EC_process_ind", 0, field_ref(t.process), fmt("U1"));
    }
    const int f_our = n;
    usefield(n++, "EC_our_ssd_state", 0, field_ref(t.our_ssd), fmt("S3"));
    usefield(n++, "commodity_code", 0, field_ref(t.commodity), fmt("S12"));
    const int f_weight = n;
    usefield(n++, "weight", 0, field_ref(t.weight), fmt("S13"));
    const int f_supp = n;
    usefield(n++, "supplementary_units", 0, field_ref(t.supp), fmt("S13"));
    usefield(n++, "EC_delivery_terms", 0, field_ref(t.terms), fmt("S3"));
    usefield(n++, "EC_nat_of_tranac", 0, field_ref(t.nature), fmt("S2"));
    usefield(n++, "EC_mode_of_transp", 0, field_ref(t.transport), fmt("S1"));
    const int f_origin = n;
    usefield(n++, "country_of_origin", 0, field_ref(t.origin), fmt("S3"));
    const int f_value = n;
    usefield(n++, "EC_process_value", 0, field_ref(t.value), fmt("S20"));
    const int f_gfp_wh = n;
    usefield(n++, "goods_for_proc_wh", 0, field_ref(t.gfp_wh), fmt("S2"));
    const int f_gfp_item = n;
    usefield(n++, "goods_for_proc_item", 0, field_ref(t.gfp_item_code), fmt("S20"));
    (void)f_vat;
    int result = -1;
    if (mode == 2) {
        fkeys(fnkey_prompt({"1"}));
        allowkey({0});
        read_fields(1);
    } else {
        // F3 and F4 are offered only with stock installed. Without it, F2 alone leads to the
        // services.
        const bool stock = ec_stock_installed();
        fkeys(fmsg(stock ? "fkeycs_tran_detail" : "fkeycs_tran_detail_a"));
        if (stock) allowkey({KEY_F1, F2_LOOKUP, F3_LOOKUP, F4_LOOKUP, F8_COPY, KEY_F9, 0});
        else allowkey({KEY_F1, F2_LOOKUP, F8_COPY, KEY_F9, 0});
        result = 0;
        int start = 1;
        for (;;) {
            read_fields(start);
            start = 1;
            if (fnkey == KEY_F1) break;
            if (fnkey == F2_LOOKUP || fnkey == F3_LOOKUP || fnkey == F4_LOOKUP) {
                // Kept in a local, because the browse reads keys of its own and the cursor has to
                // return to the field it was started from.
                const int field = fieldnum;
                line_lookup(t, kind, arrival, field, f_gfp_wh, f_gfp_item, f_our, f_client, f_origin);
                start = field > 0 ? field : 1;
                continue;
            }
            if (fnkey == F8_COPY) {
                copy_gfp(t, kind, wdec, sdec);
                continue;
            }
            if (fnkey != KEY_F9) continue;
            // The numbers go into locals first, so that a later check that fails leaves the row
            // untouched.
            double value = 0, weight = 0, supp = 0;
            // Unlike on the item screen, values below 0 are accepted here for value, weight and
            // units alike.
            if (!number_of(t.value, value_decimals, &value, false, "invalid_proc_val", "proc_val_decimals")) {
                start = f_value;
                continue;
            }
            if (!number_of(t.weight, wdec, &weight, false, "invalid_weight", "weight_decimals")) {
                start = f_weight;
                continue;
            }
            if (!number_of(t.supp, sdec, &supp, false, "invalid_supp_units", "supp_units_decimals")) {
                start = f_supp;
                continue;
            }
            // The item may have been typed rather than picked, so it is looked up once more before
            // saving; the cursor goes to its warehouse field on a miss.
            if (!gfp_check(t.gfp_wh, t.gfp_item_code, kind)) {
                start = f_gfp_wh;
                continue;
            }
            if (!valid_indicator(t.ind)) {
                fpopmsg("invalid_stats_ind");
                start = f_ind;
                continue;
            }
            if (using_da0370() && !blank(t.our_ssd) && !ec_country_check(t.our_ssd, true)) {
                start = f_our;
                continue;
            }
            edit_to(row.statistic_ind, t.ind);
            edit_to(row.process_ind, t.process);
            edit_to(row.client_ssd_state, t.client_ssd);
            edit_to(row.our_ssd_state, t.our_ssd);
            edit_to(row.commodity_code, t.commodity);
            edit_to(row.delivery_terms, t.terms);
            edit_to(row.nature_of_transact, t.nature);
            edit_to(row.mode_of_transport, t.transport);
            edit_to(row.country_of_origin, t.origin);
            edit_to(row.gfp_warehouse, t.gfp_wh);
            edit_to(row.gfp_item, t.gfp_item_code);
            row.weight = weight;
            row.supp_units = supp;
            row.process_value = value;
            if (pi) {
                if (using_da0659()) {
                    // A local copy, because the conversion takes the record by pointer.
                    rate_record record = curr_last_rate();
                    row.process_value_base = curr_apply_rate(value, &record, base_decimals);
                } else {
                    // A rate of 0 counts as 1 and avoids a division by zero. The rate is foreign
                    // units per base unit: 250.00 at 1.25 gives 200.00 in the base currency.
                    const double rate = exchange_rate == 0 ? 1 : exchange_rate;
                    row.process_value_base = pellround(value / rate, base_decimals);
                }
            }
            // Mode 3 leaves the edited row to its caller, who stores it with
            // the line it belongs to.
            if (mode != 3 && !saved(ec_line_save(&row, exists ? "R" : "W", kind, handle, use_handle))) continue;
            result = -1;
            break;
        }
    }
    allowkey({0});
    closform("ec_transaction_det");
    return result;
}

// ---------------------------------------------------------------- stock transfers

int ec_transfer_head_screen(ec_transfer_block& block) {
    // Edits the three terms of a transfer in the caller's block. No table is involved: after F9
    // the block holds the new terms, which serve as defaults for new lines, and after F1 it is
    // unchanged.
    if (!ec_trade_in_use()) return 0;
    const app_context_scope app("sy", "ec_trade", 2);
    char terms[4], nature[3], transport[2];
    edit_from(terms, block.delivery_terms);
    edit_from(nature, block.nature_of_transact);
    edit_from(transport, block.mode_of_transport);
    openform("st_transfer_header");
    usefield(1, "delivery_terms", 0, field_ref(terms), "S3");
    usefield(2, "notc", 0, field_ref(nature), "S2");
    usefield(3, "mode_of_transport", 0, field_ref(transport), "S1");
    edit_keys(false);
    do {
        read_fields(1);
    } while (fnkey != KEY_F1 && fnkey != KEY_F9);
    int result = 0;
    if (fnkey == KEY_F9) {
        edit_to(block.delivery_terms, terms);
        edit_to(block.nature_of_transact, nature);
        edit_to(block.mode_of_transport, transport);
        result = -1;
    }
    allowkey({0});
    closform("st_transfer_header");
    return result;
}

// Shows, edits or silently creates the EC row of one transfer line, on a form with up to ten lines
// of the transfer. With kept given, the rows are read from and put into the caller's map instead
// of the table, so nothing reaches the table from here. Mode 0 edits, mode 1 only makes sure that
// a row exists, other modes display.
int ec_transfer_line_screen(const char* line_key, const ec_transfer_block& block, int mode, int handle,
                            int use_handle, const char* stock_key, ec_transfer_rows* kept) {
    if (!ec_trade_in_use()) return 0;
    auto read = [&](const char* key, opdete_row& into) {
        if (!kept) return ec_transfer_line_read(key, &into, handle, use_handle) != 0;
        // When the map has no such line, the target row is left as it was, so the callers below
        // pass in a zeroed row.
        const auto found = kept->find(key ? key : "");
        if (found == kept->end()) return false;
        into = found->second;
        return true;
    };
    // For the map, insert and replace are the same step, so the stored flag matters only for the
    // table. The row goes in under the line key of the call.
    auto save = [&](const opdete_row& from, bool stored) {
        if (!kept) return ec_transfer_line_save(&from, stored);
        (*kept)[line_key ? line_key : ""] = from;
        return -1;
    };
    opdete_row row{};
    const bool exists = read(line_key, row);
    // A new line takes its indicator from the stock item and its terms from the transfer's header
    // block. Without an EC row the item comes back blank, and so does the indicator.
    if (!exists) {
        field_set(row.line_key, line_key ? line_key : "");
        stocke_row item{};
        ec_item_read(stock_key, &item, nullptr, nullptr, EC_STOCK);
        field_set(row.statistic_ind, tx(item.statistic_ind));
        field_set(row.delivery_terms, tx(block.delivery_terms));
        field_set(row.nature_of_transact, tx(block.nature_of_transact));
        field_set(row.mode_of_transport, tx(block.mode_of_transport));
    }
    if (mode == 1) return exists ? -1 : (save(row, false) ? -1 : 0);
    const app_context_scope app("sy", "ec_trade", 2);
    openform("st_transfer_details");
    // Every line of the transfer that has a row, in its array row.
    const std::string transfer(std::string(line_key ? line_key : "").substr(0, 10));
    for (char digit = '0'; digit <= '9'; ++digit) {
        opdete_row other{};
        char key[32];
        // The transfer number is padded to ten places so that the digit lands on the eleventh:
        // "TR001" and 3 give "TR001     3".
        std::snprintf(key, sizeof key, "%-10.10s%c", transfer.c_str(), digit);
        if (!read(key, other)) continue;
        // Digits count from 0 and array rows from 1, so line digit 3 goes to row 4.
        const int r = digit - '0' + 1;
        putarray("", "stats_ind", r, tx(other.statistic_ind));
        putarray("", "delivery_terms", r, tx(other.delivery_terms));
        putarray("", "notc", r, tx(other.nature_of_transact));
        putarray("", "mode_of_transport", r, tx(other.mode_of_transport));
    }
    // The line digit is the eleventh character, after the page key.
    int array_row = line_key && std::strlen(line_key) > 10 ? line_key[10] - '0' + 1 : 1;
    // A key without a usable digit is shown in the first row instead of outside the array.
    if (array_row < 1 || array_row > 10) array_row = 1;
    char ind[2], terms[4], nature[3], transport[2];
    edit_from(ind, row.statistic_ind);
    edit_from(terms, row.delivery_terms);
    edit_from(nature, row.nature_of_transact);
    edit_from(transport, row.mode_of_transport);
    const char* ro = mode == 0 ? "" : "-";
    auto fmt = [ro](const char* f) { return std::string(ro) + f; };
    usefield(1, "stats_ind", array_row, field_ref(ind), fmt("S1"));
    usefield(2, "delivery_terms", array_row, field_ref(terms), fmt("S3"));
    usefield(3, "notc", array_row, field_ref(nature), fmt("S2"));
    usefield(4, "mode_of_transport", array_row, field_ref(transport), fmt("S1"));
    int result = -1;
    if (mode != 0) {
        fkeys(fnkey_prompt({"1"}));
        allowkey({0});
        read_fields(1);
    } else {
        edit_keys(false);
        result = 0;
        for (;;) {
            read_fields(1);
            if (fnkey == KEY_F1) break;
            if (fnkey != KEY_F9) continue;
            if (!valid_indicator(ind)) {
                fpopmsg("invalid_stats_ind");
                continue;
            }
            edit_to(row.statistic_ind, ind);
            edit_to(row.delivery_terms, terms);
            edit_to(row.nature_of_transact, nature);
            edit_to(row.mode_of_transport, transport);
            // Goes through the lambda, so the same loop serves the table and the caller's map. A
            // failed table write keeps the form open.
            if (!saved(save(row, exists))) continue;
            result = -1;
            break;
        }
    }
    allowkey({0});
    closform("st_transfer_details");
    return result;
}

// ---------------------------------------------------------------- look-ups

namespace {

// The EC row of the browse's current item, read only when the key changes.
struct browse_item_cache {
    char key[24] = {};
    // No real kind is -1, so a fresh cache matches no item and the first column drawn reads its
    // data.
    int kind = -1;
    bool found = false;
    stocke_row row{};
    char state[4] = {};
    // Filled from the browsed base row when the item has no EC row and weights come from stock;
    // otherwise 0.
    double base_weight = 0;
};
// The column functions receive only the base row. The kind and the decimals they need are
// therefore kept at file level, and item_browse has to set them before the browse starts.
browse_item_cache cache;
int browse_kind = EC_STOCK;
int browse_wdec = 0;
int browse_sdec = 0;

// Returns the EC data for a base row, reading it once per change of item, so the five EC columns
// of a line share one read. The reference is to the shared cache: the next call with another row
// overwrites what it points to.
const browse_item_cache& ec_browse_item_cache(const char* base_row) {
    char key[24] = {};
    // A stock row begins with the warehouse in two characters, followed by the product. A service
    // row begins with its code.
    if (browse_kind == EC_STOCK) ec_stock_key(key, base_row, base_row + 2);
    else std::snprintf(key, sizeof key, "%.21s", base_row);
    // The kind is compared as well, since a sales and a purchase service may have the same code.
    if (cache.kind == browse_kind && std::strcmp(cache.key, key) == 0) return cache;
    std::snprintf(cache.key, sizeof cache.key, "%s", key);
    cache.kind = browse_kind;
    // A missing EC row leaves the cached row blank, so its columns show empty texts and a zero
    // scalar instead of the previous item's data.
    cache.found = ec_item_read(key, &cache.row, nullptr, nullptr, browse_kind) != 0;
    if (browse_kind == EC_STOCK) {
        stkwhe_row wh{};
        // The base row does not end the warehouse code with a NUL, so its two characters are cut
        // out first.
        ec_warehouse_read(std::string(base_row, 2).c_str(), &wh);
        std::snprintf(cache.state, sizeof cache.state, "%s", tx(wh.our_ssd_state).c_str());
    } else {
        std::snprintf(cache.state, sizeof cache.state, "%s", tx(cache.row.our_ssd_state).c_str());
    }
    cache.base_weight = 0;
    // Taken from the base row already in hand, without another read. The offsets are the ones
    // base_weight uses.
    if (!cache.found && ec_weight_from_stock() && browse_kind != EC_PO_SERVICE)
        cache.base_weight = field_double(base_row + (browse_kind == EC_STOCK ? 666 : 162));
    return cache;
}

int col_commodity(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", tx(ec_browse_item_cache(row).row.commodity_code).c_str());
    return 0;
}
int col_state(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", ec_browse_item_cache(row).state);
    return 0;
}
int col_weight(char* out, size_t size, const char* row) {
    const browse_item_cache& c = ec_browse_item_cache(row);
    // The EC weight counts whenever there is an EC row, even if it is 0; only a missing row falls
    // back to the base weight.
    std::snprintf(out, size, "%13.*f", browse_wdec, c.found ? static_cast<double>(c.row.weight) : c.base_weight);
    return 0;
}
int col_supp(char* out, size_t size, const char* row) {
    const browse_item_cache& c = ec_browse_item_cache(row);
    std::snprintf(out, size, "%13.*f", browse_sdec, static_cast<double>(c.row.supp_unit_scalar));
    return 0;
}
int col_origin(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", tx(ec_browse_item_cache(row).row.country_of_origin).c_str());
    return 0;
}
int col_wh_product(char* out, size_t size, const char* row) {
    // Makes one column of the two parts of the key: warehouse 01 and product P1 show as "01/P1".
    std::snprintf(out, size, "%.2s/%.20s", row, row + 2);
    return 0;
}

// The EC columns after the first columns (from column first on).
int ec_columns(int first, const char* row, const std::string& state_title) {
    int c = first;
    // The column is defined first and then given its function under the same number, which is why
    // only the second call moves the counter on.
    BrFormat(c, fmsg("commodity_code"), BR_TEXT, 12, 0, row);
    brfmtfld(c++, col_commodity);
    BrFormat(c, state_title, BR_TEXT, 3, 0, row);
    brfmtfld(c++, col_state);
    BrFormat(c, fmsg("weight_in_kg"), BR_TEXT, 13, 0, row);
    brfmtfld(c++, col_weight);
    BrFormat(c, fmsg("supplementary_units"), BR_TEXT, 13, 0, row);
    brfmtfld(c++, col_supp);
    BrFormat(c, fmsg("country_of_origin"), BR_TEXT, 3, 0, row);
    brfmtfld(c++, col_origin);
    // The number of the last column, which is also the column count of the browse. Stock has three
    // columns of its own, so the EC columns are 4 to 8 and the answer is 8.
    return c - 1;
}

// Runs one browse of a base table with the EC columns added and returns 1 with the chosen item, or
// 0 when the table does not open or nothing was chosen. The output buffers are touched only for a
// choice; they need 3 bytes for the warehouse and 21 for the product.
int item_browse(int file, int kind, int keyno, bool alpha_first, char* warehouse, char* product, int arrival,
                bool po) {
    const app_context_scope app("sy", "ec_trade", 2);
    const int handle = FileOpen(file, 1);
    if (handle < 0) return 0;
    browse_kind = kind;
    browse_wdec = ec_weight_decimals();
    browse_sdec = ec_supp_decimals();
    // Cleared for each browse, so EC data changed since the last one is read again even when the
    // first item is the same.
    cache = browse_item_cache{};
    // The columns are described by addresses inside this buffer, so it must keep its size and
    // place until the browse has ended.
    std::string row(2000, '\0');
    const char* r = row.data();
    const std::string state_title = fmsg(!po && !arrival ? "despatch_state" : "arrival_state");
    int c = 1;
    if (kind == EC_STOCK) {
        // Browsing by alpha puts that column first, in line with the sort order; otherwise it
        // follows the key.
        if (alpha_first) BrFormat(c++, fmsg("alpha"), BR_TEXT, 11, 0, r + 24);
        BrFormat(c, fmsg("wh_product"), BR_TEXT, 23, 0, r);
        brfmtfld(c++, col_wh_product);
        if (!alpha_first) BrFormat(c++, fmsg("alpha"), BR_TEXT, 11, 0, r + 24);
        BrFormat(c++, fmsg("description"), BR_TEXT, 21, 0, r + 36);
    } else {
        BrFormat(c++, fmsg("service"), BR_TEXT, 21, 0, r);
        BrFormat(c++, fmsg("description"), BR_TEXT, 21, 0, r + 22);
    }
    const int columns = ec_columns(c, r, po ? fmsg("arrival_state") : state_title);
    char key[RECORD_KEY_MAX + 1] = {};
    const int length = FileRecLen(file);
    // The key length follows the index: 22 for warehouse and product together, 21 for alpha or a
    // service code. Only an end with F9 counts as a choice, and the row buffer then holds the
    // chosen record.
    if (browse(columns, handle, key, kind == EC_STOCK && !alpha_first ? 22 : 21, keyno, row.data(), length) != 9)
        return 0;
    if (kind == EC_STOCK) {
        std::snprintf(warehouse, 3, "%.2s", r);
        std::snprintf(product, 21, "%.20s", r + 2);
    } else {
        // An empty warehouse tells the caller that the choice is a service and not a stock record.
        warehouse[0] = '\0';
        std::snprintf(product, 21, "%.20s", r);
    }
    return 1;
}

}  // namespace

// Lists stock through index 1, in the order of warehouse and product.
int ec_stock_browse_by_wh(char* warehouse, char* product, int arrival) {
    return item_browse(8, EC_STOCK, 1, false, warehouse, product, arrival, false);
}
// The same table through index 3, with alpha as the leading column.
int ec_stock_browse_by_alpha(char* warehouse, char* product, int arrival) {
    return item_browse(8, EC_STOCK, 3, true, warehouse, product, arrival, false);
}
int ec_so_service_browse(char* warehouse, char* product, int arrival) {
    return item_browse(7, EC_SO_SERVICE, 1, false, warehouse, product, arrival, false);
}
// Purchase services are titled with the arrival state in every case, so there is no arrival
// argument to pass.
int ec_po_service_browse(char* warehouse, char* product) {
    return item_browse(22, EC_PO_SERVICE, 1, false, warehouse, product, 1, true);
}
