/*
 * Finds the contra accounts of a ledger for up to three codes and picks single accounts out of the
 * row found. The contra method of the ledger decides which codes enter the key; when that row is
 * missing, the row with blank codes serves as the default. Two project switches bring in the
 * extension row, and one of them also makes four of its accounts compulsory. Success is answered
 * as -1 and failure as 0, so results can be tested as true or false but not as greater than zero.
 */
#include "common/ledgers/ledger_services/contra_accounts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/posting_file/posting_file_set.h"
#include "extensions/ledgers.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/ledger_services.h"

namespace {

constexpr int kContraFile = 299;
constexpr int kContraExtension = 300;

bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

// The contra method of the ledger letter.
int contra_method(char ledger) {
    const char* key = ledger == 'I' ? "IECONTMETH" : ledger == 'P' ? "PLCONTMETH" : "SLCONTMETH";
    const int method = syskey_int(key, "00");
    // The method is an index into the seven rows of kUsed, so a value outside 0 to 6 falls back to
    // 0, which uses none of the codes.
    return method < 0 || method > 6 ? 0 : method;
}

// Which of the three codes take part in the key under each method.
constexpr bool kUsed[7][3] = {
    {false, false, false}, {true, true, true},  {true, true, false}, {true, false, false},
    {true, false, true},   {false, true, true}, {false, false, true},
};

// Reads the row of key; the status of the read.
int read_key(int handle, const std::string& key, cecont_row* row, cecont_x* ext, bool extended) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    if (extended) FXMarkColumns(kContraFile, kContraExtension);
    // Without the extension its buffer is passed as null with length 0, so the caller's zeroed
    // extension row stays zero.
    FileReadx(kContraFile, 1, handle, 'D', 1, k, 0, row, extended ? ext : nullptr, 0, sizeof *row,
              extended ? static_cast<int>(sizeof *ext) : 0);
    // The status is global and is picked up straight after the read, before another call can
    // replace it.
    return errcode;
}

}  // namespace

int contra_read(const char* ledger, const char* code1, const char* code2, const char* code3, cecont_row* row,
                cecont_x* ext, int handle, const char* check) {
    const bool ext_counts = ext && using_da0331_vl();
    std::memset(row, 0, sizeof *row);
    cecont_x x{};
    const char letter = ledger ? ledger[0] : ' ';
    const int method = contra_method(letter);
    const char* codes[3] = {code1, code2, code3};
    // Codes the method leaves out become blank but keep their three places in the key. Method 4
    // for ledger S with ABC, DEF and GHI gives "SABC   GHI".
    for (int i = 0; i < 3; ++i)
        if (!kUsed[method][i] || !codes[i]) codes[i] = "";
    char key[16];
    std::snprintf(key, sizeof key, "%1.1s%3.3s%3.3s%3.3s", ledger ? ledger : "", codes[0], codes[1], codes[2]);
    const bool extended = ext_counts || using_da0417();
    int status = read_key(handle, key, row, &x, extended);
    // Only a missing row leads to the default row; another read error goes straight to the failure
    // answer. A row that exists but fails the account tests below is not replaced by the default
    // either.
    if (status == MISSING) {
        std::snprintf(key, sizeof key, "%1.1s%3.3s%3.3s%3.3s", ledger ? ledger : "", "", "", "");
        status = read_key(handle, key, row, &x, extended);
    }
    int found = status >= 0 ? -1 : 0;
    // The four extension accounts are demanded only when the caller passed ext and project DA0331
    // is on. Under DA0417 alone the extension is read but its blanks are accepted.
    if (found && ext_counts &&
        (blank(x.unrealised_gains) || blank(x.unrealised_losses) || blank(x.ex_diff_gains_bs) ||
         blank(x.ex_diff_losses_bs)))
        found = 0;
    if (found && !ext_counts && check && check[0] == 'C' && blank(row->exchange_difference)) found = 0;
    // A row may have been read and then rejected for a blank account, so both buffers are cleared
    // and no caller can use half-complete accounts.
    if (!found) {
        std::memset(row, 0, sizeof *row);
        if (ext) std::memset(ext, 0, sizeof *ext);
        return 0;
    }
    if (ext) *ext = x;
    return -1;
}

int contra_read_plain(const char* ledger, const char* code1, const char* code2, const char* code3, cecont_row* row,
                      int handle) {
    return contra_read(ledger, code1, code2, code3, row, nullptr, handle, "");
}

int contra_row(const char* ledger, const char* code1, const char* code2, const char* code3, cecont_row* row,
               cecont_x* ext) {
    return contra_read(ledger, code1, code2, code3, row, ext, FileOpen(kContraFile, 1), "");
}

int contra_code_get(const char* ledger, const char* code1, const char* code2, const char* code3, const char* name,
                    char* account) {
    cecont_row row{};
    cecont_x ext{};
    // Once a row is found the answer is -1 even if the name is not known. The account buffer is
    // then left as it was, so callers should set it beforehand.
    if (!contra_row(ledger, code1, code2, code3, &row, &ext)) return 0;
    const std::string n = name ? name : "";
    const char* from = nullptr;
    if (n == "CA") from = row.control_account;
    else if (n == "ASD") from = row.allowed_discount;
    else if (n == "USD") from = row.other_discount;
    else if (n == "ED") from = row.exchange_difference;
    else if (n == "IC") from = row.intercompany;
    else if (n == "JA") from = row.journal_account;
    else if (using_da0417() && n == "UC") from = ext.unacc_comm_pap;
    else if (using_da0417() && n == "AC") from = ext.acc_comm_pap;
    else if (using_da0417() && n == "DC") from = ext.spare_acc3;
    if (from) field_set(account, 17, field_text(from, 17));
    return -1;
}

const char* contra_exchange_account(const char* ledger, const cecont_row* row, const cecont_x* ext, double amount) {
    // The result lies in one static buffer that the next call overwrites; copy it before asking
    // for a second account.
    static char account[17];
    const char* from = row->exchange_difference;
    if (using_da0331_vl() && ext) {
        const bool purchase = ledger && std::strncmp(ledger, "pl", 2) == 0;
        const bool negative = amount < 0;
        // The sign works the opposite way for the two sides: for "pl" an amount of -5 takes the
        // losses account and 5 the gains account, for other ledgers 5 takes losses and -5 gains.
        // Zero counts as positive.
        from = purchase == negative ? ext->ex_diff_losses_bs : ext->ex_diff_gains_bs;
    }
    field_set(account, field_text(from, 17));
    return account;
}

int contra_codes_check(const cecont_row* row, const cecont_x* ext, const char* multi_company, const char* company) {
    // Anything but exactly "YES" means there is nothing to check, and the codes pass.
    if (!multi_company || std::strcmp(multi_company, "YES") != 0) return -1;
    std::vector<const char*> accounts = {row->control_account, row->other_discount, row->allowed_discount};
    // The exchange accounts checked are those contra_exchange_account would choose from: the row's
    // own without the project, the pair in the extension with it.
    if (!using_da0331_vl()) accounts.push_back(row->exchange_difference);
    else if (ext) {
        accounts.push_back(ext->ex_diff_gains_bs);
        accounts.push_back(ext->ex_diff_losses_bs);
    }
    int all = -1;
    // One bad account turns the answer to 0, but the loop goes on so that each account gets its
    // own check.
    for (const char* a : accounts) {
        char code[18] = {};
        field_set(code, field_text(a, 17));
        if (mc_code_check_log(-1, "YES", code, company ? company : "", "YES") != -1) all = 0;
    }
    return all;
}
