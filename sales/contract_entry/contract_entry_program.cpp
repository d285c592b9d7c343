// rbcont: service contracts at the clerk's terminal. The clerk names a
// contract (F2 browses them) and, for one not on file, its customer; the
// contract's screens run under its maintenance lock, released after them.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/contract_entry.h"
#include "common/contracts/billing/customer_details.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/records.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

constexpr const char* kForm = "contract_entry_key";

// Pads the number to the 15 characters of the contract key and reads by it. The row is only a
// scratch buffer; the answer is whether the read found anything.
bool on_file(const char* contract) {
    char key[RECORD_KEY_MAX + 1], row[RB_CONTRACT_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%-15.15s", contract);
    return FileRead(RB_CONTRACT, 1, 'D', 1, key, 0, row, 0) != 0;
}

}  // namespace

// Checks the company and that contract billing is in use, ending with finish(1) if either fails,
// then asks for contracts in a loop until F1.
int rbcont(program_params) {
    setapp("rb", "system", 10);
    if (getco("rb", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    if (!using_rb()) {
        fpopmsg("contract_billing_not_installed");
        finish(1);
    }
    blkscn();
    header(fmsg("contract_entry_title"), "");
    openform(kForm);
    // One byte longer than the field widths, 15 and 8. They live outside the loop so that typed or
    // browsed values survive each continue.
    char contract[16] = {}, customer[9] = {};
    for (;;) {
        useform(kForm);
        fkeys(fnkey_prompt({"f1_abandon", "f2_browse", "f9_accept"}));
        allowkey({1, 2, 9, 0});
        usefield(1, "contract_number", 0, field_ref(contract, sizeof contract), "U15");
        usefield(2, "customer", 0, field_ref(customer, sizeof customer), "U8");
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            // F2 browses for the field the cursor is in. The chosen value lands in the same buffer
            // and shows when the loop asks again.
            if (fieldnum == 2)
                RBCustomerBrowse(customer, 1, 0, 1, "");
            else
                RBContractBrowse(contract, "", 0);
            RBShowCustomer(kForm, "customer", customer);
            continue;
        }
        RBShowCustomer(kForm, "customer", customer);
        if (key != 9) continue;
        const std::string number(rtrim(contract));
        // A blank number is not an error: the screen just asks again.
        if (number.empty()) continue;
        const bool existing = on_file(number.c_str());
        // Only a contract not on file needs a customer.
        if (!existing && trim(customer).empty()) {
            fpopmsg("no_customer");
            continue;
        }
        rb_maint_context c;
        RBClearMaintContext(&c);
        std::snprintf(c.contract, sizeof c.contract, "%s", number.c_str());
        c.show_actuals = 1;
        // The same context is used for lock and unlock, so nothing between the two may leave the
        // loop early.
        RBContractMaintLock('I', &c, -1);
        // For a contract on file a typed customer is ignored and blank is passed.
        RBEnterContract(&c, existing ? "" : customer);
        RBContractMaintLock('U', &c, -1);
        // The contract's own screens have used the terminal, so application, title and form are
        // set up again, and both fields and the customer name are blanked for the next contract.
        setapp("rb", "system", 10);
        blkscn();
        header(fmsg("contract_entry_title"), "");
        openform(kForm);
        contract[0] = customer[0] = '\0';
        putfield(kForm, "customer_name", "");
    }
    closform(kForm);
    finish(0);
    return 0;
}
