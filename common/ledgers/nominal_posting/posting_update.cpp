// The ledger update of the nominal posting engine: each consolidated row of
// the work table, in reference order, gets a transaction number, is
// written to nltran.m and rolls its amounts into every level of its code in
// nlmast.m and of its account in nlacc.m. Mode 0 rewrites the balance rows
// row by row; modes 1 and 2 collect the movements in a list applied once at
// the end (mode 1 also writes the transactions at the end, mode 2 numbers
// them from blocks). The whole pass is one transaction, the caller's when
// one is open: any failure aborts it and leaves the ledger, the
// transactions and the sequence keys as they were. Mode 0 takes every
// balance row it is to rewrite before its first write, in the order of
// their keys, and waits for a row another user holds with none of them
// held (unless the caller's transaction has written already).
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_posting/posting_run.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "common/ledgers/posting/balance_lists.h"
#include "common/ledgers/posting/nl_text_rows.h"
#include "common/ledgers/posting/sequence_blocks.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/lists/linked_list.h"

namespace {

constexpr int kNltranFile = 242;
constexpr int kNltraneFile = 897;
constexpr int kNltrnvpFile = 1028;
constexpr int kNumberWidth = 10;

// Offsets of the balance columns in the native rows (nominal.tbl).
struct balance_columns {
    int opening_year_bal, current_balance, prev_year_adj, open_year_bal_rep, current_bal_rep, prev_adj_rep;
    int open_per_bal, open_per_bal_rep;  // -1: not in the row
    int period_actual, period_actual_re, futr_year_moveme, futr_year_rep;
};
constexpr balance_columns kMast{248, 256, 560, 712, 720, 1168, 232, 240, 272, 736, 568, 880};
constexpr balance_columns kAcc{204, 212, 660, 668, 676, 1124, -1, -1, 228, 692, 372, 836};
// The periods of last year (base and account currency) of each row.
constexpr int kMastLastYear = nl_layout::MAST_LAST_YEAR;
constexpr int kMastLastYearRep = nl_layout::MAST_LAST_YEAR_REP;
constexpr int kAccLastYear = nl_layout::ACC_LAST_YEAR;
constexpr int kAccLastYearRep = nl_layout::ACC_LAST_YEAR_REP;

void add_at(char* row, int offset, double amount) {
    double v = 0;
    std::memcpy(&v, row + offset, sizeof v);
    v += amount;
    std::memcpy(row + offset, &v, sizeof v);
}

// The movement of one balance row: which columns take base and account-
// currency amounts. The same rules serve the direct rewrite and the list.
// earlier and last_year are the vote ledger's flags 'P' and 'L'.
enum class movement { current, future, adjustment, opening, earlier, last_year, none };

// What one transaction row does to the balances of its code's levels.
movement nominal_movement(const nlp_run& run, int period) {
    switch (run.header.year_indicator[0]) {
    case ' ':
    case '\0':
        if (run.header.future_periods[0] == 'Y' && period < std::atoi(run.nlperiod)) return movement::future;
        return movement::current;
    case 'N': return movement::future;
    case 'A': return movement::adjustment;
    case 'O': return movement::opening;
    case 'P': return run.vote_rules ? movement::earlier : movement::none;
    case 'L': return run.vote_rules ? movement::last_year : movement::none;
    default: return movement::none;
    }
}

movement account_movement(const nlp_run& run) {
    switch (run.header.year_indicator[0]) {
    case ' ':
    case '\0': return movement::current;
    case 'N': return movement::future;
    case 'A': return movement::adjustment;
    case 'O': return movement::opening;
    case 'P': return run.vote_rules ? movement::earlier : movement::none;
    case 'L': return run.vote_rules ? movement::last_year : movement::none;
    default: return movement::none;
    }
}

// Applies a movement to a native balance row (account: an nlacc.m row).
void move_row(char* row, const balance_columns& c, movement m, int period, double base, double rept,
              bool below_current, bool account) {
    const int p = (period - 1) * 8;
    const bool balance_sheet = row[account ? nl_layout::ACC_FLAGS : nl_layout::MAST_FLAGS] == 'B';
    switch (m) {
    case movement::earlier:
        // An earlier period of the year: brought forward as well.
        add_at(row, c.current_balance, base);
        add_at(row, c.current_bal_rep, rept);
        add_at(row, c.period_actual + p, base);
        add_at(row, c.period_actual_re + p, rept);
        if (c.open_per_bal >= 0) {
            add_at(row, c.open_per_bal, base);
            add_at(row, c.open_per_bal_rep, rept);
        }
        break;
    case movement::last_year:
        add_at(row, (account ? kAccLastYear : kMastLastYear) + p, base);
        add_at(row, (account ? kAccLastYearRep : kMastLastYearRep) + p, rept);
        if (balance_sheet) {
            // A balance-sheet account carries last year into this one.
            if (c.open_per_bal >= 0) {
                add_at(row, c.open_per_bal, base);
                add_at(row, c.open_per_bal_rep, rept);
            }
            add_at(row, c.current_balance, base);
            add_at(row, c.opening_year_bal, base);
            add_at(row, c.current_bal_rep, rept);
            add_at(row, c.open_year_bal_rep, rept);
        }
        break;
    case movement::current:
        add_at(row, c.current_balance, base);
        add_at(row, c.current_bal_rep, rept);
        add_at(row, c.period_actual + p, base);
        add_at(row, c.period_actual_re + p, rept);
        if (below_current && c.open_per_bal >= 0) {
            add_at(row, c.open_per_bal, base);
            add_at(row, c.open_per_bal_rep, rept);
        }
        break;
    case movement::future:
        add_at(row, c.futr_year_moveme + p, base);
        add_at(row, c.futr_year_rep + p, rept);
        break;
    case movement::adjustment:
        add_at(row, c.prev_year_adj, base);
        add_at(row, c.prev_adj_rep, rept);
        break;
    case movement::opening:
        if (c.open_per_bal >= 0) {
            add_at(row, c.open_per_bal, base);
            add_at(row, c.open_per_bal_rep, rept);
        }
        add_at(row, c.current_balance, base);
        add_at(row, c.opening_year_bal, base);
        add_at(row, c.current_bal_rep, rept);
        add_at(row, c.open_year_bal_rep, rept);
        break;
    case movement::none: break;
    }
}

// Applies a movement to a list entry (nominal codes, or accounts).
void move_entry(nl_balance_entry& e, bool account, movement m, int period, double base, double rept,
                bool below_current, int* period_flags) {
    const int i = period - 1;
    switch (m) {
    case movement::current:
        e.current_balance += base;
        e.current_bal_rep += rept;
        e.period_actual[i] += base;
        e.period_actual_re[i] += rept;
        period_flags[i] = 1;
        if (below_current && !account) {
            e.open_per_bal += base;
            e.open_per_bal_rep += rept;
        }
        break;
    case movement::future:
        if (account) {
            e.acc_futr_year_moveme[i] += base;
            e.acc_futr_year_rep[i] += rept;
        } else {
            e.futr_year_moveme[i] += base;
            e.futr_year_rep[i] += rept;
        }
        period_flags[i] = 1;
        break;
    case movement::adjustment:
        e.prev_year_adj += base;
        e.prev_adj_rep += rept;
        break;
    case movement::opening:
        if (!account) {
            e.open_per_bal += base;
            e.open_per_bal_rep += rept;
        }
        e.current_balance += base;
        e.opening_year_bal += base;
        e.current_bal_rep += rept;
        e.open_year_bal_rep += rept;
        break;
    case movement::earlier:
    case movement::last_year:  // the vote ledger's runs rewrite row by row
    case movement::none: break;
    }
}

// The state of one update pass.
struct update_pass {
    nlp_run& run;
    int mast = -1;  // nlmast.m and nlacc.m opened for update
    int acc = -1;
    dbi_handle own_mast, own_acc, prat;  // mode "V": the vote ledger's own
    ll_list moves{};
    bool moves_made = false;
    int period_flags[NL_PERIODS] = {};
    std::vector<char> kinds;  // mode 1: 0 group series, 1 sequence series, per written row
    char seq[kNumberWidth + 1] = "";
    char grp[kNumberWidth + 1] = "";
    bool texts_header_done = false;

