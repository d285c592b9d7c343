// The stock issue's entry: the checks and cuts of the request, the choice
// between the automatic issue, the clerk's choice and the issue without a
// queue, and the posting of what was issued.
#include "common/stock/stock_issue/stock_issue.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/project_costs/project_costs.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/issue_reservations/issue_reservations.h"
#include "common/stock/issue_selection/batch_select.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_issue/issue_internal.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_trace/stock_trace.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/ou_feed.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/extensions_stock.h"

namespace {

// Capitals only: the small x of a subcontract issue must have become X before the letter is
// checked against this list.
constexpr const char* LETTERS = "BDIJKNRSTVWX";

// strchr also finds the terminating zero of a string, so without the first test a zero letter
// would count as a member of every set.
bool letter_in(char letter, const char* set) { return letter && std::strchr(set, letter); }

bool blank(const char* text, size_t width) { return !text || rtrim(field_text(text, width)).empty(); }

// Under DA0398 a purchasing or works issue only from a warehouse kept in
// the base currency: true when the warehouse's currency is set and differs
// from BASECURR.
bool currency_differs(const stock_row& stock) {
    // The lookup works on errcode, so the caller's value is put by and restored at the end. A
    // warehouse table that cannot be opened, or a warehouse without a record, gives false, and the
    // issue goes on.
    char path[512];
    buildpath(path, "STFILESDD", "stkwhmt.m");
    int handle = -1;
    const int kept = errcode;
    bool differs = false;
    if (AOpen(path, nullptr, 1, &handle, 0, 0) >= 0) {
        dbi_handle guard(handle);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%.2s", stock.warehouse);
        stkwhmt_row row{};
        if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) {
            const std::string_view currency = rtrim(field_text(row.currency, 3));
            const char* base = syskey_get("BASECURR", "00");
            // An unset BASECURR compares as empty text, so any warehouse currency that is filled
            // in then counts as different.
            differs = !currency.empty() && currency != rtrim(base ? std::string_view(base) : std::string_view());
        }
    }
    errcode = kept;
    return differs;
}

// The clerk's choice between the automatic issue (4), the choice of
// batches (8) and leaving (1); a second list chooses batches or bins.
int choose_selection(issue_state& s, const std::string& stock_key) {
    for (;;) {
        allowkey({1, 4, 8, 0});
        int key = poplist({fmsg("select_batches", stock_key)});
        allowkey({0});
        if (key == 8 && s.bin_issue) {
            allowkey({6, 7, 0});
            const int how = poplist({fmsg("select_batorbins")});
            allowkey({0});
            if (how == 7) {
                s.choose_bins = true;
                key = 4;
            } else {
                s.bin_issue = false;
            }
        }
        return key;
    }
}

// For an abandoned reversal: true when the clerk confirms leaving it.
bool reversal_abandoned() {
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("abandon_reverse")});
    allowkey({0});
    return key == 9;
}

// The posting account of the letter: the movement's account for D, I and
// J, the customer's delivery account for S and V (and R with DA0432),
// else blank.
std::string posting_account(char letter, const char* account) {
    if (letter_in(letter, "DIJ")) return std::string(account ? field_text(account, 10) : std::string_view());
    if (letter_in(letter, "SV") || (letter == 'R' && using_da0432())) {
        char department[FIFO_DEPARTMENT_SIZE] = {};
        const std::string customer = issue_pad(account, 10);
        return fifo_receipt_department(customer.c_str(), department);
    }
    return std::string();
}

}  // namespace

