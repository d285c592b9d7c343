// The stock transaction cycle of goods in and stock transfers.
#include "stock/transaction_cycle/transaction_cycle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/stock/stock_audit/stock_audit.h"
#include "common/screens/startup/programs.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "stock/document_locks/document_locks.h"
#include "stock/goods_in/goods_in.h"
#include "stock/stock_pages/stock_pages.h"

namespace {

// The last number of a series.
constexpr long LAST_NUMBER = 99999;

// The first page of the next transaction of the type from the position
// (key) that the policy lets the user see; false at the end ("end_file",
// the search starting again from the type's first).
bool next_on_file(st_trans_state& s, const st_trans_cycle_policy& policy, char* key) {
    // The walk goes on from the current position of the audit handle; each round reads one page
    // further, until the type letter changes or the read fails.
    for (;;) {
        goods_in_page page{};
        if (ARead(s.audit, DBI_NEXT, key, 1, 0, &page, sizeof page) < 0 || page.key[0] != policy.type) {
            fpopmsg("end_file");
            char start[RECORD_KEY_MAX + 1] = {};
            start[0] = policy.type;
            const errcode_kept kept;
            // The status does not matter here: the read only places the handle before the type's
            // first page, so the next F9 starts there.
            ARead(s.audit, DBI_EQUAL, start, 1, 0, nullptr, 0);
            return false;
        }
        // A key is the type letter, five digits of number and four of page. "X000120002" has
        // "0002" at offset 6 and is passed over, so each transaction is offered once, by its first
        // page.
        if (std::strncmp(page.key + 6, "0001", 4) != 0) continue;
        if (s.branches && !policy.page_allowed(page)) continue;
        std::snprintf(s.trans_key, sizeof s.trans_key, "%.6s", page.key);
        return true;
    }
}

}  // namespace

// aborterr ends the program, so the code after a successful return can rely on all three handles
// being open.
void st_trans_tables_open(st_trans_state& s) {
    char path[256] = {};
    buildpath(path, "STFILESDD", "stock.m");
    AOpen(path, nullptr, 0, &s.stock, 1, 0);
    if (s.stock < 0) aborterr(fmsg("open_failed", "stock.m", errcode));
    s.audit = st_audit_open(s.st_dir.c_str(), 0);
    if (s.audit < 0) aborterr(fmsg("open_failed", "stkaud.m", errcode));
    s.locks = st_doc_lock_open();
    if (s.locks < 0) aborterr(fmsg("open_failed", "stlock.m", errcode));
}

bool st_trans_lock_take(st_trans_state& s, bool tell_write_failure) {
    // The lock key has the form of the transaction's first page key: "X00012" is held as
    // "X000120001".
    std::snprintf(s.lock_key, sizeof s.lock_key, "%-6.6s0001", s.trans_key);
    const int taken = st_doc_lock_take(s.locks, s.lock_key);
    if (taken != 0) {
        // A negative result is a failed write and a positive one a number held elsewhere; without
        // tell_write_failure both are told as in use.
        if (taken < 0 && tell_write_failure) fpopmsg("lock_not_written", s.lock_key, taken);
        else fpopmsg("record_in_use", s.lock_key);
        return false;
    }
    // Set only once the row is written, so that a release after a failed take does not let go of a
    // number another terminal holds.
    s.locked = true;
    return true;
}

void st_trans_lock_release(st_trans_state& s) {
    if (!s.locked || s.locks < 0) return;
    const errcode_kept kept;
    st_doc_lock_release(s.locks, s.lock_key);
    s.locked = false;
}

bool st_trans_on_file(int audit, const char* trans) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.6s", trans);
    goods_in_page page{};
    const errcode_kept kept;
    // The six-character key only places the handle; the read that follows brings the first page at
    // or after it. For "X00012", "X000120001" means on file, while "X000130001" means there is
    // none. The handle's position in the audit trail moves with it.
    ARead(audit, DBI_EQUAL, key, 1, 0, nullptr, 0);
    return ARead(audit, DBI_NEXT, key, 1, 0, &page, sizeof page) >= 0 && std::strncmp(page.key, trans, 6) == 0;
}