    explicit update_pass(nlp_run& r) : run(r) {}
    ~update_pass() {
        if (moves_made) ll_destroy(&moves);
    }
    update_pass(const update_pass&) = delete;
    update_pass& operator=(const update_pass&) = delete;
};

// Reads a balance row with lock: a clerk at the terminal paces the tries
// with the pop-up; a run without one waits a second between tries and
// gives up after about a minute. The read's status.
int read_balance_locked(int handle, const std::string& code, char* row, int length, const char* popup) {
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
    row_lock_policy policy;
    policy.popup = popup;
    policy.popup_text = code.c_str();
    policy.give_up = [&] { nlp_log_error(fmsg(popup, code)); };
    return wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, row, length); }, policy);
}

// 1 when the balance row of code is on the table, else 0.
int balance_row_exists(int handle, const std::string& code, int length) {
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
    std::vector<char> row(static_cast<size_t>(length));
    return ARead(handle, DBI_EQUAL, key, 1, 0, row.data(), length) >= 0 ? 1 : 0;
}

// One level of a posting code or an account: rewritten at once (mode 0)
// or collected in the list. 0, or -1 with the failure set.
int move_level(update_pass& u, bool account, const std::string& code, movement m, int period, double base,
               double rept, bool below_current) {
    const int handle = account ? u.acc : u.mast;
    const int length = account ? nl_layout::ACC_ROW : nl_layout::MAST_ROW;
    const char* missing = account ? "account_not_on_file" : "nlcode_not_on_file";
    if (u.run.balance_mode == 0) {
        std::vector<char> row(static_cast<size_t>(length));
        const int status =
            read_balance_locked(handle, code, row.data(), length, account ? "account_code_locked" : "account_locked");
        if (status == LOCKED) return nlp_fail(u.run, account ? "account_code_locked" : "account_locked", {code});
        if (status == MISSING) return nlp_fail(u.run, missing, {code});
        if (status < 0) return nlp_fail(u.run, "balance_write_failed", {code});
        move_row(row.data(), account ? kAcc : kMast, m, period, base, rept, below_current, account);
        if (ARewrite(handle, row.data(), length, 0) < 0) return nlp_fail(u.run, "balance_write_failed", {code});
        return 0;
    }
    // The list modes find a missing level here, as the direct mode does.
    if (!balance_row_exists(handle, code, length)) return nlp_fail(u.run, missing, {code});
    nl_balance_entry entry{};
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
    const int fresh = list_find_or_new(account ? 'A' : 'N', key, &entry, &u.moves);
    move_entry(entry, account, m, period, base, rept, below_current, u.period_flags);
    if (fresh) ll_write(&u.moves, &entry);
    else ll_rewrite(&u.moves, &entry);
    return 0;
}

