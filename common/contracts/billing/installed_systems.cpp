/*
 * Lets a clerk enter, view, change and delete the record of an installed system, and shows the
 * components under it. RBEnterSystem is the main loop: it takes the maintenance lock, loads or
 * starts the row, then moves between a full form and a short head form with a component tree until
 * the clerk leaves. An accepted full form goes through RBValidateSystem, then is written, then is
 * locked again. The rb_maint_context carries the system and component numbers, the locks and the
 * stop flag between the functions, so several of them set a field there before calling the next.
 * Deleting asks the clerk first, is refused while a contract covers the equipment, and removes the
 * components before the system itself.
 */
#include "common/contracts/billing/installed_systems.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "common/ledgers/period_units/period_units.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/customer_details.h"
#include "common/contracts/billing/explosion_tree.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/installed_components.h"
#include "common/contracts/billing/main_component.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/validators.h"
#include "common/contracts/billing/row_fields.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "records/catalogue/catalogue.h"
#include "records/access/waiting_read.h"
#include "platform/print/print.h"
#include "platform/base/process.h"
#include "platform/base/dates.h"
#include "records/catalogue/sequence_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "records/tables/generic.h"
#include "platform/base/globals.h"

namespace {

// Offsets of rbcoveq.m.
constexpr int kEquipContract = 0, kEquipSystem = 33, kEquipComponent = 43;
// Walks over coverage and component rows use this slot, while rows to be rewritten or erased are
// held in kWriteSlot, so a walk does not move the position a write depends on.
constexpr int kReadSlot = 4;

// Null counts as blank, and so does text made up of spaces alone.
bool blank(const char* text) { return trim(text ? text : "").empty(); }

constexpr const char* kFullForm = "enter_system_full";
constexpr const char* kHeadForm = "enter_system_head";
constexpr const char* kTreeForm = "explode_components";
constexpr int kWriteSlot = 2;
// Left in c->lock_failure, with c->stop set, when a new system's number turned out to be taken and
// the clerk declined to give another.
constexpr int kTakenFailure = -3;
constexpr int FILE_SLCUST = 18;

// Offsets of rbinsys.m.
constexpr int kDescription = 11, kStatus = 52, kStatusReason = 54, kLocation = 65, kDetail = 74, kOrderDate = 206,
              kOrderNumber = 210, kBirth = 221, kRequired = 225, kDespatched = 229, kInstalled = 233,
              kWarrantyStart = 237, kWarrantyEnd = 241, kWarrantyTerm = 245, kWarrantyUnit = 253,
              kDisposal = 257, kDisposalReason = 261, kAnalysis = 272, kOwner = 338, kTerritory = 347,
              kDistrict = 358;

// Field numbers of the full form, in entry order.
enum {
    // RBValidateSystem returns these numbers and RBEnterSystem passes them to newget as the field
    // to go back to, so they must match the numbers used in bind_full. The six analysis codes take
    // 20 to 25, which is why the four detail lines start at 26.
    S_DESCRIPTION = 1, S_STATUS, S_STATUS_REASON, S_LOCATION, S_OWNER, S_ORDER_DATE, S_ORDER_NUMBER, S_BIRTH,
    S_REQUIRED, S_DESPATCHED, S_INSTALLED, S_WARRANTY_START, S_WARRANTY_END, S_WARRANTY_TERM, S_WARRANTY_UNIT,
    S_DISPOSAL, S_DISPOSAL_REASON, S_TERRITORY, S_DISTRICT, S_ANALYSIS1, S_DETAIL1 = S_ANALYSIS1 + 6
};

// Drops the padding on the right only, so leading spaces stay part of the code. Null gives an
// empty string.
std::string code_of(const char* text) { return std::string(rtrim(text ? text : "")); }

// Releases and then takes the locks again. After a save this lets a system that had no row to lock
// when it was first entered be locked now that the row exists.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

// Uses the number still in c->system, so it must run before the context is given another system.
void log_deleted(const rb_maint_context* c) {
    gettime();
    sysopen();
    useprint("system_log");
    printfld("system_deleted", "system_number", code_of(c->system), "date", std::string(sysdate), "time",
             std::string(systime), "who", ch_getuser());
    endprint("system_log");
    sysclose();
}

// An empty customer code gives an empty name without a lookup.
std::string name_of(const std::string& customer) {
    return customer.empty() ? std::string() : std::string(rtrim(rb_cust_name(customer.c_str(), 0)));
}

// The full form's texts of the system row: codes and dates are bound to
// the row itself, the warranty term and unit to their texts.
struct system_texts {
    // RBValidateSystem writes back into these two with fixed limits of 21 and 79 bytes, so the
    // sizes must change together with it.
    char term[21] = {}, unit[79] = {};
    // The dates of the row, bound as whole days.
    static constexpr int kDates[] = {kOrderDate, kBirth, kRequired, kDespatched, kInstalled,
                                     kWarrantyStart, kWarrantyEnd, kDisposal};
    // days[i] belongs to kDates[i], so the length and the loops must follow if a date is added.
    // The form edits these values and not the row, which makes the two copies differ until into()
    // is called.
    long days[8] = {};
    // Call this after anything has changed a date in the row, or the form goes on showing the old
    // day.
    void from(const char* row) {
        for (int i = 0; i < 8; ++i) days[i] = rb_day(row, kDates[i]);
    }
    // Call this before the row is validated or saved, or the dates the clerk typed are left
    // behind.
    void into(char* row) const {
        for (int i = 0; i < 8; ++i) rb_put_day(row, kDates[i], days[i]);
    }
    // Gives the form a pointer into days, so this object must outlive the binding. An offset that
    // is not in kDates gives null.
    long* day(int offset) {
        for (int i = 0; i < 8; ++i)
            if (kDates[i] == offset) return &days[i];
        return nullptr;
    }
};

// Ties each form field to its storage: texts go straight into the row, while dates and the
// warranty term and unit go into t. Both must stay alive while the form is in use. RBEnterSystem
// binds again on each pass, after a browse or a validation may have changed the values.
void bind_full(char* row, system_texts& t, bool enquiry) {
    // In an enquiry each format gets a leading "-": the description is bound as "-S40" instead of
    // "S40".
    const std::string lock = enquiry ? "-" : "";
    auto text = [&](int n, const char* name, int offset, int width, const char* kind) {
        char format[8];
        std::snprintf(format, sizeof format, "%s%s%d", lock.c_str(), kind, width);
        // The reference is one byte longer than the field, for the terminator kept after each text
        // in the row. The description thus takes 41 bytes, from offset 11 up to the status at 52.
        usefield(n, name, 0, field_ref(row + offset, static_cast<size_t>(width) + 1), format);
    };
    auto day = [&](int n, const char* name, int offset) {
        usefield(n, name, 0, t.day(offset), lock + "D8");
    };
    text(S_DESCRIPTION, "description", kDescription, 40, "S");
    text(S_STATUS, "system_status", kStatus, 1, "U");
    text(S_STATUS_REASON, "status_description", kStatusReason, 10, "U");
    text(S_LOCATION, "location", kLocation, 8, "U");
    text(S_OWNER, "owner", kOwner, 8, "U");
    day(S_ORDER_DATE, "order_date", kOrderDate);
    text(S_ORDER_NUMBER, "order_number", kOrderNumber, 10, "S");
    day(S_BIRTH, "birth_date", kBirth);
    day(S_REQUIRED, "date_required", kRequired);
    day(S_DESPATCHED, "date_despatched", kDespatched);
    day(S_INSTALLED, "date_installed", kInstalled);
    day(S_WARRANTY_START, "warranty_start_date", kWarrantyStart);
    day(S_WARRANTY_END, "warranty_end_date", kWarrantyEnd);
    usefield(S_WARRANTY_TERM, "warranty_term", 0, t.term, lock + "S6");
    usefield(S_WARRANTY_UNIT, "warranty_term_mess", 0, t.unit, lock + "S12");
    day(S_DISPOSAL, "disposal_date", kDisposal);
    text(S_DISPOSAL_REASON, "disposal_reason", kDisposalReason, 10, "U");
    text(S_TERRITORY, "territory", kTerritory, 10, "U");
    text(S_DISTRICT, "district", kDistrict, 10, "U");
    for (int i = 0; i < 6; ++i) {
        char name[20];
        std::snprintf(name, sizeof name, "analysis_code%d", i + 1);
        // Each code takes 11 bytes, ten characters and a terminator: the third starts at 272 + 22
        // = 294, and the sixth ends just before the owner at 338.
        text(S_ANALYSIS1 + i, name, kAnalysis + 11 * i, 10, "U");
    }
    // The four lines share one field name and are told apart by the occurrence, counted from 1.
    // Each takes 33 bytes, so the last ends just before the order date at 206.
    for (int i = 0; i < 4; ++i)
        usefield(S_DETAIL1 + i, "detail_location", i + 1,
                 field_ref(row + kDetail + 33 * i, static_cast<size_t>(33)), lock + "S32");
}

void show_names(const char* row) {
    putfield(kFullForm, "customer_name", name_of(rb_text(row, kLocation, 8)));
    putfield(kFullForm, "owner_name", name_of(rb_text(row, kOwner, 8)));
}

// Writes the system row: a number taken meanwhile asks for another. false
// when the clerk gave up (the stop flag then set).
bool save_system(rb_maint_context* c, char* row, bool is_new) {
    // A failed rewrite leaves c->stop alone, so the caller shows the form again with the clerk's
    // entries still in the row.
    if (!is_new) {
        if (FileRewrite(RB_SYSTEM, kWriteSlot, row)) return true;
        fpopmsg("rb_write_failed", "rbinsys.m", errcode);
        return false;
    }
    // Only a duplicate key is worth another try; any other error is reported and ends the attempt.
    // The loop is needed because the replacement number can itself be taken between the check and
    // the write.
    for (;;) {
        if (FileWrite(RB_SYSTEM, kWriteSlot, row, 0)) return true;
        if (errcode != DUPLICATE) {
            fpopmsg("rb_write_failed", "rbinsys.m", errcode);
            return false;
        }
        if (!RBEnterAnotherSystemNumber(c)) {
            c->stop = 1;
            c->lock_failure = kTakenFailure;
            return false;
        }
        // The new number is so far only in the context, and must go into the key at the start of
        // the row before the next write.
        rb_put_text(row, 0, 10, code_of(c->system).c_str());
    }
}

// The screen this one is opened over leaves the screen: its labels would
// stand between the fields of this one.
void hide_caller() {
    const std::string under(_useform);
    if (!under.empty()) hideform(under);
}

// The key is padded with spaces to ten characters, as in the other system reads here: "A1" is
// looked up as "A1" and eight spaces.
bool system_on_file(const char* number) {
    char key[RECORD_KEY_MAX + 1], row[RB_SYSTEM_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number);
    return FileRead(RB_SYSTEM, 1, 'D', 1, key, 0, row, 0) != 0;
}

}  // namespace

