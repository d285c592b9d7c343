// The legal-paper details screen, its F2 look-ups, the code browses and
// the comment keys of a line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/legal_paper_screens/legal_paper_totals.h"
#include "common/orders/shipping/ship_details.h"
#include "common/orders/browses/common_browses.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "tables/brazil_taxes.h"
#include "tables/common_browses.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int FILE_SLCUST = 18;
constexpr int FILE_PLSUPP = 19;
constexpr int FILE_OPCOMM = 23;
constexpr int FILE_OPCODE = 83;
constexpr int FILE_STATE = 84;

// A negative result means that the table could not be opened, so callers test it before reading.
int handle_or(int handle, int file) { return handle >= 0 ? handle : FileOpen(file, 1); }

// One field of the details form bound to a text of a row or an amount.
struct bound_field {
    int id;            // lp_details_field
    const char* name;  // form field
    char* text;        // text field of a row, or null
    // Size of the text field, which field_ref needs because text is a bare pointer; 0 for an
    // amount.
    size_t size;
    double* number;    // amount, or null
    std::string format;
};

// Taking the array by reference gets the size from the row's own declaration. The pointer kept
// leads into the caller's row, so what the clerk types changes that row at once.
template <size_t N>
bound_field text_field(int id, const char* name, char (&field)[N], const char* format) {
    return {id, name, field, N, nullptr, format};
}

// Kind 8 has no form of its own and takes the general one.
const char* form_of(int kind) {
    switch (kind) {
        case 16: return "legal_paper_dets_ord";
        case 64: return "legal_paper_dets_quo";
        case 4: return "legal_paper_dets_inv";
        case 5: return "legal_paper_dets_des";
        default: return "legal_paper_dets";
    }
}

std::string amount_text(double value, int decimals) {
    char out[64];
    // Right-aligned in 20 places: 12.5 with 2 decimals gives 15 blanks and "12.50".
    std::snprintf(out, sizeof out, "%20.*f", decimals, value);
    return out;
}

// The shown texts: the nature of the operation, the carrier's name and the
// tax totals of the mode.
void show_texts(const char* form, bool second, const ophead_row* order, const opheadl_row* head, int decimals,
                int opcode_handle) {
    const char* transit = second ? head->transit_code2 : head->transit_code;
    const char* use = second ? head->use_code2 : head->use_code;
    char key[8];
    // Same fixed-width key as in lp_details_check: transit digit, then the use code padded to two
    // characters.
    std::snprintf(key, sizeof key, "%-1.1s%-2.2s", transit, use);
    ceopcod_row op{};
    const int h = handle_or(opcode_handle, FILE_OPCODE);
    // A table that cannot be opened and a code that is not found both end in a blank text, which
    // also clears the text of an earlier code.
    const bool found = h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &op, static_cast<int>(sizeof op)) >= 0;
    putfield(form, "nature_of_op", found ? std::string(rtrim(field_text(op.nature_of_op))) : std::string());
    plsupp_row carrier{};
    char code[16];
    std::snprintf(code, sizeof code, "%-8.8s", second ? head->freight_comp2 : order->shipper1);
    const int s = FileOpen(FILE_PLSUPP, 1);
    const bool known = s >= 0 && ARead(s, DBI_EQUAL, code, 1, 0, &carrier, static_cast<int>(sizeof carrier)) >= 0;
    putfield(form, "freight_comp_name", known ? std::string(rtrim(field_text(carrier.name))) : std::string());
    // The tax totals belong to the order's own set, so the second document shows zeros. The net
    // weight below comes from the order header in both modes.
    putfield(form, "icms_tax_tot", amount_text(second ? 0 : head->icms_tax_tot, decimals));
    putfield(form, "icms_disc_tot", amount_text(second ? 0 : head->icms_disc_tot, decimals));
    putfield(form, "icms_base_val", amount_text(second ? 0 : head->icms_base_val, decimals));
    putfield(form, "ipi_tax_tot", amount_text(second ? 0 : head->ipi_tax_tot, decimals));
    putfield(form, "nett_wt", amount_text(order->shipping_weight, 6));
}

// Text of a field blank in the row takes the form's initial value.
template <size_t N>
void initial_when_blank(char (&field)[N], const char* name) {
    // A value already in the row is kept; when the form has no initial value the field stays
    // blank.
    if (!trim(field_text(field)).empty()) return;
    char init[64] = {};
    if (getinitval(name, init) >= 0 && *init) field_set(field, rtrim(init));
}

}  // namespace

