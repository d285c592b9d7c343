/*
 * Finds a free number for a system and checks whether equipment coverage still refers to a system
 * or component. Both functions work on the maintenance context: the first writes its system number
 * only once a number has passed the checks, the second only reads it. Refusals are told to the
 * clerk by pop-up, so callers need just the result.
 */
#include "common/orders/contract_billing/installed_systems.h"

#include <cstdio>
#include <string>

#include "common/orders/contract_billing/records.h"
#include "common/orders/contract_billing/row_fields.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/sequence_keys.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

// Offsets of rbcoveq.m.
constexpr int kEquipContract = 0, kEquipSystem = 33, kEquipComponent = 43;
constexpr int kReadSlot = 4;

// Null counts as blank, like text made of spaces.
bool blank(const char* text) { return trim(text ? text : "").empty(); }

// The key is padded or cut to exactly ten characters: "A7" is looked up as "A7" and eight spaces.
bool system_on_file(const char* number) {
    char key[RECORD_KEY_MAX + 1], row[RB_SYSTEM_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number);
    return FileRead(RB_SYSTEM, 1, 'D', 1, key, 0, row, 0) != 0;
}

}  // namespace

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
        // Abandoning leaves the context's system number as it was, and the form is still closed
        // below.
        if (key == 1) break;
        if (key == 6) {
            char next[11] = {};
            // No next number to take: the field is read again.
            if (!seqkey_next_fmt("RBLASTSYS", "RBFORMSYS", next, 10)) continue;
            // The proposed number goes through the same checks below as a typed one, so one
            // already on file is refused too.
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

bool RBCheckEquipmentCovered(const rb_maint_context* c, char mode) {
    const app_context_scope app("rb", "system", 0);
    const std::string system(rtrim(c->system)), component(rtrim(c->component));
    char row[RB_EQUIPMENT_ROW + 1] = {};
    // Key 2 runs by system, then component: the system covered as a whole
    // (blank component) comes first.
    for (int first = 1; RBNextSystemCoverage(kReadSlot, system.c_str(), row, &first);) {
        // The scan can run on into the next system's rows, which must not count.
        if (rb_text(row, kEquipSystem, 10) != system) break;
        const std::string covered = rb_text(row, kEquipComponent, 10);
        const std::string contract = rb_text(row, kEquipContract, 15);
        if (covered.empty()) {
            fpopmsg("system_covered", contract);
            return true;
        }
        // With rows for components C1 and C2, mode 'S' stops at C1, while mode 'C' for C2 passes
        // over C1 and stops at C2.
        if (mode == 'S' || covered == component) {
            fpopmsg("component_covered", contract, covered);
            return true;
        }
    }
    return false;
}