// The account currency of an account row (blank for the base currency).
std::string account_currency(int handle, const std::string& code) {
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
    std::vector<char> row(nl_layout::ACC_ROW);
    if (ARead(handle, DBI_EQUAL, key, 1, 0, row.data(), nl_layout::ACC_ROW) < 0) return "";
    return nlp_trimmed(std::string(row.data() + nl_layout::ACC_CURRENCY, strnlen(row.data() + nl_layout::ACC_CURRENCY, 3)));
}

// The account part of a row's balance code ("" without accounts).
std::string row_account(const nlp_run& run, const std::string& code) {
    if (run.cc_length <= 0) return "";
    const size_t from = static_cast<size_t>(run.cc_length + 1);
    return from < code.size() ? code.substr(from, static_cast<size_t>(run.ac_length)) : "";
}

// A balance row a transaction row moves: a level of its code in nlmast.m,
// or of its account in nlacc.m. Ordered as the balance lists apply them
// (accounts first, then codes, each by key): the one order in which every
// posting takes them.
struct balance_level {
    bool account = false;
    std::string code;
    bool operator<(const balance_level& other) const {
        if (account != other.account) return account;
        return code < other.code;
    }
};

// The levels whose balances a row moves, in the order the pass moves them:
// its code's, then its account's.
std::vector<balance_level> balance_levels(const nlp_run& run, const nlp_work_row& row) {
    std::vector<balance_level> levels;
    const std::string code = nlp_trimmed(std::string(row.tran.balance_key + 2, 16));
    std::string previous;
    for (int i = 0; i < NL_SEGMENTS && run.code_lengths[i] > 0; ++i) {
        const size_t len = static_cast<size_t>(codeseg_length(run.code_lengths, i + 1));
        const std::string level = code.substr(0, len);
        if (level == previous) continue;
        previous = level;
        levels.push_back({false, level});
    }
    const std::string account = row_account(run, code);
    previous.clear();
    for (int i = 0; !account.empty() && i < 4 && run.ac_lengths[i] > 0; ++i) {
        const size_t len = static_cast<size_t>(codeseg_length(run.ac_lengths, i + 1));
        const std::string level = account.substr(0, len);
        if (level == previous) continue;
        previous = level;
        levels.push_back({true, level});
    }
    return levels;
}