// Returns 1 with the new number in c->system, or 0 with c->system untouched when the clerk
// abandons. The number is only checked here, not reserved, so the caller must still be ready for a
// duplicate when it writes.
int RBEnterAnotherSystemNumber(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    constexpr const char* kForm = "another_system";
    openform(kForm);
    char number[11] = {};
    int result = 0;
    for (;;) {
        useform(kForm);
        usefield(1, "system_number", 0, field_ref(number, sizeof number), "S10");
        fkeys(fnkey_prompt({"f1_abandon", "f_next_system", "f9_accept"}));
        allowkey({1, 6, 9, 0});
        const int key = newget(1, 1);
        allowkey({0});
        if (key == 1) break;
        // Key 6 does not wait for key 9: the number taken from the sequence goes straight on to
        // the checks below and is accepted if it is free. If it is in use, the message appears and
        // the clerk can press the key again for the next one.
        if (key == 6) {
            char next[11] = {};
            // No next number to take: the field is read again.
            if (!seqkey_next_fmt("RBLASTSYS", "RBFORMSYS", next, 10)) continue;
            std::snprintf(number, sizeof number, "%s", std::string(rtrim(next)).c_str());
            putfield(kForm, "system_number", number);
        } else if (key != 9) {
            continue;
        }
        if (blank(number)) continue;
        if (system_on_file(number)) {
            fpopmsg("system_used", std::string(rtrim(number)));
            continue;
        }
        std::snprintf(c->system, sizeof c->system, "%s", std::string(rtrim(number)).c_str());
        result = 1;
        break;
    }
    closform(kForm);
    return result;
}