// Binds the form to the rows themselves and to a local array of amounts, then loops over the
// function keys until F1 or an accepted F7 or F9. Text edits, defaults, look-ups and recomputed
// charges reach the rows before acceptance, so every way out without acceptance must pass the
// restore at the end.
int lp_details_entry(const char* mode_in, ophead_row* order, opheadl_row* head, int decimals, int opdet,
                     char* freight_product, char* insurance_product, int kind) {
    const std::string mode = mode_in ? mode_in : "";
    const bool entry = mode == "ENTRY", second = mode == "ENTRY2", editing = entry || second;
    // Taken before the defaults below are filled in, so that the restore takes those back too,
    // also in the mode that just shows the details.
    const ophead_row order_copy = *order;
    const opheadl_row head_copy = *head;
    const app_context_scope app("ce", "ce_legal_paper_dets", 0);
    const char* form = form_of(kind);
    openform(form);

    if (second) {
        initial_when_blank(head->use_code2, "use_code");
        initial_when_blank(head->doc_layout2, "doc_layout");
        initial_when_blank(head->surcharge2, "surcharge");
        putfield(form, "del_state_msg", fmsg("del_state2_msg"));
        putfield(form, "third_party_msg", fmsg("third_party_msg"));
        putfield(form, "comment1_msg", fmsg("comment1_msg"));
        putfield(form, "comment2_msg", fmsg("comment2_msg"));
    } else {
        initial_when_blank(head->use_code, "use_code");
        initial_when_blank(head->doc_layout, "doc_layout");
        initial_when_blank(head->surcharge, "surcharge");
    }
    // A reference into the row of the mode, so the default digit set below lands directly in the
    // field that the form shows.
    char& transit = second ? head->transit_code2[0] : head->transit_code[0];
    if (editing && (transit == '\0' || transit == ' ')) {
        opheadl_row probe = *head;
        // lp_transit_default reads del_state alone, so the second document's state is put there in
        // a scratch copy. With the local state the digit becomes '1' for kind 8 and '5' for the
        // other kinds.
        if (second) std::memcpy(probe.del_state, head->del_state2, sizeof probe.del_state);
        transit = lp_transit_default(&probe, kind == 8);
    }

    // The amounts are edited here and not in the rows. In order: ICMS substitution value and base,
    // freight, insurance, other expenses, gross weight. The form holds pointers to the elements,
    // so the array must live as long as the key loop.
    double amounts[6];
    if (second) {
        // The second document has no substitution amounts; the first two places stay 0 and are not
        // bound to the form.
        const double from[6] = {0, 0, head->freight_val2, head->insurance_val2, head->other_expenses2, head->gross_wt2};
        std::memcpy(amounts, from, sizeof amounts);
    } else {
        const double from[6] = {head->icms_sub_val, head->icms_sub_base, head->freight_val,
                                head->insurance_val, head->other_expenses, head->gross_wt};
        std::memcpy(amounts, from, sizeof amounts);
    }
    char money[16];
    // The decimals are held within 0 to 9 so that the format stays well formed: 2 gives "N20.2",
    // -1 gives "N20.0".
    std::snprintf(money, sizeof money, "N20.%d", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals);

    // The place in this list, counted from 1, is the field's number on the form, and it differs by
    // mode: the transit digit is field 1 in "ENTRY" and field 3 in "ENTRY2". Code that needs a
    // certain field must therefore go by its id.
    std::vector<bound_field> fields;
    if (second) {
        fields = {text_field(LPD_THIRD_PARTY, "third_party", head->third_party, "S8"),
                  text_field(LPD_DEL_STATE2, "del_state2", head->del_state2, "S2"),
                  text_field(LPD_TRANSIT_CODE, "transit_code", head->transit_code2, "S1"),
                  text_field(LPD_FREIGHT_COMP, "freight_comp", head->freight_comp2, "S8"),
                  text_field(LPD_USE_CODE, "use_code", head->use_code2, "S2"),
                  text_field(LPD_DOC_TYPE, "doc_type", head->doc_type2, "S10"),
                  text_field(LPD_DOC_LAYOUT, "doc_layout", head->doc_layout2, "S10"),
                  text_field(LPD_SURCHARGE, "surcharge", head->surcharge2, "S1"),
                  text_field(LPD_MODE_OF_TRAN, "mode_of_tran", head->mode_of_tran2, "S20"),
                  text_field(LPD_LICENCE, "licence", head->licence2, "S10"),
                  text_field(LPD_HOUR_OF_SHIP, "hour_of_ship", head->hour_of_ship2, "S2"),
                  text_field(LPD_MIN_OF_SHIP, "min_of_ship", head->min_of_ship2, "S2"),
                  text_field(LPD_VEHICLE_STATE, "vehicle_state", head->vehicle_state2, "S2"),
                  text_field(LPD_COMMENTS, "comments", head->comments2, "S30"),
                  text_field(LPD_LABEL_NAME, "label_name", head->label_name2, "S20"),
                  text_field(LPD_LABEL_NO, "label_no", head->label_no2, "S10"),
                  text_field(LPD_COMMENT1, "comment1", head->comment1, "S6"),
                  text_field(LPD_COMMENT2, "comment2", head->comment2, "S6")};
    } else {
        // The carrier and licence of the first set live in the order header, not in the
        // legal-paper header. The mode that just shows the details uses this list as well.
        fields = {text_field(LPD_TRANSIT_CODE, "transit_code", head->transit_code, "S1"),
                  text_field(LPD_FREIGHT_COMP, "freight_comp", order->shipper1, "S8"),
                  text_field(LPD_USE_CODE, "use_code", head->use_code, "S2"),
                  text_field(LPD_DOC_TYPE, "doc_type", head->doc_type, "S10"),
                  text_field(LPD_DOC_LAYOUT, "doc_layout", head->doc_layout, "S10"),
                  text_field(LPD_SURCHARGE, "surcharge", head->surcharge, "S1"),
                  text_field(LPD_MODE_OF_TRAN, "mode_of_tran", head->mode_of_tran, "S20"),
                  text_field(LPD_LICENCE, "licence", order->vehicle_reference, "S10"),
                  text_field(LPD_HOUR_OF_SHIP, "hour_of_ship", head->hour_of_ship, "S2"),
                  text_field(LPD_MIN_OF_SHIP, "min_of_ship", head->min_of_ship, "S2"),
                  text_field(LPD_VEHICLE_STATE, "vehicle_state", head->vehicle_state, "S2"),
                  text_field(LPD_COMMENTS, "comments", head->comments, "S30"),
                  text_field(LPD_LABEL_NAME, "label_name", head->label_name, "S20"),
                  text_field(LPD_LABEL_NO, "label_no", head->label_no, "S10"),
                  {LPD_ICMS_SUB_VAL, "icms_sub_val", nullptr, 0, &amounts[0], money},
                  {LPD_ICMS_SUB_BASE, "icms_sub_base", nullptr, 0, &amounts[1], money}};
    }
    // These four close the list in both modes, so freight is field 17 for the first set and 19 for
    // the second.
    fields.push_back({LPD_FREIGHT_VAL, "freight_val", nullptr, 0, &amounts[2], money});
    fields.push_back({LPD_INSURANCE_VAL, "insurance_val", nullptr, 0, &amounts[3], money});
    fields.push_back({LPD_OTHER_EXPENSES, "other_expenses", nullptr, 0, &amounts[4], money});
    fields.push_back({LPD_GROSS_WT, "gross_wt", nullptr, 0, &amounts[5], "N20.6"});
    for (size_t i = 0; i < fields.size(); ++i) {
        bound_field& f = fields[i];
        // Without editing each format gets a leading minus, "S8" becoming "-S8".
        const std::string format = editing ? f.format : "-" + f.format;
        if (f.text) usefield(static_cast<int>(i + 1), f.name, 0, field_ref(f.text, f.size), format);
        else usefield(static_cast<int>(i + 1), f.name, 0, f.number, format);
    }
    // Turns the id that lp_details_check reports into a field number of the current mode: a failed
    // use code gives 3 in "ENTRY" and 5 in "ENTRY2". An id that is not on the form gives the first
    // field.
    const auto position_of = [&](int id) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].id == id) return static_cast<int>(i + 1);
        return 1;
    };

    int result = 0, start = 1;
    bool keep = false;
    for (;;) {
        // Done again on every pass, because the last key may have changed the operation code or
        // the carrier.
        show_texts(form, second, order, head, decimals, -1);
        // One read with F1 as the sole key allowed; keep stays false, so the rows go back as they
        // came.
        if (!editing) {
            fkeys(fnkey_prompt({"1"}));
            allowkey({1});
            newget(1, 0);
            break;
        }
        // F7 is offered for the order's own details alone, so "ENTRY2" can be accepted with F9
        // only.
        if (entry) {
            fkeys(fnkey_prompt({"1", "2", "F4_calc_servs", "F7_lp2", "9"}));
            allowkey({1, 2, 4, 7, 9, 0});
        } else {
            fkeys(fnkey_prompt({"1", "2", "F4_calc_servs", "9"}));
            allowkey({1, 2, 4, 9, 0});
        }
        newget(start, 0);
        // Remembers the field the clerk was on, so that the form resumes there after a look-up or
        // a recalculation.
        start = fieldnum > 0 ? fieldnum : 1;
        if (fnkey == 1) break;
        if (fnkey == 2) {
            // A field number outside the list becomes id 0, for which the look-up says that there
            // is none.
            const int id = fieldnum >= 1 && fieldnum <= static_cast<int>(fields.size()) ? fields[fieldnum - 1].id : 0;
            // The result is not needed: a chosen code is already in the bound row, and the next
            // pass shows it.
            lp_details_zoom(id, mode.c_str(), order, head, -1, -1);
            continue;
        }
        if (fnkey == 4) {
            lp_totals totals{};
            lp_total_flags flags{};
            flags.freight = 1;
            lp_order_tax_totals(&totals, &flags, order->order_number, opdet, freight_product, insurance_product,
                                decimals);
            // The form shows the array and acceptance copies it back, so the new charges must go
            // here as well as into the row. F1 still undoes them through the restore.
            amounts[2] = totals.freight;
            amounts[3] = totals.insurance;
            amounts[4] = totals.other;
            if (second) {
                head->freight_val2 = totals.freight;
                head->insurance_val2 = totals.insurance;
                head->other_expenses2 = totals.other;
            } else {
                head->freight_val = totals.freight;
                head->insurance_val = totals.insurance;
                head->other_expenses = totals.other;
            }
            fpopmsg("freight_re_calc");
            continue;
        }
        if (fnkey != 7 && fnkey != 9) continue;
        int failed = 0;
        // The check sees the texts in the rows; the amounts are still in the array and take no
        // part in it.
        if (!lp_details_check(order, head, &failed, -1, -1, mode.c_str(), kind)) {
            start = position_of(failed);
            continue;
        }
        // Amounts reach the row only after the check has passed. "ENTRY2" stores four of them, as
        // it has no substitution amounts.
        if (entry) {
            head->icms_sub_val = amounts[0];
            head->icms_sub_base = amounts[1];
            head->freight_val = amounts[2];
            head->insurance_val = amounts[3];
            head->other_expenses = amounts[4];
            head->gross_wt = amounts[5];
        } else if (fnkey == 9) {
            head->freight_val2 = amounts[2];
            head->insurance_val2 = amounts[3];
            head->other_expenses2 = amounts[4];
            head->gross_wt2 = amounts[5];
        }
        keep = true;
        // The result tells F7 from the rest and not acceptance from refusal: F9 keeps the changes
        // and F1 drops them, yet both give 0.
        result = fnkey == 7 ? -1 : 0;
        break;
    }
    allowkey({0});
    closform(form);
    if (!keep) {
        *order = order_copy;
        *head = head_copy;
    }
    return result;
}

