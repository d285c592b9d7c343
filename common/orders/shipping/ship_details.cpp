/*
 * Binds a delivery's shipping fields to the caller's form, fills and shows them, browses their
 * codes and checks them, with one ship_details block as the state shared by every step.
 * ship_fields has to run first, because it stores the field numbers by which ship_field_desc
 * recognises a field and ship_validate reports a failure. Narrative codes go through the narrative
 * services and shippers through pl_supplier_addr and ship_addr_browse. Checks stop at the first
 * failure, and questions to the clerk come after the checks that need no answer.
 */
#include "common/orders/shipping/ship_details.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_state.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"

namespace {

// Narrative types of the shipping codes.
constexpr const char* TYPE_CLIENTLANG = "001";
constexpr const char* TYPE_DELMETH = "002";
constexpr const char* TYPE_DELREASON = "004";
constexpr const char* TYPE_PAYER_REF = "017";
constexpr const char* TYPE_PAYER_RESPONSE = "018";

// Keeps the keys a read or prompt accepts and gives them back on every way
// out, so that a question asked in the middle of the caller's screen
// leaves its key table as it was.
class key_state_scope {
public:
    key_state_scope() : restricted_(scr().restricted), allowed_(scr().allowed), mode_(scr().mode) {}
    ~key_state_scope() {
        scr().restricted = restricted_;
        scr().allowed = allowed_;
        scr().mode = mode_;
    }
    // Not copyable, since a second object would write the saved keys back a second time, perhaps
    // over newer ones.
    key_state_scope(const key_state_scope&) = delete;
    key_state_scope& operator=(const key_state_scope&) = delete;

private:
    bool restricted_;
    decltype(screen_state::allowed) allowed_;
    decltype(screen_state::mode) mode_;
};

// Shows lines as a pop-up answered with F1 or F9; the key.
int ask_f1_f9(const std::string& lines) {
    // Must stand before allowkey, or it would save the F1 and F9 set here instead of the caller's
    // keys.
    const key_state_scope keys;
    allowkey({1, 9, 0});
    return poplist({lines});
}

bool blank(const char* text, size_t width) { return trim(field_text(text, width)).empty(); }

// A code field of the block with its narrative type and description field.
struct code_field {
    const char* type;
    // Points into the block, so a browse writes its choice straight there. Null marks a field that
    // is not in use, and the loops skip it.
    char* code;
    const char* desc_field;
    int number;
};

// The narrative-code fields in use, in the order of the checks.
std::array<code_field, 4> code_fields(ship_details* b) {
    // Client language is left out because ship_validate checks it later, after the shippers;
    // ship_field_desc adds it as a fifth entry.
    return {{{TYPE_DELMETH, b->use_delmeth ? b->delmeth : nullptr, "delmeth_desc", b->fld_delmeth},
             {TYPE_PAYER_REF, b->payer_ref, "payer_ref_desc", b->fld_payer_ref},
             {TYPE_PAYER_RESPONSE, b->payer_response, "payer_response_desc", b->fld_payer_response},
             {TYPE_DELREASON, b->delreason, "delreason_desc", b->fld_delreason}}};
}

void show_desc(const ship_details* b, const char* field, const char* type, const char* code) {
    putfield(b->form, field, narr_code_desc(type, code));
}

// Shows shipper n (1-3): its name and address lines when it is found,
// blanks otherwise.
void show_shipper(const ship_details* b, int n) {
    ship_address lines = {};
    if (!blank(b->shipper[n - 1], 11)) pl_supplier_addr(b->shipper[n - 1], &lines);
    char name[32], address[32];
    std::snprintf(name, sizeof name, "shipper%d_name", n);
    std::snprintf(address, sizeof address, "shipper%d_address", n);
    putfield(b->form, name, lines[0]);
    for (int i = 1; i < SHIP_ADDR_LINES; ++i) putarray(b->form, address, i, lines[i]);
}

// Returns false so that a check can record its field and give up in one statement.
bool fail(ship_details* b, int field) {
    b->failed_field = field;
    return false;
}

// 'P' passes only when the block was loaded with it, so a clerk can keep it but not enter it anew.
// 'H' depends on accept_h, which also selects the message. An empty note is reported as a blank.
bool shipnote_ok(ship_details* b) {
    const char note = b->shipnote[0];
    if (note == 'Y' || note == 'N') return true;
    if (note == 'P' && b->loaded_shipnote[0] == 'P') return true;
    if (note == 'H' && b->accept_h) return true;
    fpopmsg(b->accept_h ? "shipnote_invalid_h" : "shipnote_invalid", std::string(1, note ? note : ' '));
    return false;
}

// Matters only for an empty postcode that is in use under DA0820. POSTCODWRN then decides: WARN
// lets F9 pass it, MANDATORY refuses it, and another value accepts it.
bool postcode_ok(ship_details* b) {
    if (b->use_postcode == 0 || !using_da0820() || !blank(b->postcode, sizeof b->postcode)) return true;
    const std::string rule(rtrim(syskey_get("POSTCODWRN", "00")));
    if (rule == "WARN") return ask_f1_f9(fmsg("warning_postcode_empty") + "\n" + fmsg("f9_override")) == 9;
    if (rule == "MANDATORY") {
        fpopmsg("error_postcode_empty");
        return false;
    }
    return true;
}

}  // namespace