// The levels of the row's code and account. 0, or -1 with the failure set.
int move_balances(update_pass& u, const nlp_work_row& row) {
    nlp_run& run = u.run;
    const std::string code = nlp_trimmed(std::string(row.tran.balance_key + 2, 16));
    const int period = std::atoi(std::string(row.tran.balance_key + 18, 2).c_str());
    const bool below_current = period < std::atoi(run.nlperiod);
    const double base = row.tran.base_amount;
    double rept = row.tran.report_amount;

    const movement m = nominal_movement(run, period);
    switch (run.header.year_indicator[0]) {
    case ' ':
    case '\0':
        run.posted_year = true;
        if (period == std::atoi(run.nlperiod)) run.posted_period = true;
        break;
    case 'A': run.posted_adjustment = true; break;
    case 'O': run.posted_year = true; break;
    case 'N':
    case 'P':
    case 'L':
        if (run.vote_rules) run.posted_year = true;
        break;
    default: break;
    }
    const std::string account = row_account(run, code);
    if (!account.empty() && account_currency(u.acc, account).empty() && (run.multfor || !run.forcurr[0])) rept = base;
    const movement am = account_movement(run);
    for (const balance_level& level : balance_levels(run, row))
        if (move_level(u, level.account, level.code, level.account ? am : m, period, base, rept, below_current) != 0)
            return -1;
    return 0;
}

// The journal-text rows of a journal line's transaction.
void link_journal_texts(update_pass& u, const nlp_work_row& row, const char* number) {
    const std::string ref(row.tran.reference, strnlen(row.tran.reference, 10));
    const std::string part(row.text_part, strnlen(row.text_part, sizeof row.text_part));
    const std::string line(row.text_line, strnlen(row.text_line, sizeof row.text_line));
    char key[64];
    std::snprintf(key, sizeof key, "NL001 %-10.10s%-10.10s%-4.4s%-16.16s", ref.c_str(), part.c_str(), line.c_str(),
                  "");
    cegtext_nl001_set(key, ref.c_str(), number);
    if (u.texts_header_done) return;
    std::snprintf(key, sizeof key, "NL001 %-10.10s%-30.30s", ref.c_str(), "");
    cegtext_nl001_set(key, ref.c_str(), "");
    u.texts_header_done = true;
}