// Picks the browse by field id and puts the choice into the set that the mode names. Where a local
// code buffer is used, the row is written only after a choice, so leaving the browse keeps the old
// value.
int lp_details_zoom(int field, const char* mode, ophead_row* order, opheadl_row* head, int state_handle,
                    int opcode_handle) {
    const bool second = mode && std::strcmp(mode, "ENTRY2") == 0;
    switch (field) {
        case LPD_VEHICLE_STATE:
            // The row's field is both the starting key and the target; lp_state_browse writes it
            // only when a state is chosen.
            return lp_state_browse(state_handle, second ? head->vehicle_state2 : head->vehicle_state);
        case LPD_DEL_STATE2:
            return lp_state_browse(state_handle, head->del_state2);
        case LPD_FREIGHT_COMP: {
            char code[16] = {};
            field_set(code, rtrim(second ? field_text(head->freight_comp2) : field_text(order->shipper1)));
            ship_address lines{};
            if (!ship_addr_browse(code, &lines)) return 0;
            if (second) field_set(head->freight_comp2, rtrim(code));
            else field_set(order->shipper1, rtrim(code));
            return -1;
        }
        case LPD_DOC_TYPE:
        case LPD_MODE_OF_TRAN: {
            char code[11] = {};
            char* target = field == LPD_DOC_TYPE ? (second ? head->doc_type2 : head->doc_type)
                                                 : (second ? head->mode_of_tran2 : head->mode_of_tran);
            // The size is taken from the first set for both modes, so the second set's fields must
            // be just as long.
            const size_t size = field == LPD_DOC_TYPE ? sizeof head->doc_type : sizeof head->mode_of_tran;
            field_set(code, rtrim(field_text(target, size)));
            // The same two narrative types that lp_details_check tests against; if they differed,
            // a code chosen here could be refused on acceptance.
            if (!narr_code_browse(field == LPD_DOC_TYPE ? "024" : "047", code, nullptr)) return 0;
            field_set(target, size, rtrim(code));
            return -1;
        }
        case LPD_TRANSIT_CODE:
        case LPD_USE_CODE: {
            // An operation code holds both parts, so a look-up on either field fills both: "512"
            // gives transit digit "5" and use code "12". The buffer starts empty, so the browse
            // does not begin at the current code.
            char code[4] = {};
            if (!lp_op_code_browse(opcode_handle, code)) return 0;
            char* transit = second ? head->transit_code2 : head->transit_code;
            transit[0] = code[0];
            transit[1] = '\0';
            field_set(second ? head->use_code2 : head->use_code, 3, std::string_view(code + 1, std::strlen(code + 1)));
            return -1;
        }
        case LPD_THIRD_PARTY: {
            char code[16] = {};
            // The third party has one place in the header, whatever the mode.
            field_set(code, rtrim(field_text(head->third_party)));
            slcust_row row{};
            if (!cust_browse(FileOpen(FILE_SLCUST, 1), code, fmsg("customers").c_str(), 2, 0, "", 0, 0, 0, &row))
                return 0;
            field_set(head->third_party, rtrim(code));
            return -1;
        }
        case LPD_COMMENT1:
        case LPD_COMMENT2: {
            char* target = field == LPD_COMMENT1 ? head->comment1 : head->comment2;
            char code[8] = {};
            // The size 7 is given by hand because target is a bare pointer: six characters and the
            // NUL.
            field_set(code, rtrim(field_text(target, 7)));
            if (!lp_comment_browse(-1, code)) return 0;
            field_set(target, 7, rtrim(code));
            return -1;
        }
        default:
            // Reached by the free texts and amounts, and by id 0 from a field number outside the
            // form.
            fpopmsg("no_browse_available");
            return 0;
    }
}