// Numbers run on without gaps over the fields in use. With last_field 20, address lines and
// delivery method in use, the address takes 21 to 26, delmeth 27 and shipper1 32.
int ship_fields(ship_details* b, int last_field) {
    if (b->form[0]) useform(b->form);
    int n = last_field;
    // Counts up before registering, so the result is the number just given. Row 0 stands for a
    // single field, 1 to 6 for the rows of the address array.
    auto bind = [&n](const char* name, int row, const field_ref& value, const char* format) {
        usefield(++n, name, row, value, format);
        return n;
    };
    if (b->use_address)
        for (int i = 0; i < 6; ++i) bind("address_line", i + 1, field_ref(b->address[i], sizeof b->address[i]), "S32");
    // A field not in use gets number 0, which ship_field_desc never matches because it looks only
    // at numbers above 0.
    b->fld_delmeth = b->use_delmeth ? bind("delmeth", 0, b->delmeth, narr_code_fmt(TYPE_DELMETH)) : 0;
    b->fld_payer_ref = bind("payer_reference", 0, b->payer_ref, narr_code_fmt(TYPE_PAYER_REF));
    b->fld_payer_response = bind("payer_response", 0, b->payer_response, narr_code_fmt(TYPE_PAYER_RESPONSE));
    // The format is chosen from the note as it stands now, so the note must be filled before this
    // call; a later change does not alter the format.
    b->fld_shipnote = bind("shipnote", 0, b->shipnote, b->shipnote[0] == 'P' ? "-U1" : "U1");
    b->fld_delreason = bind("delreason", 0, b->delreason, narr_code_fmt(TYPE_DELREASON));
    // Only the first shipper's number is kept. The browse and the check count on from it, so the
    // three must stay bound one after another.
    b->fld_shipper1 = bind("shipper1", 0, field_ref(b->shipper[0], sizeof b->shipper[0]), "S10");
    bind("shipper2", 0, field_ref(b->shipper[1], sizeof b->shipper[1]), "S10");
    bind("shipper3", 0, field_ref(b->shipper[2], sizeof b->shipper[2]), "S10");
    bind("shiptext", 0, b->shiptext, "S60");
    bind("appear", 0, b->appear, "S60");
    b->fld_shipdept = bind("shipdept", 0, b->shipdept, "U2");
    b->fld_date_despatched = 0;
    if (b->use_date_vehicle) {
        b->fld_date_despatched = bind("date_despatched", 0, b->date_despatched, "D8");
        bind("vehicle_reference", 0, b->vehicle_ref, "S10");
    }
    b->fld_clientlang = b->use_clientlang ? bind("clientlang", 0, b->clientlang, narr_code_fmt(TYPE_CLIENTLANG)) : 0;
    b->fld_postcode = using_da0820() && b->use_postcode ? bind("postcode", 0, b->postcode, "S32") : 0;
    return n;
}

void ship_defaults(ship_details* b) {
    if (b->form[0]) useform(b->form);
    getinitval("shiptext", b->shiptext);
    getinitval("appear", b->appear);
    getinitval("shipdept", b->shipdept);
    // A note already in the block is kept, while the three values above are asked for whatever the
    // block holds.
    if (blank(b->shipnote, sizeof b->shipnote)) getinitval("shipnote", b->shipnote);
    // The user name is cut to 10 characters to fit the field.
    if (using_da0724()) std::snprintf(b->payer_response, sizeof b->payer_response, "%.10s", ch_getuser().c_str());
}

