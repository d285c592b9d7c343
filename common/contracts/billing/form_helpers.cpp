/*
 * Puts up key prompts and waits for the answer, fills a form with the key fields and descriptions
 * of a billing context, shows the notes marker and checks the size of array fields. The three
 * named prompts share one waiting loop and leave the answer in gotkey, while the warning prompt
 * returns its answer. Descriptions come first from the rows the context already carries, and a
 * charge is read from its file when the context holds another one. NotesInUse returns false, so
 * the two functions that ask it leave the form untouched and just a direct call of RBNotesMarker
 * reaches the screen.
 */
#include "common/contracts/billing/form_helpers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr int KEY_F8 = 8;

// Shows the prompt, then reads keys until gotkey is one of keys; another key is dropped and the
// wait goes on. The copy in allowed exists because allowkey gets a bare pointer, so the list needs
// the closing 0 to mark its end.
void wait_for(std::initializer_list<std::string_view> prompt, std::initializer_list<int> keys) {
    fkeys(fnkey_prompt(prompt));
    std::vector<int> allowed(keys);
    allowed.push_back(0);
    allowkey(allowed.data());
    for (;;) {
        getkey();
        for (int k : keys)
            if (gotkey == k) return;
    }
}

std::string code_of(const char* code, size_t width) { return std::string(rtrim(field_text(code, width))); }

bool has_field(const char* form, const char* field) { return fieldenq(form, field) == 1; }

}  // namespace

void RBConfirmPrompt() { wait_for({"9", "f8_cust_details", "f1_rb_re-enter"}, {KEY_F1, KEY_F8, KEY_F9}); }
void RBReEnterPrompt() { wait_for({"9", "f1_rb_re-enter"}, {KEY_F1, KEY_F9}); }
void RBAbandonPrompt() { wait_for({"9", "f1_abandon"}, {KEY_F1, KEY_F9}); }

// A null message_key is looked up as an empty key, so callers may pass null. F9 gives false, which
// callers take as leave to go on.
bool RBWarningPrompt(const char* message_key) {
    return poplist_keys({fmsg(message_key ? message_key : ""), fmsg("f1_f9_warning")}, {KEY_F1, KEY_F9}) == KEY_F1;
}

void RBShowKeyFields(const char* form, const rb_maint_context* c) {
    useform(form);
    // A date of zero or less counts as not set and shows as an empty field instead of being
    // converted.
    const std::string date = c->price_cat_date > 0 ? datconv(c->price_cat_date) : "";
    putfield(form, "order_number", code_of(c->order_number, 10));
    putfield(form, "contract_number", code_of(c->contract, 15));
    putfield(form, "coverage_contract", code_of(c->coverage_contract, 15));
    putfield(form, "coverage_group", code_of(c->coverage_group, 10));
    putfield(form, "activity_number", code_of(c->activity, 20));
    putfield(form, "charge_number", code_of(c->charge, 10));
    putfield(form, "price_category", code_of(c->price_cat, 10));
    putfield(form, "effective_from", date);
    putfield(form, "system_number", code_of(c->system, 10));
    putfield(form, "component_number", code_of(c->component, 10));
    putfield(form, "customer", code_of(c->user, 8));
    const std::string user = code_of(c->user, 8), contract = code_of(c->contract, 15),
                      cov_contract = code_of(c->coverage_contract, 15), group = code_of(c->coverage_group, 10),
                      system = code_of(c->system, 10), charge = code_of(c->charge, 10);
    // Names and descriptions are optional: each is put when the form has the field and the code is
    // filled. Otherwise the field keeps what it showed before.
    if (has_field(form, "customer_name") && !user.empty())
        putfield(form, "customer_name", rb_cust_name(user.c_str(), 0));
    if (has_field(form, "cg_description") && !group.empty()) {
        // The group row in the context, when it is that of this group.
        const bool own = std::string(field_text(c->coverage_group_row, 25)) ==
                         std::string(RBKey15_10(cov_contract.c_str(), group.c_str()));
        putfield(form, "cg_description",
                 own ? std::string(field_text(c->coverage_group_row + 26, 40))
                     : std::string(rb_covgp_desc(cov_contract.c_str(), group.c_str(), 0)));
    }
    // The same contract row serves both descriptions. Its text goes to the contract's field when a
    // contract is set, and to the coverage contract's field when just that one is set.
    const std::string header_text(field_text(c->contract_row + 47, 40));
    if (!contract.empty() && has_field(form, "contract_description"))
        putfield(form, "contract_description", header_text);
    else if (contract.empty() && !cov_contract.empty() && has_field(form, "cov_cont_description"))
        putfield(form, "cov_cont_description", header_text);
    if (has_field(form, "system_description") && !system.empty())
        putfield(form, "system_description", std::string(field_text(c->system_row + 11, 40)));
    if (has_field(form, "charge_description") && !charge.empty()) {
        // The key is 15 + 10 + 10 = 35 characters, the length compared with the start of the
        // context's charge row. On a match the text at offset 36 is used; otherwise the charge is
        // read into a local row, so the context stays unchanged, and a charge not found leaves the
        // field alone.
        const std::string key = RBKey15_10_10(cov_contract.c_str(), group.c_str(), charge.c_str());
        if (std::string(field_text(c->charge_row, 35)) == key) {
            putfield(form, "charge_description", std::string(field_text(c->charge_row + 36, 40)));
        } else {
            char work[RECORD_KEY_MAX + 1];
            char row[RB_CHARGE_ROW + 1] = {};
            std::snprintf(work, sizeof work, "%s", key.c_str());
            if (FileReadKey(RB_CHARGE, 1, work, row, nullptr, 0, 0))
                putfield(form, "charge_description", std::string(field_text(row + 36, 40)));
        }
    }
    flushscr();
}

bool NotesInUse() { return false; }

void RBNotesMarker(char action, const char* form, int, int, const char*, const char* field, int row,
                   const char* text, int blank_when_none) {
    if (action != 'A' && action != 'C' && action != 'N') return;
    const int kept = gotkey;
    // No record of this system has notes: the marker shows that none exist.
    const bool notes = false;
    const char* shown = notes || !blank_when_none ? (text ? text : "") : "";
    const int attribute = notes ? 1 : blank_when_none ? 16 : 0;
    // Row 0 or less means a single field, which is put without an attribute; the attribute matters
    // for array rows alone.
    if (row > 0)
        PutArrayWithAttribute(form ? form : "", field ? field : "", row, attribute, shown);
    else
        putfield(form ? form : "", field ? field : "", shown);
    gotkey = kept;
}

void RBNotesMarkerAt(char action, const char* form, int file, int slot, const char* record, const char* field,
                     int row, const char* text, int blank_when_none) {
    if (NotesInUse()) RBNotesMarker(action, form, file, slot, record, field, row, text, blank_when_none);
}

int RBShowNotesFlag(char action, const char* form, int file, int slot, const char* record) {
    if (!NotesInUse()) return 0;
    RBNotesMarker(action, form, file, slot, record, "notes_exist", 0, "*", 1);
    return 1;
}

int RBArrayRows(const char* form, const char* field, int limit, int expected) {
    useform(form ? form : "");
    const int rows = arraylim(field ? field : "");
    // A negative count is refused too. With limit 20 and expected -1, 12 rows pass and 25 end the
    // program; with expected 10, 12 rows end it as well.
    if (rows < 0 || rows > limit || (expected != -1 && rows != expected)) {
        fpopmsg("invalid_array_size", std::string(form ? form : ""), std::string(field ? field : ""));
        finish(0);
    }
    return rows;
}