// Returns true, after naming the contract in a message, when the equipment is covered. In mode 'S'
// a single covered component is enough. In other modes only cover of the whole system or of
// c->component counts: if just "PUMP" is covered, deleting "MOTOR" is allowed but deleting the
// system is not.
bool RBCheckEquipmentCovered(const rb_maint_context* c, char mode) {
    const app_context_scope app("rb", "system", 0);
    const std::string system(rtrim(c->system)), component(rtrim(c->component));
    char row[RB_EQUIPMENT_ROW + 1] = {};
    // Key 2 runs by system, then component: the system covered as a whole
    // (blank component) comes first.
    for (int first = 1; RBNextSystemCoverage(kReadSlot, system.c_str(), row, &first);) {
        // The walk can run on into the next system's rows, so a change of system ends the search.
        if (rb_text(row, kEquipSystem, 10) != system) break;
        const std::string covered = rb_text(row, kEquipComponent, 10);
        const std::string contract = rb_text(row, kEquipContract, 15);
        if (covered.empty()) {
            fpopmsg("system_covered", contract);
            return true;
        }
        if (mode == 'S' || covered == component) {
            fpopmsg("component_covered", contract, covered);
            return true;
        }
    }
    return false;
}

// Returns -1 when the row may be saved, otherwise the number of the field to correct. It also
// changes its input: the warranty end, term and unit are worked out and put back into the row and
// the two texts, even when a later check fails. The caller must therefore copy the dates out of
// the row again whatever the result.
int RBValidateSystem(char* row, char* term_text, char* unit_text, const char* status_at_entry) {
    const app_context_scope app("rb", "system", 0);
    const bool da0476 = using_da0476() != 0;
    useform(kFullForm);
    for (int offset : {kLocation, kOwner}) {
        const std::string customer = rb_text(row, offset, 8);
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", customer.c_str());
        // The buffer is sized from the file's own record length, plus one byte, because only the
        // existence of the customer matters here and not the layout of its row.
        std::vector<char> found(static_cast<size_t>(FileRecLen(FILE_SLCUST)) + 1);
        if (!FileReadKey(FILE_SLCUST, 1, key, found.data(), nullptr, -1, 0))
            return offset == kLocation ? S_LOCATION : S_OWNER;
    }
    double qty = 0;
    char unit[4] = {};
    // A term left blank is no term, whatever unit the form proposes.
    if (!trim(term_text).empty() &&
        period_unit_get("warranty_term", "warranty_term_mess", term_text, &qty, unit_text, unit,
                        PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK) != 0)
        return S_WARRANTY_TERM;
    const long start = rb_day(row, kWarrantyStart);
    long end = rb_day(row, kWarrantyEnd);
    int refocus = 0;
    if (!chk_date_range(start, end, "", "warranty_end_date", &refocus, 0)) return S_WARRANTY_END;
    // The end date, term and unit are passed for updating, so they are stored below before the
    // result is tested. The clerk then sees the worked-out values even when sent back to a field.
    const int again = period_end_check("warranty_term", "warranty_end_date", start, &end, &qty, unit);
    rb_put_day(row, kWarrantyEnd, end);
    rb_put_number(row, kWarrantyTerm, qty);
    // All four bytes are cleared first, so that a short unit code does not keep the tail of a
    // longer one stored before.
    std::memset(row + kWarrantyUnit, 0, 4);
    std::memcpy(row + kWarrantyUnit, unit, std::strlen(unit));
    // A zero term is shown as an empty field rather than "0", which the check above then reads as
    // no term on the next pass.
    if (qty != 0)
        std::snprintf(term_text, 21, "%.0f", qty);
    else
        term_text[0] = '\0';
    std::snprintf(unit_text, 79, "%s", period_unit_text(unit));
    if (again != 0) return again;
    const std::string status = rb_text(row, kStatus, 1);
    // Termination is final when this option is on. It is judged by the stored status and not the
    // one on the form, so typing "T" and then changing back to "A" before saving is still allowed.
    const bool was_terminated = da0476 && code_of(status_at_entry) == "T";
    if (was_terminated && status != "T") {
        fpopmsg("cannot_activate");
        rb_put_text(row, kStatus, 1, "T");
        return S_STATUS;
    }
    if (status.size() != 1 || !rb_valid_char(da0476 ? "AST" : "AS", status[0], "system_status", 0)) return S_STATUS;
    // confirm returns -1 for yes. The question is asked only when the status changes to "T", not
    // each time a terminated system is saved.
    if (da0476 && status == "T" && !was_terminated && confirm(fmsg("terminate_system")) != -1) return S_STATUS;
    // The status has passed the check above, so the last case stands for "S". Each status has its
    // own list of reasons, so changing the status can make a reason that was valid before fail.
    const char* reason_type = status == "T" ? "067" : status == "A" ? "036" : "037";
    if (narr_code_check(reason_type, rb_text(row, kStatusReason, 10).c_str(), 1, 1) != -1) return S_STATUS_REASON;
    if (narr_code_check("030", rb_text(row, kDisposalReason, 10).c_str(), 1, 1) != -1) return S_DISPOSAL_REASON;
    if (narr_code_check("027", rb_text(row, kTerritory, 10).c_str(), 1, 1) != -1) return S_TERRITORY;
    if (narr_code_check("034", rb_text(row, kDistrict, 10).c_str(), 1, 1) != -1) return S_DISTRICT;
    return -1;
}