// The direct-posting flag of a code ('G' numbers from NLSEQGROUP).
char code_kind(update_pass& u, const std::string& code) {
    if (u.run.balance_mode == 2) {
        const auto it = u.run.code_kinds.find(code);
        return it == u.run.code_kinds.end() ? ' ' : it->second;
    }
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
    std::vector<char> row(nl_layout::MAST_ROW);
    if (ARead(u.mast, DBI_EQUAL, key, 1, 0, row.data(), nl_layout::MAST_ROW) < 0) return ' ';
    return row[nl_layout::MAST_DIRECT];
}

bool skipped(const nlp_run& run, const nlp_work_row& row) {
    // A vote-ledger row whose base amount rounds to nothing posts nothing.
    if (run.vote_rules) return pellround(row.tran.base_amount, run.localdec) == 0;
    return !run.postzero && pellround(row.tran.base_amount, 6) == 0 && pellround(row.tran.report_amount, 6) == 0;
}

// Writes the transaction row with its extension columns.
int write_transaction(update_pass& u, nlp_work_row& row, const char* number) {
    std::memset(row.tran.sequence, 0, sizeof row.tran.sequence);
    std::memcpy(row.tran.sequence, number, kNumberWidth);
    const char flag = u.run.header.year_indicator[0];
    if (u.run.vote && (flag == 'P' || flag == 'L')) {
        // The vote ledger keeps its postings of an earlier period and of
        // last year in nlprAt as well; last year's only there.
        if (AWrite(u.prat.get(), &row.tran, sizeof row.tran, 1) < 0)
            return nlp_fail(u.run, "nltran_write_failed", {std::string(number, kNumberWidth)});
        if (flag == 'L') return 0;
    }
    FXMarkColumns(kNltranFile, kNltraneFile);
    if (u.run.switch_0838 && std::strncmp(row.tran.origin, "PI", 2) == 0) FXMarkColumns(kNltranFile, kNltrnvpFile);
    if (FileWritex(kNltranFile, -1, u.run.nltran.get(), &row.tran, &row.x, 1, sizeof row.tran, sizeof row.x) < 0)
        return nlp_fail(u.run, "nltran_write_failed", {std::string(number, kNumberWidth)});
    if (u.run.switch_texts && row.tran.origin[0] == 'N') link_journal_texts(u, row, number);
    return 0;
}