int lp_op_code_browse(int handle, char* code) {
    const int h = handle_or(handle, FILE_OPCODE);
    if (h < 0) return 0;
    ceopcod_row row{};
    char key[8];
    // Pads or cuts to the key's three characters, so a digit alone, "5", starts the browse at "5
    // ".
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    BrTitle(fmsg("ce_op_codes"));
    // Three characters starting at the transit digit take in the use code too, which relies on
    // use_code following transit directly in the row.
    BrFormat(1, fmsg("op_code"), BR_TEXT, 3, 0, &row.transit, 3);
    BrFormat(2, fmsg("description"), BR_TEXT, 40, 0, row.description);
    BrFormat(3, fmsg("nature_of_op"), BR_TEXT, 30, 0, row.nature_of_op);
    // Any key but F9 leaves code untouched.
    if (browse(3, h, key, 3, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    // Writes three characters and the NUL, so code must have at least 4 bytes.
    std::snprintf(code, 4, "%c%-2.2s", row.transit, row.use_code);
    return -1;
}

int lp_state_browse(int handle, char* code) {
    const int h = handle_or(handle, FILE_STATE);
    if (h < 0) return 0;
    cestate_row row{};
    char key[8];
    // The code that comes in is the starting point of the list, blank padded to the key's two
    // characters.
    std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    BrTitle(fmsg("state_details"));
    BrFormat(1, fmsg("statcode"), BR_TEXT, 2, 0, row.statcode);
    BrFormat(2, fmsg("state_name"), BR_TEXT, 30, 0, row.state_name);
    BrFormat(3, fmsg("ipi_tax"), BR_TEXT, 3, 0, row.ipi_tax);
    BrFormat(4, fmsg("icms_tax"), BR_TEXT, 3, 0, row.icms_tax);
    if (browse(4, h, key, 2, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    // Needs 3 bytes in code. Trailing blanks of the table's field are dropped.
    field_set(code, 3, rtrim(field_text(row.statcode)));
    return -1;
}

int lp_comment_browse(int handle, char* code) {
    const int h = handle_or(handle, FILE_OPCOMM);
    if (h < 0) return 0;
    opcomm_row row{};
    char key[8];
    std::snprintf(key, sizeof key, "%-6.6s", code ? code : "");
    BrTitle(fmsg("sop_comments"));
    BrFormat(1, fmsg("comment"), BR_TEXT, 6, 0, row.comment);
    BrFormat(2, fmsg("description"), BR_TEXT, 30, 0, row.description);
    if (browse(2, h, key, 6, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    // Needs 7 bytes in code, the size of the comment fields that lp_details_zoom and
    // lp_comment_keys_entry pass.
    field_set(code, 7, rtrim(field_text(row.comment)));
    return -1;
}

namespace {

// The message texts "object_1".."object_3" or "tax_type_1".."tax_type_4".
std::vector<std::string> titles(const char* prefix, int count) {
    std::vector<std::string> out;
    // The texts lose their trailing blanks here because position_of compares them whole with a
    // trimmed entry.
    for (int i = 1; i <= count; ++i) out.push_back(std::string(rtrim(fmsg(std::string(prefix) + std::to_string(i)))));
    return out;
}

// The title of a digit, "" for a digit outside the titles.
std::string title_of(const std::vector<std::string>& list, const char* digit) {
    // A null pointer counts as 0 and so gives no title. With three titles '2' gives the second,
    // while '0', '4' and a blank give "".
    const int n = digit ? digit[0] - '0' : 0;
    return n >= 1 && n <= static_cast<int>(list.size()) ? list[n - 1] : std::string();
}

// The position (1 on) of a title in the list, 0 when it is none of them.
int position_of(const std::vector<std::string>& list, const char* text) {
    // The inverse of title_of: the second title gives 2. The match is exact, and an empty text
    // gives 0 even if a title is empty too.
    const std::string t(trim(text));
    for (size_t i = 0; i < list.size(); ++i)
        if (!t.empty() && list[i] == t) return static_cast<int>(i + 1);
    return 0;
}

}  // namespace

// Edits local copies in which the digits appear as their titles, and turns the titles back into
// digits on F9. The caller's fields are written only after all six checks have passed, so F1 needs
// no restore.
int lp_comment_keys_entry(const char* mode, char* ipi_object, char* ipi_tax_type, char* icms_object,
                          char* icms_tax_type, char* ipi_comment, char* icms_comment, const char* new_ipi_comment,
                          const char* new_icms_comment, const char* new_icms_tax_type, const char* new_ipi_tax_type,
                          const char* new_icms_object, const char* new_ipi_object, int comment_handle) {
    const app_context_scope app("ce", "ce_legal_paper_dets", 0);
    // The order of the titles is the meaning of the digits: the n-th title stands for digit n.
    const std::vector<std::string> objects = titles("object_", 3), types = titles("tax_type_", 4);
    openform("get_comment_keys");
    // Six characters of a comment code or twenty of a title, each with its NUL. A title must fit
    // in twenty, since it is compared whole when it is turned back into a digit.
    char ipi_comm[7] = {}, icms_comm[7] = {}, ipi_obj[21] = {}, icms_obj[21] = {}, ipi_type[21] = {},
         icms_type[21] = {};
    field_set(ipi_comm, rtrim(field_text(ipi_comment, 7)));
    field_set(icms_comm, rtrim(field_text(icms_comment, 7)));
    field_set(ipi_obj, title_of(objects, ipi_object));
    field_set(icms_obj, title_of(objects, icms_object));
    field_set(ipi_type, title_of(types, ipi_tax_type));
    field_set(icms_type, title_of(types, icms_tax_type));
    // Any other mode, a null one included, edits.
    const bool display = mode && std::strcmp(mode, "DISPLAY") == 0;
    const char* text_format = display ? "-S6" : "S6";
    const char* title_format = display ? "-S20" : "S20";
    usefield(1, "ipi_tax_comment", 0, ipi_comm, text_format);
    usefield(2, "icms_tax_comment", 0, icms_comm, text_format);
    usefield(3, "ipi_object", 0, ipi_obj, title_format);
    usefield(4, "icms_object", 0, icms_obj, title_format);
    usefield(5, "ipi_tax_type", 0, ipi_type, title_format);
    usefield(6, "icms_tax_type", 0, icms_type, title_format);
    int result = 0, start = 1;
    for (;;) {
        if (display) {
            fkeys(fnkey_prompt({"1"}));
            allowkey({1});
            newget(1, 0);
            break;
        }
        fkeys(fnkey_prompt({"1", "2", "new_comms", "9"}));
        allowkey({1, 2, 4, 9, 0});
        newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (fnkey == 1) break;
        if (fnkey == 2) {
            // Only the two comment codes have a look-up; it writes the chosen code straight into
            // the screen's buffer.
            if (fieldnum == 1 || fieldnum == 2) lp_comment_browse(comment_handle, fieldnum == 1 ? ipi_comm : icms_comm);
            else fpopmsg("no_browse_available");
            continue;
        }
        if (fnkey == 4) {
            // The new values replace what is on the screen and nothing else; the caller's fields
            // wait for F9. A missing comment becomes blank, and a missing digit becomes an empty
            // title, which F9 refuses.
            field_set(ipi_comm, rtrim(new_ipi_comment ? new_ipi_comment : ""));
            field_set(icms_comm, rtrim(new_icms_comment ? new_icms_comment : ""));
            field_set(ipi_obj, title_of(objects, new_ipi_object));
            field_set(icms_obj, title_of(objects, new_icms_object));
            field_set(ipi_type, title_of(types, new_ipi_tax_type));
            field_set(icms_type, title_of(types, new_icms_tax_type));
            fpopmsg("comments_updated");
            continue;
        }
        if (fnkey != 9) continue;
        const int h = handle_or(comment_handle, FILE_OPCOMM);
        const auto comment_ok = [&](const char* code) {
            // A blank comment is allowed. One that is filled in must be in the table, so it fails
            // when the table could not be opened.
            if (trim(code).empty()) return true;
            char key[8];
            std::snprintf(key, sizeof key, "%-6.6s", code);
            opcomm_row row{};
            return h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &row, static_cast<int>(sizeof row)) >= 0;
        };
        // All six tests run while the list is built. They stand in field order, so the loop below
        // reports the first wrong field on the form and puts the cursor there.
        const struct {
            bool ok;
            const char* message;
            int field;
        } checks[] = {
            {comment_ok(ipi_comm), "invalid_ipitaxcomm", 1},         {comment_ok(icms_comm), "invalid_icmstaxcomm", 2},
            {position_of(objects, ipi_obj) > 0, "invalid_ipi_obj", 3}, {position_of(objects, icms_obj) > 0, "invalid_icms_obj", 4},
            {position_of(types, ipi_type) > 0, "invalid_ipi_tax", 5},  {position_of(types, icms_type) > 0, "invalid_icms_tax", 6},
        };
        bool passed = true;
        for (const auto& c : checks) {
            if (c.ok) continue;
            fpopmsg(c.message);
            start = c.field;
            passed = false;
            break;
        }
        if (!passed) continue;
        field_set(ipi_comment, 7, rtrim(ipi_comm));
        field_set(icms_comment, 7, rtrim(icms_comm));
        // Two bytes hold one digit and the NUL, which is enough as the lists have three and four
        // titles.
        std::snprintf(ipi_object, 2, "%d", position_of(objects, ipi_obj));
        std::snprintf(icms_object, 2, "%d", position_of(objects, icms_obj));
        std::snprintf(ipi_tax_type, 2, "%d", position_of(types, ipi_type));
        std::snprintf(icms_tax_type, 2, "%d", position_of(types, icms_type));
        result = -1;
        break;
    }
    allowkey({0});
    closform("get_comment_keys");
    return result;
}

namespace {

// A record source of rows gathered in memory in key order; each Row has
// its key at the start. The cursor stands on row pos, or, after an equal
// read that missed, between rows pos - 1 and pos.
template <class Row>
struct gathered_rows {
    std::vector<Row> rows;
    // With between set, -1 means that nothing has been read yet: next then gives the first row and
    // previous the last.
    long pos = -1;
    bool between = true;
};

// Serves the browse from memory in place of a table: mode 1 reads by key, 2 next, 3 previous, 4
// first and 5 last. The rows must be in ascending byte order of their leading key_length bytes,
// and Row must allow a plain byte copy.
template <class Row>
int read_gathered(int mode, char* key, int key_length, void* out, int, void* data) {
    auto& g = *static_cast<gathered_rows<Row>*>(data);
    const long n = static_cast<long>(g.rows.size());
    const auto copy = [&](long i) {
        // A read past either end leaves the cursor where it was, so after a failed next on the
        // last row, previous gives the last row but one. An empty list ends here for every
        // position.
        if (i < 0 || i >= n) return static_cast<int>(ENDFILE);
        g.pos = i;
        g.between = false;
        std::memcpy(out, &g.rows[static_cast<size_t>(i)], sizeof(Row));
        // The caller's key follows the cursor, taken from the start of the row.
        if (key) std::memcpy(key, &g.rows[static_cast<size_t>(i)], static_cast<size_t>(key_length));
        return 0;
    };
    switch (mode) {
        case 1:
            for (long i = 0; i < n; ++i) {
                // The first greater row ends the search. With digits 1, 2, 5 and 6, key '3' stops
                // at place 2, before '5': next then gives '5' and previous '2'.
                const int c = std::memcmp(&g.rows[static_cast<size_t>(i)], key, static_cast<size_t>(key_length));
                if (c == 0) return copy(i);
                if (c > 0) {
                    g.pos = i;
                    g.between = true;
                    return MISSING;
                }
            }
            // The key is above every row: the cursor stands behind the last one, so next finds the
            // end and previous gives the last row.
            g.pos = n;
            g.between = true;
            return MISSING;
        // In a gap the row at pos is itself the next one; on a row the next one is pos + 1.
        case 2: return copy(g.between ? (g.pos < 0 ? 0 : g.pos) : g.pos + 1);
        // Previous is pos - 1 both on a row and in a gap, save before the first read, when it is
        // the last row.
        case 3: return copy(g.between && g.pos < 0 ? n - 1 : g.pos - 1);
        case 4: return copy(0);
        case 5: return copy(n - 1);
        default: return ENDFILE;
    }
}

// One line of the transit browse. The digit comes first because read_gathered takes the key from
// the start of the row; the second byte ends the text.
struct transit_row {
    char digit[2];
};

}  // namespace

// Reads the whole operation code table once and keeps one row per digit, which is then browsed
// from memory.
int lp_transit_browse(int handle, char* code) {
    const int h = handle_or(handle, FILE_OPCODE);
    if (h < 0) return 0;
    gathered_rows<transit_row> g;
    ceopcod_row op{};
    for (int s = ARead(h, DBI_FIRST, nullptr, 1, 0, &op, sizeof op); s >= 0;
         s = ARead(h, DBI_NEXT, nullptr, 1, 0, &op, sizeof op)) {
        // Comparing with the last row kept is enough, as reading in key order brings equal digits
        // together: 511, 512 and 611 leave '5' and '6'.
        if (!g.rows.empty() && g.rows.back().digit[0] == op.transit) continue;
        g.rows.push_back({{op.transit, '\0'}});
    }
    transit_row row{};
    // Without a starting digit the key is a NUL, which sorts before the digits, so the list starts
    // at its first row.
    char key[2] = {code && *code ? code[0] : '\0', '\0'};
    BrTitle(fmsg("ce_tran_codes"));
    BrFormat(1, fmsg("transit_code"), BR_TEXT, 1, 0, row.digit);
    if (browse_records(1, read_gathered<transit_row>, &g, key, 1, &row, sizeof row) != 9) return 0;
    // Writes two bytes, so code must have room for the digit and its NUL.
    code[0] = row.digit[0];
    code[1] = '\0';
    return -1;
}

int lp_use_code_pick(int handle, const char* code, char* use_code) {
    const int h = handle_or(handle, FILE_OPCODE);
    // Without a transit digit there is nothing to list, and that counts as no choice.
    if (h < 0 || !code || !*code) return 0;
    gathered_rows<ceopcod_row> g;
    ceopcod_row op{};
    char key[8];
    std::snprintf(key, sizeof key, "%-1.1s", code);
    // This read serves to place the table's cursor at the digit, so its status is not looked at.
    // The loop then gathers the following codes and stops at the first one with another digit.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(h, DBI_NEXT, nullptr, 1, 0, &op, sizeof op) >= 0 && op.transit == code[0]) g.rows.push_back(op);
    ceopcod_row row{};
    char start[8];
    // A digit alone gives "5  " and starts ahead of its use codes; "512" starts at use code "12".
    std::snprintf(start, sizeof start, "%-1.1s%-2.2s", code, std::strlen(code) > 1 ? code + 1 : "");
    BrTitle(fmsg("ce_use_codes"));
    BrFormat(1, fmsg("use_code"), BR_TEXT, 2, 0, row.use_code);
    BrFormat(2, fmsg("description"), BR_TEXT, 40, 0, row.description);
    // The key length of 3 makes read_gathered compare transit digit and use code together, so
    // these two must open the row, although the list shows the use code only.
    if (browse_records(2, read_gathered<ceopcod_row>, &g, start, 3, &row, sizeof row) != 9) return 0;
    // Gives back the use code without its digit, which the caller already has; use_code needs 3
    // bytes.
    field_set(use_code, 3, rtrim(field_text(row.use_code)));
    return -1;
}

// Lists the sales descriptions from the given sales type on. The sales type and the row go back
// only when the clerk chooses with F9.
int lp_sales_desc_browse(int handle, char* sales_type, void* out) {
    const int h = handle >= 0 ? handle : FileOpen(281, 1);
    if (h < 0) return 0;
    stsdescl_row row{};
    char key[32];
    // The sales type is padded to the twenty characters of the key; a null one starts at a blank
    // key.
    std::snprintf(key, sizeof key, "%-20.20s", sales_type ? sales_type : "");
    BrTitle(fmsg("lp_sales_desc_browse"));
    BrFormat(1, fmsg("lp_sales_type"), BR_TEXT, 20, 0, row.sales_type);
    BrFormat(2, fmsg("lp_warehouse"), BR_TEXT, 2, 0, row.warehouse);
    BrFormat(3, fmsg("lp_product_code"), BR_TEXT, 20, 0, row.product);
    if (browse(3, h, key, 20, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    field_set(sales_type, 21, rtrim(field_text(row.sales_type)));
    // The whole row lets the caller see the warehouse and product of the choice as well; out must
    // have room for all of it.
    if (out) std::memcpy(out, &row, sizeof row);
    return -1;
}