// True means the clerk agreed and no contract covers the equipment. The confirmation works on the
// write slot, so the caller should have the row in question there; component_menu reads it just
// before calling.
bool RBConfirmEquipmentDelete(rb_maint_context* c, char mode) {
    const int file = mode == 'S' ? RB_SYSTEM : RB_COMPONENT;
    if (!AConfirmErase(FileOpen(file, kWriteSlot), 0, 0)) return false;
    return !RBCheckEquipmentCovered(c, mode);
}

// Asks nothing and checks no cover: RBConfirmEquipmentDelete must have returned true first.
void RBDeleteSystem(rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    std::vector<std::string> components;
    char row[RB_COMPONENT_ROW + 1] = {};
    // The codes are gathered before the first delete, so that the walk is over before its rows
    // start to disappear.
    for (int first = 1; RBNextComponent(kReadSlot, c->system, row, &first);) components.push_back(rb_text(row, 10, 10));
    // RBDeleteComponent takes its component from the context, so the caller's own value is set
    // aside and put back after the loop.
    const std::string kept(c->component);
    for (const std::string& component : components) {
        std::snprintf(c->component, sizeof c->component, "%s", component.c_str());
        RBDeleteComponent(c, 0);
    }
    std::snprintf(c->component, sizeof c->component, "%s", kept.c_str());
    char key[RECORD_KEY_MAX + 1], system_row[RB_SYSTEM_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", c->system);
    // The system row is held by the maintenance lock in this slot.
    if (FileRead(RB_SYSTEM, kWriteSlot, 'D', 1, key, 1, system_row, 0)) FileErase(RB_SYSTEM, kWriteSlot);
    RBContractMaintLock('U', c, -1);
    // Cleared between the unlock and the new lock, so that the system just erased is no longer
    // asked for while the context's other locks are taken again.
    c->system_lock.wanted = 0;
    RBContractMaintLock('L', c, -1);
    log_deleted(c);
}

namespace {

// The component menu of the head form: -1 when the clerk went on to the
// full form (F8), 1 when he left.
int component_menu(rb_maint_context* c, explosion_tree* tree) {
    const bool enquiry = c->enquiry != 0;
    // Outside an action c->component is kept empty here. Each action fills it from the cursor line
    // or by entry, and it is cleared again before the redraw.
    c->component[0] = '\0';
    auto redraw = [&] {
        useform(kTreeForm);
        RBExplodeComponents(kTreeForm, c, tree, 'R');
    };
    // A system without components has no tree to show. An enquiry says so and leaves; otherwise
    // the clerk is asked for components at once, and leaves if none was added.
    if (RBCountComponents('N', c->system) == 0) {
        if (enquiry) {
            fpopmsg("no_components");
            return 1;
        }
        do {
            RBEnterComponentKey(c);
            redraw();
        } while (gotkey == 4 && !c->stop);
        // gotkey is read after the redraw, so the redraw must not change it. Key 4 means the clerk
        // wants to add another component.
        if (RBCountComponents('N', c->system) == 0) return 1;
    }
    for (;;) {
        useform(kTreeForm);
        // The labels follow the same conditions as the branches below: delete, for instance, is
        // not offered in an enquiry or when the context names a contract. allowkey still lets
        // those keys through, so the tests in the branches are what stops them.
        fkeys(fnkey_prompt({"f1_abandon", using_da0476() ? "f_assign_main" : "", enquiry ? "" : "f_add",
                            (enquiry || c->contract[0]) ? "" : "5", "f_system", "f9_select",
                            c->show_actuals ? "f_system_actuals" : "", NotesInUse() ? "f_system_notes" : ""}));
        allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 0});
        RBExplodeMenu(tree);
        allowkey({0});
        // Copied at once, because the calls made by the actions can change the global.
        const int key = gotkey;
        const std::string line_component(rtrim(tree->codes[tree->cursor_line][0]));
        if (key == 1 || c->stop) return 1;
        if (key == 8) return -1;
        if (key == 13) {
            if (NotesInUse()) RBShowNotesFlag('A', kFullForm, RB_SYSTEM, kWriteSlot, c->system_row);
            continue;
        }
        if (key == 3 || key == 6 || key == 7) {
            RBExplodeComponents(kTreeForm, c, tree, 'P');
            continue;
        }
        if (key == 11) {
            if (c->show_actuals)
                RBChargeEnquiry(1, 0, nullptr, "", "S", "", "", "", "", "", "", c->system, "");
            continue;
        }
        // Select and delete need a component under the cursor.
        if ((key == 9 || key == 5) && line_component.empty()) {
            bell();
            continue;
        }
        if (key == 2 && using_da0476()) {
            RBAssignMainComponent(c, tree, 1);
        } else if (key == 4 && !enquiry) {
            do {
                RBEnterComponentKey(c);
                redraw();
            } while (gotkey == 4 && !c->stop);
        } else if (key == 5 && !enquiry && !c->contract[0]) {
            std::snprintf(c->component, sizeof c->component, "%s", line_component.c_str());
            char row[RB_COMPONENT_ROW + 1] = {}, k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", RBKey10_10(c->system, c->component));
            if (FileRead(RB_COMPONENT, kWriteSlot, 'D', 1, k, 0, row, 0) && RBConfirmEquipmentDelete(c, 'C')) {
                // Read again because the confirmation and the cover check ran in between, and the
                // write slot should stand on this row for the delete.
                FileRead(RB_COMPONENT, kWriteSlot, 'D', 1, k, 0, row, 0);
                RBDeleteComponent(c, RB_COMPONENT);
            }
        } else if (key == 9) {
            std::snprintf(c->component, sizeof c->component, "%s", line_component.c_str());
            RBEnterComponent("", c);
        } else {
            // Keys that do not apply in the present mode end up here and do nothing, without a
            // redraw.
            continue;
        }
        c->component[0] = '\0';
        redraw();
    }
}

}  // namespace