namespace {

// The issue under the application st/"lifo_fifo"; validate is set when the
// queue is to be checked against the stock record afterwards.
double issue_body(char movement, char* mode, int stock_handle, stock_row& stock, double qty, const char* date,
                  const char* account, const char* reference, const char* move_code, const char* description,
                  const char* second_ref, char* batch_text, const char* move_time, int* failure,
                  const char* project, stock_movement& move, char& validate_letter) {
    app_context_scope app("st", "lifo_fifo", 10);
    // The state is reached by reference and shared with the issuing routines, so what this
    // function relies on is set afresh for each issue; a total or flag left from the issue before
    // would otherwise count in this one.
    issue_state& s = stock_issue_state();
    s.failed = false;
    for (double& t : s.totals) t = 0;
    // A local copy of at most three characters, empty for a null mode, so that the comparisons
    // below need no null test.
    char mode_text[4] = {};
    std::snprintf(mode_text, sizeof mode_text, "%s", mode ? mode : "");

    // The project counts only where project reservations are installed.
    std::string issue_project(20, ' ');
    if (using_pr_da0558()) {
        issue_project = issue_pad(project, 20);
        s.audit_project = issue_project;
        s.audit_mode = mode_text;
        s.audit_reference = std::string(reference ? field_text(reference, 14) : std::string_view());
        fifo_resv_issue_texts(mode_text, s.audit_reference.c_str());
    }
    s.subcontract = false;
    // Without DA0553 the small x stays as it is and is refused by the letter check below.
    if (movement == 'x' && using_da0553()) {
        s.subcontract = true;
        movement = 'X';
    }
    // ou_mode has to be noted before the mode is rewritten, because from then on the tests see
    // "st". A J issue in this mode therefore also counts for project costs.
    s.ou_mode = OuInstalled() && std::strncmp(mode_text, "ou", 2) == 0;
    s.warn_reduced = !s.ou_mode;
    if (s.ou_mode && mode) {
        // Three bytes are written, the terminator included, so the caller's mode must be a
        // writable buffer of at least that size.
        std::memcpy(mode, "st", 3);
        std::memcpy(mode_text, "st", 3);
    }
    s.bin_letter = syskey_yes("PR_INSTAL", "00") ? movement : ' ';
    s.expiry = syskey_yes("STEXPIRY", "00") != 0;
    const stock_settings& ss = st_settings();
    // Cleared before the first early return, so a refused issue leaves no amounts from an earlier
    // movement with the caller.
    move.value = move.labour = move.overhead = move.outwork = 0;

    // The document number and the full reference.
    const std::string whole = std::string(reference ? field_text(reference, 14) : std::string_view());
    std::string document = whole;
    std::string full_reference;
    // For these letters a reference "123456/01" gives the document "123456" and the full reference
    // "123456/01". Otherwise the document keeps up to 14 characters and the full reference stays
    // empty.
    if (!s.ou_mode && (letter_in(movement, "IDXNT") || (movement == 'J' && !using_da0930()))) {
        document = whole.substr(0, 6);
        full_reference = whole;
    }

    if (using_da0398() && (std::strncmp(mode_text, "po", 2) == 0 || std::strncmp(mode_text, "bm", 2) == 0) &&
        currency_differs(stock)) {
        fpopmsg("curr_differs", issue_stock_key(stock));
        return 0;
    }
    if (!letter_in(movement, LETTERS)) {
        fpopmsg("bad_movement", std::string(1, movement));
        return 0;
    }
    s.narrative.clear();
    // For N and T the batch buffer carries a narrative. It is saved and then overwritten with
    // blanks up to its terminator, so that the text is not taken for a batch number when the
    // buffer is passed on below.
    if ((movement == 'N' || movement == 'T') && batch_text) {
        s.narrative = std::string(field_text(batch_text, STOCK_ISSUE_NARRATIVE));
        const size_t n = std::strlen(batch_text);
        std::memset(batch_text, ' ', n);
    }
    if (!(qty > 0)) {
        fpopmsg("bad_que_qty", issue_stock_key(stock));
        return 0;
    }

    // The limits of the request.
    s.bin_issue = using_da0771() && syskey_yes("STBINISS", "00");
    s.choose_bins = false;
    const bool project_costs = using_bm_prpost() && (std::strncmp(mode_text, "bm", 2) == 0 ||
                                                     (std::strncmp(mode_text, "st", 2) == 0 && movement == 'J'));
    s.alloc_ref.clear();
    // The letter is put before the document: W with document "004711" gives "W004711". Other
    // letters leave the reference empty.
    if (movement == 'W' || movement == 'S') s.alloc_ref = std::string(1, movement) + document;
    s.batch_filter = movement == 'B' && !blank(batch_text, 10) ? std::string(rtrim(field_text(batch_text, 10)))
                                                                 : std::string();
    const int dp = issue_qty_dp(stock);
    // Cuts the request to the stock not allocated. With 100 units and 30 allocated, a request for
    // 80 becomes 70; with 20 units and 30 allocated, free is -10 and the request becomes 0. R, S,
    // V, W and N are exempt.
    if (!letter_in(movement, "RSVWN") && spall_enabled() && backorders_off()) {
        const double free = pellround(stock.units - stock.allocated_qty, dp);
        if (pellround(qty, dp) > free) qty = free > 0 ? free : 0;
    }
    if (movement == 'T' && !negative_stock_allowed() && pellround(qty, dp) > pellround(stock.units, dp))
        qty = stock.units > 0 ? stock.units : 0;
    // Ends without a message when a cut has left nothing, or when the quantity rounds to zero:
    // 0.004 at two decimals is 0.
    if (!(pellround(qty, dp) > 0)) return 0;

    if (project_costs) prcost_lists_init();
    // Frees the cost lists on every way out of the function. It is declared before the
    // transaction, so it is destroyed after it.
    struct cost_lists_scope {
        bool on;
        ~cost_lists_scope() {
            if (on) prcost_lists_free();
        }
    } cost_lists{project_costs};

    const std::string stock_key = issue_stock_key(stock);
    // These pointers look into the local strings above, which must not be changed from here on.
    const char* doc = document.c_str();
    const char* full = full_reference.c_str();
    const char* prj = issue_project.c_str();
    const char* batch_arg = batch_text ? batch_text : "";
    double issued = 0;
    // The issue's own level of the caller's transaction: a failure aborts
    // the whole, so that stock never leaves half recorded.
    dbi_transaction transaction;
    // The count before any layer is touched; a different count later shows that the store gave way
    // during this issue.
    const unsigned long ways = dbi_ways_given();
    // A failure because the store gave way to another writer: the rows the
    // issue holds are given back with the transaction, so that the other
    // writer can go first, and LOCKED tells the caller to run again.
    const auto given_way = [&] {
        // With an unchanged count nothing is done, and an ordinary failure keeps its own errcode.
        // LOCKED is set last, so that the abort and the unlocking cannot replace it.
        if (dbi_ways_given() == ways) return false;
        transaction.abort();
        for (const int handle : {s.queue, s.queue_order, s.attributes, s.times, s.project_costs, s.allocations})
            if (handle >= 0) dbi_unlock(handle, 0);
        errcode = LOCKED;
        return true;
    };
    if (ss.lifo_fifo != 'L' && ss.lifo_fifo != 'F') {
        issued = fifo_issue_unqueued(movement, mode_text, stock_handle, stock, qty, date, doc, move_code,
                                     description, move_time, failure, prj, move);
    } else {
        // A value other than zero keeps the selection list from being shown. It is 1 in ou mode
        // and the run mode for an S issue from "op".
        const int suppress = s.ou_mode ? 1 : (movement == 'S' && std::strncmp(mode_text, "op", 2) == 0) ? ss.run_mode : 0;
        // A B issue without a batch goes straight to the clerk's batch choice, unless POBATCHSEL
        // is on and the product's traceability is N; that case takes the automatic issue.
        const bool manual = movement == 'B' && blank(batch_text, 10) &&
                            !(syskey_yes("POBATCHSEL", "00") && stock.traceability[0] == 'N');
        int choice = 4;
        if (manual) {
            choice = 8;
        } else if (ss.batch_info == 'Y' && stock.traceability[0] != 'N' && !suppress && ss.run_mode < 2) {
            for (;;) {
                choice = choose_selection(s, stock_key);
                // Leaving a reversal must be confirmed, otherwise the list is shown again. Any
                // other letter leaves at once. The choice then stays 1, neither routine below runs
                // and issued remains 0.
                if (choice != 1 || movement != 'R') break;
                if (reversal_abandoned()) {
                    // Both key variables are set to 1, the leave key of the list, since the
                    // confirmation was answered with 9.
                    fnkey = gotkey = 1;
                    break;
                }
            }
        }
        if (choice == 8) {
            issued = fifo_batch_select(movement, mode_text, stock_handle, stock, qty, date, account, doc, move_code,
                                       description, second_ref, batch_text ? batch_text : nullptr, full, move_time,
                                       failure, prj, move);
        } else if (choice == 4) {
            issued = fifo_issue_queue(movement, mode_text, stock_handle, stock, qty, date, account, doc, move_code,
                                      description, second_ref, batch_arg, full, move_time, failure, prj, move);
        }
    }

    // The caller's failure flag stops the issue only with DA0651, whereas s.failed always does.
    // The return comes before the commit, and given_way is called only for its effect.
    if (s.failed || (using_da0651() && failure && *failure)) {
        given_way();
        return 0;
    }
    // The shortfall is measured against the quantity after the cuts: 12 asked, cut to 10, with 8
    // issued, is noted as 8 of 10.
    if (pellround(issued, dp) < pellround(qty, dp) && std::strncmp(mode_text, "po", 2) == 0 &&
        using_any_da0403_da0533_da0534() && po_variance_receipt_add(move.po_number, move.po_line, issued, qty) < 0)
        return 0;
    if (issued > 0) {
        movement_block block = movement_block_of(ss, move);
        const std::string account_text = posting_account(movement, account);
        // The posting's outcome is read from errcode, so a status left by an earlier read must be
        // cleared or it could pass for a failed posting. Only the four statuses tested below stop
        // the issue.
        errcode = 0;
        stock_movement_post(movement, mode_text, stock, doc, description, date, 1, block, account_text.c_str(), 0);
        if (errcode == DBI_ERROR || errcode == DUPLICATE || errcode == LOCKED || errcode == FLOCKED) {
            // Stock never leaves without its ledger lines.
            given_way();
            return 0;
        }
    }
    if (transaction.commit() < 0) return 0;
    // Set only after the commit, so an issue that was refused or failed is not followed by a queue
    // check. The letter handed back is the converted one, X for a subcontract x.
    validate_letter = movement;
    return pellround(issued, dp);
}

}  // namespace

// Clears the caller's failure flag, runs the issue and checks the queue only once the body has
// returned, when its transaction and application scope have ended. A validate letter still zero
// means there is nothing to check.
double fifo_issue(char movement, char* mode, int stock_handle, stock_row& stock, double qty, const char* date,
                  const char* account, const char* reference, const char* move_code, const char* description,
                  const char* second_ref, char* batch_text, const char* move_time, int* failure,
                  const char* project, stock_movement& move) {
    if (failure) *failure = 0;
    char validate = 0;
    const double issued = issue_body(movement, mode, stock_handle, stock, qty, date, account, reference, move_code,
                                     description, second_ref, batch_text, move_time, failure, project, move,
                                     validate);
    if (validate) st_queue_validate(issue_stock_key(stock).c_str(), validate);
    return issued;
}
