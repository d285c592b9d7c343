/*
 * Decides whether a ledger document has a vote entry that agrees with its amount, and offers the
 * erasing of that entry and the vote-entry pop-up as separate calls. A check works on one shared
 * record in a fixed order: vl_vote_check_document fills it, vl_vote_entry_open tests the set-up
 * and opens the table, and vl_vote_narrative compares the row and closes the table. vl_vote_check
 * makes the whole run in one call. A refusal is kept in the record and also sets fnkey to 0.
 */
#include "common/ledgers/vote_ledger/vote_check.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vote_ledger/vote_batch.h"
#include "common/ledgers/vote_ledger/vote_entry.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"

namespace {

struct check_state {
    std::string company, type, key;
    double amount = 0;
    int batch = -1;
    bool refused = false;
};

check_state check;

// Whether the vote ledger is installed: VL_INSTAL present and not "NO".
bool installed() {
    char value[32] = "";
    return t_rdsys(-1, "VL_INSTAL", value, 0, 1) >= 0 && std::strcmp(value, "NO") != 0;
}

// The text naming the document's account or payee by its ledger type.
std::string document_text(const std::string& type, const std::string& key) {
    // The size is tested first because substr throws when the start lies beyond the end. From
    // position 6, the key 000123C0000045 gives C0000045.
    auto part = [&key](size_t from) { return from < key.size() ? key.substr(from, 8) : std::string(); };
    if (type == "SR" || type == "SP") return fmsg("vote_customer_no", part(6));
    if (type == "PP") return fmsg("vote_supplier_no", part(6));
    if (type == "CR") return fmsg("vote_payer_no", part(14));
    if (type == "CP") return fmsg("vote_payee_no", part(14));
    return "";
}

// Reads the document's row with lock into row; its status.
int read_row(int batch, const std::string& type, const std::string& key, vlbatch_row* row) {
    char k[VL_KEY_LENGTH + 8];
    std::snprintf(k, sizeof k, "%s", vb_key(type.c_str(), key.c_str()).c_str());
    row_lock_policy policy;
    policy.popup = "vote_row_locked";
    policy.popup_text = k;
    policy.give_up = [&k] { printlog(fmsg("vote_row_locked", rtrim(k))); };
    return wait_for_row_lock(batch, DBI_EQUAL, k, 1, row, sizeof *row, policy);
}

}  // namespace

void vl_vote_check_document(const char* company, const char* ledger_type, const char* key, double amount) {
    // The whole record is replaced, the table handle included, so a table opened by an earlier
    // check has to be closed by vl_vote_narrative before this call.
    check = check_state{};
    check.company = std::string(company ? company : "").substr(0, 2);
    check.type = std::string(ledger_type ? ledger_type : "").substr(0, 3);
    check.key = std::string(key ? key : "").substr(0, 41);
    check.amount = amount;
}

bool vl_vote_refused() { return check.refused; }

// A result of 0 covers both a vote ledger that is not installed and a refusal; vl_vote_refused
// tells the two apart.
int vl_vote_entry_open() {
    check.refused = false;
    if (!installed()) {
        vl_delete_document(check.type.c_str(), check.key.c_str(), check.company.c_str());
        return 0;
    }
    const std::string bank = "VLBANK" + check.company;
    char value[32] = "";
    if (t_rdsys(-1, bank.c_str(), value, 0, 1) < 0) {
        // A vote ledger without the company's bank is a set-up fault, not
        // a document without vote entry: the entry is kept.
        fpopmsg("system_key_missing", bank);
        fnkey = 0;
        check.refused = true;
        return 0;
    }
    check.batch = vb_open();
    if (check.batch < 0) {
        fpopmsg("no_vote_file");
        fnkey = 0;
        check.refused = true;
        return 0;
    }
    setapp("vl", "vote_entry", 5);
    return -1;
}

int vl_vote_narrative() {
    vlbatch_row row{};
    const int status = read_row(check.batch, check.type, check.key, &row);
    // A failed read, a lock wait given up included, is refused like a missing row, and the total
    // is not looked at then.
    if (status < 0 || !amounts_equal(row.control_total, check.amount)) {
        fpopmsg("no_vote_entry", document_text(check.type, check.key));
        fnkey = 0;
        check.refused = true;
    }
    // The batch table stays open from vl_vote_check to here, across the
    // clerk's entry.
    const int closed = dbi_close(check.batch, 0);
    check.batch = -1;
    return closed;
}

bool vl_delete_document(const char* ledger_type, const char* key, const char* company) {
    (void)company;
    app_context_scope app("vl", "vote_entry", 5);
    if (!installed()) return true;
    const dbi_handle batch(vb_open());
    if (batch.get() < 0) return true;
    vlbatch_row row{};
    if (read_row(batch.get(), ledger_type ? ledger_type : "", key ? key : "", &row) < 0) return true;
    // AErase is given no key: it works on the row that read_row has just read under lock.
    const int erased = AErase(batch.get());
    // The lock goes before the message below, so it is not held while a pop-up waits for the
    // clerk.
    dbi_unlock(batch.get(), 0);
    if (erased >= 0) return true;
    // Left behind, the entry would still count against its vote.
    fpopmsg("vote_erase_failed", std::string(rtrim(key ? key : "")), erased);
    return false;
}

int vl_vote_entry(const char* ledger_type, const char* key, const char* code, const char* company, double amount) {
    saveapp();
    std::string bank(rtrim(company ? company : ""));
    vl_entry_begin(ledger_type, key, code, bank.c_str(), amount);
    if (!vl_entry_setup()) {
        restapp();
        // 9 is also the key of an accepted entry. Nothing needs closing here, because a failed
        // vl_entry_setup leaves no table open.
        return 9;
    }
    if (vl_batch_read() == 0) vl_entry_lines();
    vl_entry_close();
    restapp();
    return fnkey;
}

// The result is 4 where the vote ledger is not installed and 0 when the opening refused the
// document. Otherwise it is fnkey after vl_vote_narrative, which sets it to 0 on a refusal and
// does not assign it on success.
int vl_vote_check(const char* type, const char* bank, const char* key, double amount) {
    saveapp();
    vl_vote_check_document(bank, type, key, amount);
    if (vl_vote_entry_open() != 0) {
        vl_vote_narrative();
        restapp();
        return fnkey;
    }
    restapp();
    return vl_vote_refused() ? 0 : 4;
}
