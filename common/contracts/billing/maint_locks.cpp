/*
 * Takes, checks and releases the row locks that guard maintenance of a contract, its coverage
 * group and an installed system, and works out a bill-to account. For the locks,
 * RBContractMaintLock builds the key from the context, lets take and release do the file work, and
 * so keeps held_contract, held_group and held_system up to date. Those strings are program-wide,
 * so two contexts share one set of locks. The outcome reaches the screens through the context's
 * lock_failure and stop, which the next call overwrites.
 */
#include "common/contracts/billing/maint_locks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/contracts/billing/validators.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"

namespace {

constexpr int LOCK_SLOT = 2;
constexpr int FILE_SLCUST = 18;
constexpr int SLCUST_BILL_TO = 262;  // the customer's invoice account
constexpr int RBCONTU_BILL_TO = 24;

// Null counts as empty. The answer is a copy, so it stays valid when a static buffer it came from
// is reused.
std::string code_of(const char* code) { return std::string(rtrim(code ? code : "")); }

// The remembered locked keys, "" when nothing of that kind is held. A lock
// is held by a handle of the company open, so a company opened anew holds
// none of them.
std::string held_contract, held_group, held_system;

void forget_held_keys() {
    held_contract.clear();
    held_group.clear();
    held_system.clear();
}
// The value itself is not read; initialising it is what registers the callback.
[[maybe_unused]] const bool held_keys_forgotten_on_open =
    (db_on_company_open("contract maintenance locks", forget_held_keys), true);

std::string group_key(const rb_maint_context* c) { return RBKey15_10(c->coverage_contract, c->coverage_group); }

bool key_blank(const std::string& key) { return rtrim(key).empty(); }

// Takes one lock: a blank key succeeds at once; in enquiry mode the row is
// only read. The failure code, or 0.
int take(rb_maint_context* context, int file, const std::string& key, std::string& held, const char* warning,
         const rb_lock_setting& setting, char* row, int failure) {
    if (key_blank(key)) return 0;
    if (!held.empty()) {
        poplist({warning, std::string(rtrim(held))});
        // The old row is let go before the new one is taken, so that no
        // lock outlives its remembered key.
        FileUnlock(file, LOCK_SLOT);
        held.clear();
    }
    char work[RECORD_KEY_MAX + 1];
    std::snprintf(work, sizeof work, "%s", key.c_str());
    if (context->enquiry) {
        if (!FileReadKey(file, 1, work, row, nullptr, -1, 0)) {
            // A row that cannot be read counts as a refusal, and errcode says LOCKED whatever the
            // cause.
            errcode = LOCKED;
            return failure;
        }
        // Enquiry reads through slot 1 and not the lock slot, yet the key is remembered, so action
        // 'A' answers alike in both modes.
        held = key;
        return 0;
    }
    if (!FileReadRetry(file, LOCK_SLOT, work, row, nullptr, setting.locked_mode, setting.missing_mode))
        return failure;
    held = key;
    return 0;
}

void release(int file, std::string& held) {
    // With nothing remembered no unlock is issued, so a second release in a row has no effect.
    if (held.empty()) return;
    FileUnlock(file, LOCK_SLOT);
    held.clear();
}

}  // namespace

const char* RBLockKey(const rb_maint_context* context, const char* coverage_contract) {
    static char key[16];
    const char* chosen = !code_of(context->contract).empty() ? context->contract
                         : !code_of(coverage_contract).empty() ? coverage_contract
                                                                : "";
    // The padding lets the key be compared whole with the remembered one: C100 becomes C100 and 11
    // blanks. The next call overwrites the buffer.
    std::snprintf(key, sizeof key, "%-15.15s", chosen);
    return key;
}

