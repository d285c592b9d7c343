#include "records/services/record_services.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/services/close_all.h"

namespace {

constexpr int kCustomerProducts = 68;  // opcustin.m
constexpr int kCustomerProductRow = 128;
constexpr int kSupplierProducts = 28;  // posinf.m
constexpr int kSupplierProductRow = 153;

// Copies the text at row + offset, at most width characters, and a NUL.
void copy_field(char* out, const char* row, int offset, int width) {
    const std::string_view text = field_text(row + offset, static_cast<size_t>(width));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

}  // namespace

bool user_present() { return _testing || isatty(0); }

int read_locked_waiting(int handle, char* key, void* row, int length, const char* name, bool popup) {
    row_lock_policy policy;
    policy.clerk_waits = true;
    if (popup) {
        policy.popup = "record_locked";
        policy.popup_text = name;
    }
    policy.give_up = [name] { runlog_write(fmsg("record_stayed_locked", name)); };
    return wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, row, length); }, policy);
}

void onclose_register(int flag, void (*handler)()) { onclose_handler_register(flag, handler); }

namespace {
// The INTPHASE answer of the process: -1 until it is worked out.
int intphase_answer = -1;
}  // namespace

bool intphase_check() {
    if (intphase_answer < 0) {
        intphase_answer = 1;
        if (env_set("INTPHASE")) intphase_answer = std::atoi(env_text("INTPHASE").c_str()) == 4 ? 0 : 1;
    }
    return intphase_answer != 0;
}

void intphase_forget_kept() { intphase_answer = -1; }

void nl_txn_hook(int operation) {
    static bool begun = false;
    if (operation == 1 && !begun) {
        txn_begin_hook();
        begun = true;
    } else if (operation == 2 && begun) {
        txn_end_hook();
        begun = false;
    }
}

void nl_txn_flag(int* flag, int value) {
    *flag = value;
    nl_txn_hook(value == -1 ? 1 : 2);
}

const char* date_yymmdd_to_ddmmyy(const char* text) {
    static char out[9];
    char in[7] = {};
    std::snprintf(in, sizeof in, "%-6.6s", text ? text : "");
    std::snprintf(out, sizeof out, "%2.2s/%2.2s/%2.2s", in + 4, in + 2, in);
    return out;
}

const char* date_ddmmyy_to_yymmdd(const char* text) {
    static char out[7];
    char in[9] = {};
    std::snprintf(in, sizeof in, "%-8.8s", text ? text : "");
    std::snprintf(out, sizeof out, "%2.2s%2.2s%2.2s", in + 6, in + 3, in);
    return out;
}

void results_popup(const void* argument, results_fill_fn fill) {
    if (openform("results") < 0) return;
    int value = 0;
    fill(&value, argument);
    newput();
    allowkey({1, 0});
    fkeys(fmsg("f1_continue"));
    getkey();
    closform("results");
    allowkey({0});
}

int op_cust_prod_read(char* row, const char* key) {
    const int handle = FileOpen(kCustomerProducts, 2);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    if (ARead(handle, DBI_EQUAL, k, 1, 0, row, kCustomerProductRow) < 0)
        ARead(handle, DBI_NEXT, nullptr, 1, 0, row, kCustomerProductRow);
    if (errcode >= 0 && std::strncmp(row, k, 28) == 0 &&
        read_locked_waiting(handle, k, row, kCustomerProductRow, k, true) >= 0)
        return 1;
    const int status = errcode;
    dbi_unlock(handle, 0);
    errcode = status;
    return 0;
}

int op_cust_prod_info(const char* product, const char* customer, char* text1, char* text2, char* text3) {
    char key[29];
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product ? product : "", customer ? customer : "");
    char row[kCustomerProductRow];
    if (!op_cust_prod_read(row, key)) {
        text1[0] = text2[0] = text3[0] = '\0';
        return 0;
    }
    copy_field(text1, row, 29, 20);
    copy_field(text2, row, 50, 20);
    copy_field(text3, row, 71, 40);
    return 1;
}

int po_supp_prod_info(const char* code, const char* product, const char* supplier, char* text1, char* text2,
                      char* text3) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%8s%2s%20s", supplier ? supplier : "", code ? code : "",
                  product ? product : "");
    char row[kSupplierProductRow];
    if (ARead(FileOpen(kSupplierProducts, 1), DBI_EQUAL, key, 1, 0, row, kSupplierProductRow) < 0) return 0;
    copy_field(text1, row, 34, 21);
    copy_field(text2, row, 56, 21);
    copy_field(text3, row, 78, kSupplierProductRow - 78 - 1);
    return -1;
}