// With with_full set the clerk works on the full form only, and a save or an abandon leaves the
// function. Otherwise a system with components opens on the head form and tree, and the full form
// is a side step from there.
void RBEnterSystem(rb_maint_context* c, int with_full) {
    const app_context_scope app("rb", "system", 0);
    bool took_lock = false, is_new = false;
    char row[RB_SYSTEM_ROW + 1] = {};
    if (!RBContractMaintLock('A', c, RB_SYSTEM)) {
        c->system_lock = {1, 1, 0};
        if (!RBContractMaintLock('L', c, RB_SYSTEM)) {
            // A lock refused because another user holds it ends the entry. Any other failure is
            // taken to mean that the number is not on file.
            if (errcode == LOCKED) {
                c->system_lock.wanted = 0;
                return;
            }
            // No such system: it is new.
            is_new = true;
            // Cleared so that the failed lock does not stop the loop below on its first pass.
            c->stop = 0;
            c->lock_failure = 0;
            RBInitSystem(c->system, "", row, kFullForm);
            char customer[9] = {};
            // The context's customer is the first choice and the stored one the fallback. It fills
            // both location and owner, which the clerk can then change separately.
            std::snprintf(customer, sizeof customer, "%s", code_of(c->user).c_str());
            if (!customer[0]) CustomerStore(customer, 'F');
            rb_put_text(row, kLocation, 8, customer);
            rb_put_text(row, kOwner, 8, customer);
        } else {
            took_lock = true;
        }
        c->system_lock = {1, 1, -1};
    }
    if (!is_new) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-10.10s", c->system);
        if (!FileRead(RB_SYSTEM, kReadSlot, 'D', 1, key, 0, row, 0)) {
            if (took_lock) RBContractMaintLock('U', c, RB_SYSTEM);
            return;
        }
    }
    const bool enquiry = c->enquiry != 0;
    const std::string status_at_entry = is_new ? "" : rb_text(row, kStatus, 1);
    // Follows the row on file: it is set again after each save, and is what the validator compares
    // a changed status with.
    std::string stored_status = status_at_entry;
    RBICKeyStore(nullptr, 'I', 0, nullptr);
    system_texts t;
    {
        const double qty = rb_number(row, kWarrantyTerm);
        if (qty != 0) std::snprintf(t.term, sizeof t.term, "%.0f", qty);
        std::snprintf(t.unit, sizeof t.unit, "%s", period_unit_text(rb_text(row, kWarrantyUnit, 3).c_str()));
    }
    t.from(row);
    hide_caller();
    openform(kFullForm);
    openform(kHeadForm);
    openform(kTreeForm);
    hideform(kHeadForm);
    hideform(kTreeForm);
    // A new system with no unit gets the one the form proposes. It does no harm without a term,
    // since validation ignores the unit when the term is blank.
    if (is_new && !t.unit[0]) {
        useform(kFullForm);
        getinitval("warranty_term_mess", t.unit, sizeof t.unit);
    }
    explosion_tree tree{};
    // The head form and tree are of use only when there are components to list, so a new or empty
    // system starts on the full form.
    bool full = is_new || with_full || RBCountComponents('N', c->system) == 0;
    int field = S_DESCRIPTION;
    for (;;) {
        if (c->stop) break;
        if (!full) {
            hideform(kFullForm);
            useform(kHeadForm);
            putfield(kHeadForm, "system_number", code_of(c->system), "description", rb_text(row, kDescription, 40),
                     "location", rb_text(row, kLocation, 8), "customer_name", name_of(rb_text(row, kLocation, 8)),
                     "system_status", rb_text(row, kStatus, 1));
            useform(kTreeForm);
            RBExplodeComponents(kTreeForm, c, &tree, 'I');
            const int went = component_menu(c, &tree);
            if (went != -1) break;
            full = true;
            continue;
        }
        hideform(kHeadForm);
        hideform(kTreeForm);
        useform(kFullForm);
        putfield(kFullForm, "system_number", code_of(c->system));
        show_names(row);
        bind_full(row, t, enquiry);
        fkeys(fnkey_prompt({"f_abandon", enquiry ? "" : "2", (enquiry || is_new || c->contract[0]) ? "" : "5",
                            "f_cust_details", enquiry ? "" : "f9_accept", c->show_actuals ? "f_show_actuals" : "",
                            NotesInUse() ? "f14_notes" : ""}));
        RBShowNotesFlag('A', kFullForm, RB_SYSTEM, kWriteSlot, row);
        int key;
        if (enquiry) {
            allowkey({1, 8, 12, 14, 0});
            newput();
            key = getkey();
        } else {
            allowkey({1, 2, 5, 8, 9, 12, 14, 0});
            key = newget(field, 0);
            // Remembers where the cursor was, so that the next pass, after a browse or an error
            // message, returns to the same field.
            field = fieldnum > 0 ? fieldnum : S_DESCRIPTION;
        }
        allowkey({0});
        if (key == 1) {
            // Abandoning goes back to the tree only if the clerk could have come from there; in
            // the other cases it leaves the function.
            if (with_full || is_new || RBCountComponents('N', c->system) == 0) break;
            full = false;
            continue;
        }
        if (key == 8) {
            RBOwnerDetails("confirm_owner", rb_text(row, kOwner, 8).c_str(), rb_text(row, kLocation, 8).c_str(),
                           c->system);
            continue;
        }
        if (key == 12) {
            if (c->show_actuals) RBChargeEnquiry(1, 0, nullptr, "", "S", "", "", "", "", "", "", c->system, "");
            continue;
        }
        if (key == 14) continue;
        if (enquiry) continue;
        if (key == 2) {
            // field was set from the cursor position just above, so it tells which browse fits.
            // The choice goes into the row or t, and appears when the next pass binds the form
            // again.
            if (field == S_LOCATION || field == S_OWNER) {
                char chosen[9];
                std::snprintf(chosen, sizeof chosen, "%s", rb_text(row, field == S_LOCATION ? kLocation : kOwner, 8).c_str());
                if (RBCustomerBrowse(chosen, 1, 0, 1, ""))
                    rb_put_text(row, field == S_LOCATION ? kLocation : kOwner, 8, chosen);
            } else if (field == S_WARRANTY_UNIT) {
                char code[4] = {};
                if (period_unit_choose(code, 1) == -1) std::snprintf(t.unit, sizeof t.unit, "%s", period_unit_text(code));
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (key == 5 && !is_new && !c->contract[0]) {
            if (!RBConfirmEquipmentDelete(c, 'S')) continue;
            RBDeleteSystem(c);
            break;
        }
        if (key != 9) continue;
        // The order matters: validation reads the dates from the row, so they go in first, and it
        // may work out a new warranty end, so they come out again before the form is shown.
        t.into(row);
        const int failed = RBValidateSystem(row, t.term, t.unit, stored_status.c_str());
        t.from(row);
        if (failed != -1) {
            field = failed;
            continue;
        }
        if (!save_system(c, row, is_new)) {
            if (c->stop) break;
            continue;
        }
        is_new = false;
        stored_status = rb_text(row, kStatus, 1);
        // Only the row itself is copied, without the extra terminator byte of the local buffer.
        std::memcpy(c->system_row, row, RB_SYSTEM_ROW);
        relock(c);
        // For a new system the lock at the start failed, so took_lock is still false. Once the row
        // is written and locked this turns it true, and the lock is released on the way out.
        took_lock = took_lock || RBContractMaintLock('A', c, RB_SYSTEM);
        // With the option on, a terminated system is not taken on to the component tree after the
        // save.
        if (using_da0476() && stored_status == "T") break;
        if (with_full) break;
        full = false;
    }
    if (!enquiry && !c->stop && using_da0476() && stored_status != "T" && !is_new &&
        RBCountComponents('N', c->system) == 0)
        fpopmsg("no_components_warn");
    closform(kTreeForm);
    closform(kHeadForm);
    closform(kFullForm);
    if (took_lock) {
        c->system_lock.wanted = 0;
        RBContractMaintLock('U', c, RB_SYSTEM);
    }
}
