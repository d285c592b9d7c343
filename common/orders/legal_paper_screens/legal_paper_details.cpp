/*
 * Decides whether the legal-paper details of an order can be accepted, and which transit digit a
 * destination state calls for. lp_details_check works on private copies of both rows, moves the
 * second document's set into the first set's places for "ENTRY2", and then runs one chain of tests
 * for either set. The chain stops at the first failure, whose field number goes back so that the
 * screen can return the cursor there. The document kind decides how much must be filled in, while
 * codes are looked up in their tables and states are compared with system keys.
 */
#include "common/orders/legal_paper_screens/legal_paper_details.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "tables/legal_paper_screens.h"

namespace {

constexpr int FILE_SLCUST = 18;
constexpr int FILE_PLSUPP = 19;
constexpr int FILE_OPCOMM = 23;
constexpr int FILE_OPCODE = 83;
constexpr int FILE_STATE = 84;
constexpr const char* DOC_TYPE_NARRATIVE = "024";
constexpr const char* TRANSPORT_NARRATIVE = "047";

// A null key gives an empty text, and trailing blanks are dropped so that a padded row field
// compares equal to a system key.
std::string key_text(const char* key) { return std::string(rtrim(key ? key : "")); }

std::string syskey_text(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

bool blank(std::string_view field) { return trim(field).empty(); }

// The number of a field of hours or minutes, or -1 when it is not one.
int small_number(std::string_view text) {
    const std::string_view t = trim(text);
    // One or two plain digits count: "7" gives 7 and "45" gives 45, while "", "-1", "7a" and "123"
    // give -1, which the range tests of lp_details_check refuse.
    if (t.empty() || t.size() > 2) return -1;
    for (char c : t)
        if (c < '0' || c > '9') return -1;
    return std::atoi(std::string(t).c_str());
}

// Gives the 0 of a failed check, so that a caller can set the field number and leave in one
// return; a null field is allowed.
int fail(int* field, int which) {
    if (field) *field = which;
    return 0;
}

// Copies between the two sets of details: the second set into the first
// set's places (the order header's carrier and licence included), or back.
void second_into_first(ophead_row& order, opheadl_row& h) {
    // Each length is that of the first set's field, so the paired fields of the two sets must have
    // the same size.
    std::memcpy(h.doc_type, h.doc_type2, sizeof h.doc_type);
    std::memcpy(h.doc_layout, h.doc_layout2, sizeof h.doc_layout);
    std::memcpy(h.comments, h.comments2, sizeof h.comments);
    std::memcpy(h.transit_code, h.transit_code2, sizeof h.transit_code);
    std::memcpy(h.use_code, h.use_code2, sizeof h.use_code);
    std::memcpy(h.del_state, h.del_state2, sizeof h.del_state);
    std::memcpy(h.hour_of_ship, h.hour_of_ship2, sizeof h.hour_of_ship);
    std::memcpy(h.min_of_ship, h.min_of_ship2, sizeof h.min_of_ship);
    std::memcpy(h.surcharge, h.surcharge2, sizeof h.surcharge);
    std::memcpy(h.mode_of_tran, h.mode_of_tran2, sizeof h.mode_of_tran);
    std::memcpy(h.label_name, h.label_name2, sizeof h.label_name);
    std::memcpy(h.label_no, h.label_no2, sizeof h.label_no);
    std::memcpy(h.vehicle_state, h.vehicle_state2, sizeof h.vehicle_state);
    field_set(order.shipper1, field_text(h.freight_comp2));
    field_set(order.vehicle_reference, field_text(h.licence2));
}

}  // namespace

bool lp_kind_strict(int kind) { return kind == 4 || kind == 5 || kind == 8; }

char lp_transit_default(const opheadl_row* head, int incoming) {
    const std::string state = key_text(head->del_state);
    // The local state is tested before the export one, so it wins if both system keys hold the
    // same state.
    if (state == syskey_text("LPLOCSTATE")) return incoming ? '1' : '5';
    if (state == syskey_text("LPEXPORT")) return incoming ? '3' : '7';
    return incoming ? '2' : '6';
}

int lp_transit_check(char digit, const char* state_code, int direction, int incoming) {
    const std::string state = key_text(state_code);
    // Direction 0 counts as inward even without incoming. lp_details_check passes -1, so for it
    // the import test below does not apply and an export state gives '3' or '7'.
    const bool inward = direction == 0 || incoming;
    const char* kind;
    char expected;
    if (state == syskey_text("LPLOCSTATE")) {
        kind = "local";
        expected = inward ? '1' : '5';
    } else if (direction == 0 && state == syskey_text("LPIMPORT")) {
        kind = "import";
        expected = '3';
    } else if (direction != 0 && state == syskey_text("LPEXPORT")) {
        kind = "export";
        expected = incoming ? '3' : '7';
    } else {
        kind = "OTHER";
        expected = inward ? '2' : '6';
    }
    if (digit == expected) return -1;
    // "OTHER" goes into the pop-up as it stands; the other kinds are message names and are turned
    // into their texts first.
    const std::string kind_text = std::strcmp(kind, "OTHER") == 0 ? std::string(kind) : std::string(fmsg(kind));
    fpopmsg("invalid_transit_code", kind_text, std::string(1, expected));
    return 0;
}

int lp_op_code_check(int handle, const char* code, int show) {
    return lp_code_exists(handle, FILE_OPCODE, 1, code, 3, show ? "invalid_op_code" : nullptr);
}

int lp_state_check(int handle, const char* code, int show) {
    return lp_code_exists(handle, FILE_STATE, 1, code, 2, show ? "invalid_state_code" : nullptr);
}

int lp_details_check(const ophead_row* order_in, opheadl_row* head, int* field, int state_handle, int opcode_handle,
                     const char* mode, int kind) {
    const bool second = std::strcmp(mode ? mode : "", "ENTRY2") == 0;
    const bool strict = lp_kind_strict(kind);
    const bool lenient = kind == 8;  // blank fields pass
    // The tests run on copies, so moving the second set over the first cannot reach the caller's
    // rows.
    ophead_row order = *order_in;
    opheadl_row h = *head;

    if (second) {
        if (!lp_code_exists(-1, FILE_SLCUST, 1, h.third_party, 8, "invalid_third_party")) return fail(field, LPD_THIRD_PARTY);
        const char* comments[] = {h.comment1, h.comment2};
        for (int i = 0; i < 2; ++i) {
            // Both comments are optional, but one that is filled in must exist in the comment
            // table.
            if (blank(field_text(comments[i], 7))) continue;
            if (!lp_code_exists(-1, FILE_OPCOMM, 1, comments[i], 6, "invalid_comment"))
                return fail(field, i == 0 ? LPD_COMMENT1 : LPD_COMMENT2);
        }
        if (!lp_state_check(state_handle, h.del_state2, 1)) return fail(field, LPD_DEL_STATE2);
        // From here on the tests read the first set's names for both modes. Third party, comments
        // and the second delivery state are tested above, under their own names.
        second_into_first(order, h);
    }

    if (strict) {
        const bool pass_blank = lenient;
        const std::string_view hour = field_text(h.hour_of_ship), minute = field_text(h.min_of_ship);
        const int hh = small_number(hour), mm = small_number(minute);
        // A blank hour gives -1 from small_number and would fail, so kind 8 needs the separate
        // test for blank; a wrong hour that is not blank fails for kind 8 too.
        if (!(pass_blank && blank(hour)) && (hh < 0 || hh > 24)) {
            fpopmsg("hour_invalid");
            return fail(field, LPD_HOUR_OF_SHIP);
        }
        if (!(pass_blank && blank(minute)) && (mm < 0 || mm > 60)) {
            fpopmsg("min_invalid");
            return fail(field, LPD_MIN_OF_SHIP);
        }
        if (!(pass_blank && blank(field_text(h.vehicle_state))) && !lp_state_check(state_handle, h.vehicle_state, 1))
            return fail(field, LPD_VEHICLE_STATE);
    }

    const std::string_view surcharge = trim(field_text(h.surcharge));
    if (surcharge != "1" && surcharge != "2") {
        fpopmsg("surcharge_invalid");
        return fail(field, LPD_SURCHARGE);
    }
    if (!narr_code_check(DOC_TYPE_NARRATIVE, h.doc_type, 1, lenient)) return fail(field, LPD_DOC_TYPE);

    char op_code[4];
    // The key has fixed width, one character of transit digit and two of use code: "5" and "1"
    // give "51 ", with the fourth byte for the NUL.
    std::snprintf(op_code, sizeof op_code, "%-1.1s%-2.2s", h.transit_code, h.use_code);
    if (!lp_op_code_check(opcode_handle, op_code, 1)) return fail(field, LPD_USE_CODE);
    if (!lp_transit_check(h.transit_code[0], h.del_state, -1, kind == 8)) return fail(field, LPD_TRANSIT_CODE);

    // Kind 8 needs neither licence nor layout. The licence is asked for with kinds 4 and 5, the
    // layout with every kind but 8.
    if (kind != 8) {
        if (strict && blank(field_text(order.vehicle_reference))) {
            fpopmsg("blank_vehicle_ref");
            return fail(field, LPD_LICENCE);
        }
        if (blank(field_text(h.doc_layout))) {
            fpopmsg("blank_doc_layout");
            return fail(field, LPD_DOC_LAYOUT);
        }
    }
    if (strict) {
        const bool none = lenient && blank(field_text(order.shipper1));
        // The look-up gets no message name because the pop-up below also shows the carrier code
        // that was not found.
        if (!none && !lp_code_exists(-1, FILE_PLSUPP, 1, order.shipper1, 8, nullptr)) {
            fpopmsg("invalid_freight_co", key_text(order.shipper1));
            return fail(field, LPD_FREIGHT_COMP);
        }
        if (!narr_code_check(TRANSPORT_NARRATIVE, h.mode_of_tran, 1, lenient)) return fail(field, LPD_MODE_OF_TRAN);
    }
    if (field) *field = 0;
    return -1;
}