int RBContractMaintLock(char action, rb_maint_context* context, int object) {
    context->lock_failure = 0;
    int result = 0;
    const bool all = object == -1;
    switch (action) {
    // Contract and group keys are compared with their padding, the system by its trimmed code. For
    // object -1 the answer stays 0.
    case 'A':
        if (object == RB_CONTRACT)
            result = !held_contract.empty() && held_contract == RBLockKey(context, context->coverage_contract);
        else if (object == RB_COVERAGE_GROUP)
            result = !held_group.empty() && held_group == group_key(context);
        else if (object == RB_SYSTEM)
            result = !held_system.empty() && code_of(held_system.c_str()) == code_of(context->system);
        break;
    case 'D':
        if (!key_blank(held_contract)) fpopmsg("rbhdkey", std::string(rtrim(held_contract)));
        if (!key_blank(held_group)) fpopmsg("rbcgkey", std::string(rtrim(held_group)));
        if (!key_blank(held_system)) fpopmsg("rbiskey", std::string(rtrim(held_system)));
        break;
    case 'I':
        forget_held_keys();
        break;
    case 'L': {
        int failure = 0;
        // A kind named outright is taken even when its wanted flag is 0; the flags filter just the
        // call for -1.
        if (object == RB_CONTRACT || (all && context->contract_lock.wanted))
            failure = take(context, RB_CONTRACT, RBLockKey(context, context->coverage_contract), held_contract,
                           "Warning - previous contract still locked", context->contract_lock,
                           context->contract_row, -1);
        if (!failure && (object == RB_COVERAGE_GROUP || (all && context->group_lock.wanted)))
            failure = take(context, RB_COVERAGE_GROUP, group_key(context), held_group,
                           "Warning - previous coverage group still locked", context->group_lock,
                           context->coverage_group_row, -2);
        if (!failure && (object == RB_SYSTEM || (all && context->system_lock.wanted))) {
            // The first 10 characters, the system part, are the key. If that system is held
            // already, take is not called and system_row keeps its contents.
            const std::string key = std::string(RBKey10_10(context->system, "")).substr(0, 10);
            // The system held already may be asked for again.
            if (held_system.empty() || code_of(held_system.c_str()) != code_of(key.c_str()))
                failure = take(context, RB_SYSTEM, key, held_system, "Warning - previous system still locked",
                               context->system_lock, context->system_row, -3);
        }
        context->lock_failure = failure;
        result = failure == 0;
        break;
    }
    case 'U':
        if (object == RB_CONTRACT || all) release(RB_CONTRACT, held_contract);
        if (object == RB_COVERAGE_GROUP || all) release(RB_COVERAGE_GROUP, held_group);
        if (object == RB_SYSTEM || all) release(RB_SYSTEM, held_system);
        break;
    default:
        poplist({"RBContractMaintLock - invalid action", std::string(1, action)});
        break;
    }
    // The other actions get here with lock_failure at 0 and so wipe an earlier stop; a caller that
    // cares must look at stop before its next call.
    context->stop = context->lock_failure != 0;
    return result;
}

const char* RBEffectiveContractBillTo(const char* contract, const char* customer, const char* bill_to, int kind) {
    static char result[9];
    std::string chosen = code_of(bill_to);
    // A given bill-to returns here and so skips the currency comparison at the end.
    if (!chosen.empty()) {
        std::snprintf(result, sizeof result, "%s", chosen.c_str());
        return result;
    }
    {
        // An authorised user starts from the contract's default. A section tries the user's own
        // row for this customer first and falls back to that default; other kinds go straight on
        // to the customer's row.
        if (kind == RB_AUTH_USER) {
            chosen = code_of(rb_contract_bill_to(contract, 0));
        } else if (kind == RB_SECTION) {
            char key[RECORD_KEY_MAX + 1];
            char row[RB_AUTH_USER_ROW + 80] = {};
            std::snprintf(key, sizeof key, "%s", RBKey15_8(contract, customer));
            if (FileRead(RB_AUTH_USER, 1, 'D', 1, key, 0, row, 0))
                chosen = std::string(rtrim(field_text(row + RBCONTU_BILL_TO, 8)));
            if (chosen.empty()) chosen = code_of(rb_contract_bill_to(contract, 0));
        }
    }
    if (chosen.empty()) {
        char key[RECORD_KEY_MAX + 1];
        std::vector<char> row(static_cast<size_t>(FileRecLen(FILE_SLCUST)) + 1);
        std::snprintf(key, sizeof key, "%s", code_of(customer).c_str());
        if (!code_of(customer).empty() && FileRead(FILE_SLCUST, 1, 'D', 1, key, 0, row.data(), 0))
            chosen = std::string(rtrim(field_text(row.data() + SLCUST_BILL_TO, 8)));
        if (chosen.empty()) chosen = code_of(customer);
    }
    // If customer A bills to B, the result is B while both have the same currency, and A when they
    // differ.
    if (chosen != code_of(customer) &&
        code_of(rb_cust_currency(chosen.c_str(), 0)) != code_of(rb_cust_currency(customer, 0)))
        chosen = code_of(customer);
    std::snprintf(result, sizeof result, "%s", chosen.c_str());
    return result;
}