bool st_trans_number_take(int audit, const st_number_series& series, char* trans_key) {
    const char* name = series.key;
    // A store that gives way to another writer reads the key again.
    const int taken = take_giving_way([&] {
        char row[sizeof(sysdir_rec)] = {};
        int missing = 0;
        const char* value = nullptr;
        // A missing key is turned into a status of its own, so that the wait sees one result for
        // both outcomes.
        auto read = [&] {
            value = sysdir_read_locked(name, row, &missing);
            return missing ? MISSING : errcode;
        };
        if (series.wait)
            wait_for_row_lock(read, *series.wait);
        else
            read();
        if (missing) {
            fpopmsg("syskey_not_found", name);
            return 0;
        }
        if (errcode < 0) {
            fpopmsg(series.read_failed_popup, name);
            return 0;
        }
        const int sysdir = FileOpen(0, 2);
        long n = std::atol(value ? value : "");
        // A null or blank value counts as 0, so the series starts at 00001. The highest value
        // accepted is 99998, since a stored 99999 leaves no number to give; that case is told as
        // an invalid key, not as an exhausted series.
        if (n < 0 || n > LAST_NUMBER - 1) {
            dbi_unlock(sysdir, 0);
            fpopmsg("syskey_invalid", name);
            errcode = -99;
            return 0;
        }
        char trans[8];
        // Numbers that already have pages are passed over: with 00041 in the key and 00042 on
        // file, 00043 is taken. The key's row stays locked during the search.
        for (;;) {
            ++n;
            std::snprintf(trans, sizeof trans, "%c%05ld", series.type, n);
            if (!st_trans_on_file(audit, trans)) break;
            // Tested after the look on file, so 99999 itself can still be given when it is free.
            if (n >= LAST_NUMBER) {
                dbi_unlock(sysdir, 0);
                fpopmsg(series.exhausted_popup, name);
                errcode = -99;
                return 0;
            }
        }
        sysdir_rec& rec = *reinterpret_cast<sysdir_rec*>(row);
        // The key keeps the digits without the type letter, padded with blanks to 30 characters.
        std::snprintf(rec.value, sizeof rec.value, "%-30.30s", trans + 1);
        // A number not stored would be given again.
        const int written = give_way_when_locked(sysdir, ARewrite(sysdir, row, sizeof row, 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        // The status is saved before the unlock and set again after the pop-up, because either
        // call may change errcode and the caller reads it.
        const int saved = errcode;
        dbi_unlock(sysdir, 0);
        if (written < 0) {
            fpopmsg("syskey_not_written", name, saved);
            errcode = saved;
            return 0;
        }
        // trans_key is filled only after the rewrite has succeeded, so a failure leaves the
        // caller's number as it was.
        std::snprintf(trans_key, 7, "%.6s", trans);
        return 1;
    });
    // The lambda gives way without a message, so the clerk is told here once the attempts have
    // ended.
    if (taken == ROW_GIVEN_WAY) fpopmsg("syskey_not_written", name, LOCKED);
    return taken == 1;
}

namespace {

// The page number of a page key (its last four digits).
int page_number(const char* key) { return std::atoi(std::string(field_text(key + 6, 4)).c_str()); }

}  // namespace

int st_trans_page_get(st_trans_state& s, int n, int lock, goods_in_page& page, stkaud_x& x) {
    if (s.holding) {
        // A blank key marks a slot without a page, left by an erase or by storing a later page
        // first; it counts as missing just like a number past the end.
        if (n < 1 || n > static_cast<int>(s.held.size()) || !s.held[n - 1].page.key[0]) return MISSING;
        // The caller gets copies, so changes reach the held page only through st_trans_page_store.
        page = s.held[n - 1].page;
        x = s.held[n - 1].x;
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, s.trans_key, n);
    return st_audit_write(ST_AUDIT_READ_X, s.audit, key, lock, reinterpret_cast<char*>(&page), &x);
}

int st_trans_page_read(st_trans_state& s, int n, int lock) {
    goods_in_page page{};
    stkaud_x x{};
    const int status = st_trans_page_get(s, n, lock, page, x);
    if (status == LOCKED) {
        char key[RECORD_KEY_MAX + 1] = {};
        st_page_key(key, s.trans_key, n);
        fpopmsg("trans_locked", key);
        return LOCKED;
    }
    if (status < 0) return status;
    // The read went into local copies, so s.page and s.x change together and only when it
    // succeeded.
    s.page = page;
    s.x = x;
    return 0;
}

bool st_trans_page_store(st_trans_state& s, bool exists, goods_in_page& page, stkaud_x& x) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", page.key);
    if (s.holding) {
        const int n = page_number(page.key);
        if (n < 1) {
            fpopmsg("page_write_failed", key, DBI_ERROR);
            return false;
        }
        // Storing page 3 when only page 1 is held grows the list to three and leaves a blank slot
        // for page 2. The list never shrinks here, so a rewrite of an earlier page keeps the later
        // ones.
        if (static_cast<int>(s.held.size()) < n) s.held.resize(n);
        s.held[n - 1] = {page, x};
        return true;
    }
    int status;
    if (exists) {
        // The stored page is read with lock into throwaway copies, so that the caller's new
        // contents are not overwritten before the rewrite.
        goods_in_page old{};
        stkaud_x oldx{};
        status = st_audit_write(ST_AUDIT_READ_X, s.audit, key, 1, reinterpret_cast<char*>(&old), &oldx);
        // The read was given the key buffer to work on, so the key is set again from the page
        // before the rewrite.
        std::snprintf(key, sizeof key, "%s", page.key);
        if (status >= 0) status = st_audit_write(ST_AUDIT_REWRITE_X, s.audit, key, 0, reinterpret_cast<char*>(&page), &x);
    } else {
        status = st_audit_write(ST_AUDIT_WRITE_X, s.audit, key, 0, reinterpret_cast<char*>(&page), &x);
    }
    dbi_unlock(s.audit, 0);
    if (status < 0) {
        fpopmsg("page_write_failed", key, status);
        return false;
    }
    return true;
}

bool st_trans_page_written(st_trans_state& s, int n) {
    goods_in_page page{};
    stkaud_x x{};
    // This is only a question, so a missing page must not leave its status in errcode for the
    // caller to find.
    const errcode_kept kept;
    return st_trans_page_get(s, n, 0, page, x) >= 0;
}

int st_trans_page_erase(st_trans_state& s, int n) {
    if (s.holding) {
        // The slot is blanked, not removed, because page n has to stay at index n - 1. Blank slots
        // are then dropped from the end: with three pages held, erasing page 2 keeps three slots,
        // and erasing page 3 afterwards leaves one.
        if (n >= 1 && n <= static_cast<int>(s.held.size())) s.held[n - 1] = st_held_page{};
        while (!s.held.empty() && !s.held.back().page.key[0]) s.held.pop_back();
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    st_page_key(key, s.trans_key, n);
    goods_in_page old{};
    stkaud_x x{};
    int status = st_audit_write(ST_AUDIT_READ_X, s.audit, key, 1, reinterpret_cast<char*>(&old), &x);
    if (status < 0) return 0;
    st_page_key(key, s.trans_key, n);
    status = st_audit_write(ST_AUDIT_ERASE_X, s.audit, key, 0, reinterpret_cast<char*>(&old), &x);
    dbi_unlock(s.audit, 0);
    return status < 0 ? status : 0;
}

bool st_trans_held_store(st_trans_state& s) {
    if (!s.holding) return true;
    dbi_beginx();
    for (st_held_page& held : s.held) {
        if (!held.page.key[0]) continue;
        // The write takes changeable pointers, so it gets copies; if a later page fails, the held
        // pages are still as the clerk entered them.
        goods_in_page page = held.page;
        stkaud_x x = held.x;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", page.key);
        const int status = st_audit_write(ST_AUDIT_WRITE_X, s.audit, key, 0, reinterpret_cast<char*>(&page), &x);
        dbi_unlock(s.audit, 0);
        if (status < 0) {
            dbi_abortx();
            std::snprintf(key, sizeof key, "%.10s", held.page.key);
            fpopmsg("page_write_failed", key, status);
            return false;
        }
    }
    if (s.held_beside) {
        std::string page_key;
        // Called after all the held pages are written and within the same transaction, so a
        // failure here undoes those pages too.
        const int status = s.held_beside(page_key);
        if (status < 0) {
            dbi_abortx();
            fpopmsg("page_write_failed", page_key, status);
            return false;
        }
    }
    // The transaction stays open on return, and st_trans_cycle commits it back at the prompt. With
    // holding off, the posting's page reads and stores now go to the audit trail, where the pages
    // have just been written.
    s.in_transaction = true;
    s.holding = false;
    s.held.clear();
    return true;
}

void st_trans_tell(st_trans_state& s, std::function<void()> tell) {
    if (s.in_transaction) s.told.push_back(std::move(tell));
    else tell();
}

void st_trans_told(st_trans_state& s) {
    std::vector<std::function<void()>> told;
    // The list is emptied before anything is told, so a message is not repeated, and one that
    // queues another does not change the list being walked.
    told.swap(s.told);
    for (const auto& tell : told) tell();
}

bool st_trans_date_valid(const st_trans_state& s, const char* date) {
    const long day = datchk(date);
    // The test for a positive day comes first because the period bounds start at 0, which would
    // otherwise let an invalid date through. Both bounds belong to the period.
    if (day > 0 && day >= s.period_first && day <= s.period_last) return true;
    fpopmsg("date_invalid");
    return false;
}

int st_trans_choose_line(st_trans_state& s, int from, const char* unit) {
    char shown[GRN_LINES][21] = {};
    // Lines count from 0 and screen fields from 1, so from 2 puts the cursor on field 3.
    int start = from + 1;
    for (;;) {
        useform(s.form);
        keys_allow_only({1, 9});
        keys_apply();
        fkeys(fmsg("list_19b"));
        for (int i = 0; i < s.lines_per_page; ++i) {
            // The fields are bound to copies, filled again on each round, so typing over a product
            // does not reach s.page.
            std::snprintf(shown[i], sizeof shown[i], "%s", std::string(rtrim(field_text(s.page.product[i], 20))).c_str());
            usefield(i + 1, "product", i + 1, shown[i], "S20");
        }
        WRecordSourceLocation("NEWGET", unit, __LINE__);
        const int key = newget(start, 0);
        if (key == 1) return -1;
        // A field number outside the page's lines falls back to the first line, which keeps the
        // index within the product array.
        const int line = fieldnum > 0 && fieldnum <= s.lines_per_page ? fieldnum - 1 : 0;
        start = line + 1;
        if (key != 9 || rtrim(field_text(s.page.product[line], 20)).empty()) {
            bell();
            continue;
        }
        return line;
    }
}

bool st_trans_line_start(st_trans_state& s, const char* key, int i, double& qty) {
    // Any stock row still locked from the line before is let go first, in both modes.
    dbi_unlock(s.stock, 0);
    qty = s.page.quantity[i];
    if (s.per_line) {
        dbi_beginx();
        char k[RECORD_KEY_MAX + 1];
        std::snprintf(k, sizeof k, "%s", key);
        if (st_audit_write(ST_AUDIT_READ_X, s.audit, k, 1, reinterpret_cast<char*>(&s.page), &s.x) < 0) {
            // The line's transaction is ended before the program is, so it does not stay open
            // behind the message.
            dbi_abortx();
            aborterr(fmsg("terminate_posting", key));
        }
        double posted[GRN_LINES];
        std::memcpy(posted, s.x.posted_quantity, sizeof posted);
        // In this mode the quantity comes from the extension columns just read under lock, not
        // from the page's own quantity.
        qty = posted[i];
        // A line marked 'C' was completed earlier, so a posting run again over the same page does
        // not post it twice.
        if (s.x.line_status[i] == 'C') {
            st_grn_line_done(s.audit, s.page, s.x, i, false, true, true);
            return false;
        }
    }
    if (rtrim(field_text(s.page.product[i], 20)).empty()) {
        if (s.per_line) st_grn_line_done(s.audit, s.page, s.x, i, true, true, true);
        return false;
    }
    // In the per-line mode the line's transaction and the page lock are still open here; the
    // caller has to end them after posting.
    return true;
}

void st_trans_cycle(st_trans_state& s, const st_trans_cycle_policy& policy) {
    {
        char start[RECORD_KEY_MAX + 1] = {};
        start[0] = policy.type;
        const errcode_kept kept;
        // Places the audit handle before the type's first page, so the first F9 on a blank number
        // finds the first transaction.
        ARead(s.audit, DBI_EQUAL, start, 1, 0, nullptr, 0);
    }
    // Declared outside the loop, so the prompt still shows the last number when the clerk comes
    // back to it.
    char number[6] = {};
    for (;;) {
        // Back at the prompt: the number held is let go and the entry's
        // transaction committed.
        const bool held = s.locked;
        // Released before the commit, so that erasing the lock row and the posting take effect
        // together. The release clears s.locked, which is why held remembers it.
        st_trans_lock_release(s);
        if (s.in_transaction) {
            // Cleared before the messages are told, so that anything they pass to st_trans_tell is
            // shown at once and not queued again.
            s.in_transaction = false;
            if (dbi_commitx() < 0) {
                const int status = errcode;
                // The erase of the lock row went with the transaction: the
                // number is let go on its own, or it would stay held.
                s.locked = held;
                st_trans_lock_release(s);
                // These messages describe a posting that was not kept, so they are dropped before
                // st_trans_told below can show them.
                s.told.clear();
                if (policy.tell_commit_failure) fpopmsg("commit_failed", status);
            }
        }
        st_trans_told(s);
        // An entry given up before posting ends here too: its held pages are dropped without
        // having been written.
        s.holding = false;
        s.held.clear();
        s.page = goods_in_page{};
        s.x = stkaud_x{};
        s.unposted = false;
        s.page_exists = false;
        policy.prompt_clear(s);
        useform(s.form);
        keys_allow_only({1, 2, 6, 9});
        keys_apply();
        fkeys(fmsg("list_1269"));
        usefield(1, "transaction", 0, number, "S5");
        WRecordSourceLocation("NEWGET", policy.unit, __LINE__);
        const int key = newget(1, 0);
        if (key == 1) policy.leave(s);
        bool is_new = false;
        // Without a browse function F2 falls through to the bell at the end of the chain.
        if (key == 2 && policy.browse) {
            policy.browse(s, number);
            putfield(s.form, "transaction", number);
            continue;
        }
        if (key == 6) {
            if (!policy.take_number(s)) continue;
            std::snprintf(number, sizeof number, "%.5s", s.trans_key + 1);
            putfield(s.form, "transaction", number);
            is_new = true;
        } else if (key == 9 && !rtrim(field_text(number, 5)).empty()) {
            // A short number is padded with blanks on the right, not with zeros: "12" gives the
            // type letter, "12" and three blanks.
            std::snprintf(s.trans_key, sizeof s.trans_key, "%c%-5.5s", policy.type, number);
            is_new = !st_trans_on_file(s.audit, s.trans_key);
            if (!is_new && s.branches && !policy.branch_allowed(s)) continue;
        } else if (key == 9) {
            char k[RECORD_KEY_MAX + 1] = {};
            // At the end of the type the pop-up has been shown and the handle moved back, so the
            // next F9 starts from the first transaction again.
            if (!next_on_file(s, policy, k)) continue;
            std::snprintf(number, sizeof number, "%.5s", s.trans_key + 1);
            putfield(s.form, "transaction", number);
        } else {
            bell();
            continue;
        }
        // A stored transaction is only viewed, so its number is not locked.
        if (!is_new) {
            policy.view(s);
            continue;
        }
        if (!st_trans_lock_take(s, policy.tell_lock_failure)) continue;
        // Set only once the number is held. In the per-line mode pages go to the audit trail as
        // they are stored, since each line commits by itself.
        s.holding = !s.per_line;
        st_page_key(s.page.key, s.trans_key, 1);
        // Going back from the header needs no clearing up here: the top of the loop lets go of the
        // number and drops the held pages.
        if (!policy.header(s)) continue;
        // Only result 1 abandons the entry; after a posting the open transaction is committed at
        // the top of the loop.
        if (policy.pages(s) == 1) policy.abandon(s);
    }
}