// Mode 0 rewrites the balance rows one by one as it goes, so it takes every
// row it is to rewrite first, before it writes anything, each at one try
// and in the order of their keys, the order every posting shares: two
// clerks who post to the same rows then never hold one each while waiting
// for the other's. When a row is held by another user, the pass gives back
// every row it took and waits for that one with nothing of its own held (a
// clerk paces the tries with the pop-up; a run without one gives up after
// about a minute), then takes them all again from the first. A level that
// is missing is left for the pass to refuse where it meets it. 0, or -1
// with the failure set.
int lock_balances(update_pass& u) {
    std::set<balance_level> levels;
    nlp_work_row row{};
    char key[80] = {};
    for (int s = ARead(u.run.work.get(), DBI_FIRST, key, 2, 0, &row, sizeof row); s >= 0;
         s = ARead(u.run.work.get(), DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (skipped(u.run, row)) continue;
        for (balance_level& level : balance_levels(u.run, row)) levels.insert(std::move(level));
    }
    const std::vector<balance_level> order(levels.begin(), levels.end());
    const auto popup = [](const balance_level& level) {
        return level.account ? "account_code_locked" : "account_locked";
    };
    const auto length = [](const balance_level& level) {
        return level.account ? nl_layout::ACC_ROW : nl_layout::MAST_ROW;
    };
    size_t held = 0;
    const int status = rows_take_in_order(
        order.size(),
        [&](size_t i) {
            std::vector<char> balance(static_cast<size_t>(length(order[i])));
            char row_key[32];
            std::snprintf(row_key, sizeof row_key, "%-16.16s", order[i].code.c_str());
            return ARead(order[i].account ? u.acc : u.mast, DBI_EQUAL, row_key, 1, 1, balance.data(),
                         length(order[i]));
        },
        [&u] {
            dbi_unlock(u.mast, 0);
            if (u.acc >= 0) dbi_unlock(u.acc, 0);
        },
        [&](size_t i) {
            std::vector<char> balance(static_cast<size_t>(length(order[i])));
            return read_balance_locked(order[i].account ? u.acc : u.mast, order[i].code, balance.data(),
                                       length(order[i]), popup(order[i]));
        },
        &held);
    return status == 0 ? 0 : nlp_fail(u.run, popup(order[held]), {order[held].code});
}

// postln: one row of the work table. 0, or -1 with the failure set.
int post_row(update_pass& u, nlp_work_row& row) {
    nlp_run& run = u.run;
    if (skipped(run, row)) {
        // The list mode writes every row left in the work table.
        if (run.balance_mode == 1 && AErase(run.work.get()) < 0) return nlp_fail(run, "work_file_error");
        return 0;
    }
    const std::string code = nlp_trimmed(std::string(row.tran.balance_key + 2, 16));
    const bool group = code_kind(u, code) == 'G';
    if (run.balance_mode == 0) {
        char number[kNumberWidth + 1] = "          ";
        const char* key = group ? "NLSEQGROUP" : "NLSEQUENCE";
        // A last-year row of the vote ledger goes to nlprAt alone, unnumbered.
        const bool unnumbered = run.vote && run.header.year_indicator[0] == 'L';
        if (!unnumbered && seqkey_next(key, number, kNumberWidth) == 0)
            return nlp_fail(run, "sequence_not_taken", {key});
        if (write_transaction(u, row, number) != 0) return -1;
    } else if (run.balance_mode == 1) {
        u.kinds.push_back(group ? 0 : 1);
    } else {
        char* counter = group ? u.grp : u.seq;
        seq_increment(counter, 1, kNumberWidth);
        if (write_transaction(u, row, counter) != 0) return -1;
    }
    return move_balances(u, row);
}

// Mode 2: the blocks of numbers the rows will take, reserved at once.
int reserve_blocks(update_pass& u) {
    int groups = 0;
    int sequences = 0;
    nlp_work_row row{};
    char key[80] = {};
    for (int s = ARead(u.run.work.get(), DBI_FIRST, key, 2, 0, &row, sizeof row); s >= 0;
         s = ARead(u.run.work.get(), DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (skipped(u.run, row)) continue;
        if (code_kind(u, nlp_trimmed(std::string(row.tran.balance_key + 2, 16))) == 'G') ++groups;
        else ++sequences;
    }
    char end[kNumberWidth + 1] = "";
    if (sequences > 0 && seqkey_reserve_block("NLSEQUENCE", sequences, u.seq, end, kNumberWidth) != 1)
        return nlp_fail(u.run, "sequence_not_taken", {"NLSEQUENCE"});
    if (groups > 0 && seqkey_reserve_block("NLSEQGROUP", groups, u.grp, end, kNumberWidth) != 1)
        return nlp_fail(u.run, "sequence_not_taken", {"NLSEQGROUP"});
    return 0;
}

// Sets a detail-balance key to "NO"; a missing key is left alone.
int reset_key(nlp_run& run, const char* name) {
    const int status = syskey_set_yes_no(name, run.sysdir, 0);
    if (status >= 0 || status == MISSING) return 0;
    return nlp_fail(run, "system_key_locked", {name});
}

// The end of the pass: the lists applied, the transactions of mode 1
// written, the detail-balance keys reset.
int end_pass(update_pass& u) {
    nlp_run& run = u.run;
    if (run.balance_mode != 0) {
        if (nl_list_apply(&u.moves, u.period_flags, {u.mast, u.acc}) != 0)
            return nlp_fail(run, "balance_write_failed", {""});
    }
    if (run.balance_mode == 1 && !u.kinds.empty()) {
        int groups = 0;
        for (const char k : u.kinds) groups += k == 0 ? 1 : 0;
        const int sequences = static_cast<int>(u.kinds.size()) - groups;
        if (nl_seq_reserve(u.seq, u.grp, groups, sequences, run.sysdir) != 1)
            return nlp_fail(run, "sequence_not_taken", {"NLSEQUENCE"});
        if (nl_trans_write_list(run.nltran.get(), run.work.get(), u.kinds.data(), static_cast<int>(u.kinds.size()), u.seq,
                                u.grp) != 0)
            return nlp_fail(run, "nltran_write_failed", {""});
    }
    if (run.posted_period && reset_key(run, "NLPDETBAL") != 0) return -1;
    if (run.posted_year && reset_key(run, "NLYDETBAL") != 0) return -1;
    if (run.posted_adjustment && reset_key(run, "NLADETBAL") != 0) return -1;
    if ((run.balance_mode != 0 || run.posted_adjustment) && reset_key(run, "NLADJPRINT") != 0) return -1;
    return 0;
}

}  // namespace

int nlp_update_pass(nlp_run& run) {
    update_pass u(run);
    if (run.vote) {
        auto open = [&run](const char* table, dbi_handle& into) {
            int h = -1;
            const std::string path = nlp_table_path(run, table);
            if (!path.empty()) AOpen(path.c_str(), nullptr, 2, &h, 1, 0);
            into.reset(h);
            return h;
        };
        u.mast = open("nlmast.m", u.own_mast);
        u.acc = run.cc_length > 0 ? open("nlacc.m", u.own_acc) : -1;
        const char flag = run.header.year_indicator[0];
        if ((flag == 'P' || flag == 'L') && open("nlprAt", u.prat) < 0) return nlp_fail(run, "nltran_not_found");
    } else {
        u.mast = FileOpen(nl_layout::MAST_FILE, 3);
        u.acc = run.cc_length > 0 ? FileOpen(nl_layout::ACC_FILE, 3) : -1;
    }
    if (u.mast < 0) return nlp_fail(run, "nl_not_found");
    if (run.cc_length > 0 && u.acc < 0) return nlp_fail(run, "acc_file_not_found");
    if (run.balance_mode != 0) {
        nl_balance_list_create(&u.moves);
        u.moves_made = true;
    }

    dbi_transaction transaction;
    if (transaction.status() < 0) return nlp_fail(run, "nl_posting_failed");
    // Taking the rows first spares a clerk who waits for one from holding
    // the pass's writes meanwhile. Inside a caller's transaction that has
    // written, his writes stay open whatever the pass does: the pass then
    // takes its rows as it goes, its number series first, behind which the
    // other clerk's posting of the same rows waits without a question.
    if (run.balance_mode == 0 && !dbi_idle_holds_writes() && lock_balances(u) != 0) return -1;
    if (run.balance_mode == 2 && reserve_blocks(u) != 0) return -1;

    nlp_work_row row{};
    char key[80] = {};
    int status = ARead(run.work.get(), DBI_FIRST, key, 2, 0, &row, sizeof row);
    for (; status >= 0; status = ARead(run.work.get(), DBI_NEXT, key, 2, 0, &row, sizeof row))
        if (post_row(u, row) != 0) return -1;
    if (status != ENDFILE && status != MISSING) return nlp_fail(run, "work_file_error");
    if (end_pass(u) != 0) return -1;
    if (transaction.commit() < 0) return nlp_fail(run, "nl_posting_failed");
    return 0;
}