void ship_show_fields(const ship_details* b) {
    const char* f = b->form;
    if (b->use_address)
        for (int i = 0; i < 6; ++i) putarray(f, "address_line", i + 1, field_text(b->address[i]));
    if (b->use_delmeth) putfield(f, "delmeth", field_text(b->delmeth));
    putfield(f, "payer_reference", field_text(b->payer_ref), "payer_response", field_text(b->payer_response));
    putfield(f, "shipnote", field_text(b->shipnote), "delreason", field_text(b->delreason));
    putfield(f, "shipper1", field_text(b->shipper[0]), "shipper2", field_text(b->shipper[1]), "shipper3",
             field_text(b->shipper[2]));
    putfield(f, "shiptext", field_text(b->shiptext), "appear", field_text(b->appear), "shipdept",
             field_text(b->shipdept));
    if (b->use_date_vehicle)
        putfield(f, "date_despatched", field_text(b->date_despatched), "vehicle_reference",
                 field_text(b->vehicle_ref));
    if (b->use_clientlang) putfield(f, "clientlang", field_text(b->clientlang));
    // Tests the number from ship_fields and not use_postcode, so DA0820 counts here too.
    if (b->fld_postcode) putfield(f, "postcode", field_text(b->postcode));
    ship_show_descs(b);
}

// Keeps errcode, so drawing the descriptions does not hide a status the caller still needs.
void ship_show_descs(const ship_details* b) {
    const int saved = errcode;
    if (b->use_delmeth) show_desc(b, "delmeth_desc", TYPE_DELMETH, b->delmeth);
    show_desc(b, "payer_ref_desc", TYPE_PAYER_REF, b->payer_ref);
    show_desc(b, "payer_response_desc", TYPE_PAYER_RESPONSE, b->payer_response);
    show_desc(b, "delreason_desc", TYPE_DELREASON, b->delreason);
    if (b->use_clientlang) show_desc(b, "clientlang_desc", TYPE_CLIENTLANG, b->clientlang);
    for (int n = 1; n <= 3; ++n) show_shipper(b, n);
    errcode = saved;
}

int ship_field_desc(ship_details* b, int field, int flag) {
    if (field > 0) {
        std::array<code_field, 5> codes;
        const auto four = code_fields(b);
        std::copy(four.begin(), four.end(), codes.begin());
        codes[4] = {TYPE_CLIENTLANG, b->use_clientlang ? b->clientlang : nullptr, "clientlang_desc", b->fld_clientlang};
        for (const code_field& c : codes) {
            if (!c.code || c.number != field) continue;
            char description[61] = {};
            // The description changes only when a code was chosen, but the result is -1 either
            // way, because the field belongs to this block.
            if (narr_code_browse(c.type, c.code, description)) putfield(b->form, c.desc_field, description);
            return -1;
        }
        // The test for a number above 0 matters before ship_fields has run: with 0, fields 1 and 2
        // would be taken for shippers. With shipper1 at 32, field 33 gives n = 2.
        if (b->fld_shipper1 > 0 && field >= b->fld_shipper1 && field <= b->fld_shipper1 + 2) {
            const int n = field - b->fld_shipper1 + 1;
            ship_address lines = {};
            if (ship_addr_browse(b->shipper[n - 1], &lines)) show_shipper(b, n);
            return -1;
        }
    }
    if (flag) fpopmsg("no_browse");
    return 0;
}

bool ship_shippers_check(ship_details* b) {
    for (int i = 0; i < 3; ++i) {
        if (blank(b->shipper[i], sizeof b->shipper[i])) continue;
        // Passes no lines, since only the result counts: 0 means neither a supplier nor a usable
        // general address.
        if (pl_supplier_addr(b->shipper[i], nullptr) == 0) {
            fpopmsg("shipper_missing", std::string(trim(field_text(b->shipper[i]))));
            return fail(b, b->fld_shipper1 + i);
        }
    }
    return true;
}

bool ship_dept_change_ok(ship_details* b) {
    // Looks at the note as loaded, so changing it from 'P' to 'Y' in the same screen does not
    // avoid the question.
    if (b->loaded_shipnote[0] != 'P') return true;
    // Trailing blanks are ignored, so "A" and "A " count as the same department.
    if (rtrim(field_text(b->shipdept)) == rtrim(field_text(b->loaded_shipdept))) return true;
    return ask_f1_f9(fmsg("shipdept_changed")) == 9;
}

bool ship_validate(ship_details* b) {
    b->failed_field = 0;
    if (!shipnote_ok(b)) return fail(b, b->fld_shipnote);
    for (const code_field& c : code_fields(b)) {
        if (c.code && !narr_code_check(c.type, c.code, 1, 1)) return fail(b, c.number);
    }
    // This check has already set failed_field to the shipper concerned, so it must not be set
    // again here.
    if (!ship_shippers_check(b)) return false;
    if (b->use_clientlang && !narr_code_check(TYPE_CLIENTLANG, b->clientlang, 1, 1)) return fail(b, b->fld_clientlang);
    // Asked on every call in which the department still differs, since the clerk's F9 is not
    // remembered.
    if (!ship_dept_change_ok(b)) return fail(b, b->fld_shipdept);
    if (!postcode_ok(b)) return fail(b, b->fld_postcode);
    return true;
}
