#include "records/services/record_services.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screen_helpers/screen_forms.h"
#include "common/startup/close_all.h"
#include "common/nominal_codes/code_structure.h"
#include "common/nominal_codes/nl_valid_context.h"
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
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int kLockWaitTries = 60;  // about a minute at a try a second
constexpr int kNominalMaster = 244;  // nlmast.m
constexpr int kNominalMasterRow = 1192;
constexpr int kCustomerProducts = 68;  // opcustin.m
constexpr int kCustomerProductRow = 128;
constexpr int kSupplierProducts = 28;  // posinf.m
constexpr int kSupplierProductRow = 153;

struct shared_context {
    nl_valid_context context{};
    bool set_up = false;
};

shared_context& shared() {
    static shared_context s;
    return s;
}

// Segment lengths of a structure key, parsed on first use.
struct structure_parts {
    const char* key;
    int lengths[NL_SEGMENTS] = {};
    bool parsed = false;
};

int structure_part(structure_parts& parts, int index) {
    if (!parts.parsed) {
        parts.parsed = true;
        errcode = codestr_parse(syskey_get(parts.key, "00"), parts.lengths);
    }
    return index >= 0 && index < NL_SEGMENTS ? parts.lengths[index] : 0;
}

// Copies the text at row + offset, at most width characters, and a NUL.
void copy_field(char* out, const char* row, int offset, int width) {
    const std::string_view text = field_text(row + offset, static_cast<size_t>(width));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
}

}  // namespace

bool user_present() { return _testing || isatty(0); }

int read_locked_waiting(int handle, char* key, void* row, int length, const char* name, bool popup) {
    const bool pause = !env_set("SLEEP");
    for (int tries = 1;; ++tries) {
        ARead(handle, DBI_EQUAL, key, 1, 1, row, length);
        if (errcode != LOCKED) return errcode;
        if (popup && user_present()) {
            fpopmsg("record_locked", name);
            continue;
        }
        if (!user_present() && tries >= kLockWaitTries) {
            runlog_write(fmsg("record_stayed_locked", name));
            return errcode = LOCKED;
        }
        if (pause) sleep(1);
    }
}

void onclose_register(int flag, void (*handler)()) { onclose_handler_register(flag, handler); }

bool intphase_check() {
    static int answer = -1;
    if (answer < 0) {
        answer = 1;
        if (env_set("INTPHASE")) answer = std::atoi(env_text("INTPHASE").c_str()) == 4 ? 0 : 1;
    }
    return answer != 0;
}

nl_valid_context* nl_valid_ctx(int operation) {
    shared_context& s = shared();
    if (operation == 2) {
        if (!s.set_up) return &s.context;
        nl_close_files(&s.context);
        s.set_up = false;
        return nullptr;
    }
    if (operation == 1 || !s.set_up) {
        if (s.set_up) nl_close_files(&s.context);
        int handle = -1;
        AOpen("sysdir.m", nullptr, 0, &handle, 1, 0);
        nl_open_files(handle, &s.context, 1);
        if (handle >= 0) dbi_close(handle, 0);
        s.set_up = true;
    }
    return &s.context;
}

int nl_valid_ctx_flag(int value) {
    nl_valid_context* c = nl_valid_ctx(0);
    const int previous = c->popups;
    c->popups = value;
    return previous;
}

int nl_valid_ctx_get() { return nl_valid_ctx(0)->popups; }

const char* nl_valid_ctx_text() { return nl_valid_ctx(0)->message; }

void nl_valid_ctx_set_text(const char* text) {
    nl_valid_context* c = nl_valid_ctx(0);
    std::snprintf(c->message, sizeof c->message, "%s", text ? text : "");
}

nl_valid_context* nl_valid_ctx_reset() {
    nl_valid_context* c = nl_valid_ctx(0);
    c->no_auto_create = syskey_yes("NLAUTO", "00") ? 0 : -1;
    c->direct_check = 0;
    c->short_codes = -1;
    c->popups = 0;
    return c;
}

int nl_valid_ctx_cc_len() { return nl_valid_ctx(0)->cc_length; }
int nl_valid_ctx_acc_len() { return nl_valid_ctx(0)->ac_length; }

int nl_acstr_part(int index) {
    static structure_parts parts{"NLACSTR"};
    return structure_part(parts, index);
}

int nl_ccstr_part(int index) {
    static structure_parts parts{"NLCCSTR"};
    return structure_part(parts, index);
}

int nl_codestr_part(int index) {
    static structure_parts parts{"NLCODESTR"};
    return structure_part(parts, index);
}

int nl_code_attr(const char* code, char* text) {
    // A company without nominal master rows has nothing to read.
    if (FileOpen(kNominalMaster, 3) < 0) return -1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    char row[kNominalMasterRow];
    if (!FileRead(kNominalMaster, 3, 'D', 1, key, 0, row, 0)) return -1;
    copy_field(text, row, 222, 3);
    return 0;
}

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
