// The valuation of one stock movement: which movements are posted, the
// stock line, the contra line chosen by the movement type, the duty and
// landed-cost lines.
#include "common/stock/stock_posting/stock_posting.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/movement_accounts/movement_accounts.h"
#include "common/stock/stock_posting/landed_costs.h"
#include "common/stock/stock_posting/movement_projects.h"
#include "common/stock/stock_posting/posting_internal.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/movement_accounts.h"
#include "tables/po_variance.h"
#include "tables/stock.h"
#include "tables/stock_nominal.h"
#include "tables/stock_posting.h"

namespace {

// Names the table to posting_write_failed when the final commit of stock_movement_post fails.
constexpr int STNLMOV_FILE_NUMBER = 462;

// Extension slots of stnlref.m: the first account of each group of four
// (material, labour, overhead, out-work) and the single accounts.
enum ext_group {
    // Positions handed to stnlref_ext_slot. group_of adds 0 to 3 to a group's base, so the bases
    // must stay four apart: EXT_WO_REWORK covers slots 4 to 7, and EXT_WO_ISSUES starts at 8.
    EXT_WO_FIN = 0,
    EXT_WO_REWORK = 4,
    EXT_WO_ISSUES = 8,
    EXT_WO_DEKIT = 12,
    EXT_PLAN_VAR = 16,
    EXT_ALT_PLAN_VAR = 20,
    EXT_SUP_PLAN_VAR = 24,
    EXT_ACTUAL_VAR = 28,
    EXT_ALT_ACTUAL_VAR = 32,
    EXT_SUP_ACTUAL_VAR = 36,
    EXT_PO_PPV = 40,
    EXT_PO_PEV = 41,
    EXT_OP_INT_DESP = 43,
    EXT_OP_INT_RETS = 44
};

// Four accounts in the order movement_split_post takes them: material, labour, overhead, out-work.
// Each holds up to 17 characters and the terminator.
struct split_accounts {
    char a[4][18] = {};
};

// The split accounts of the company open (BMNLSP*), read at the first
// split after the company was opened.
struct kept_split {
    split_accounts accounts;
    bool loaded = false;
};
// The function-local static is built on first use, so the callback registered below can reach it
// whatever the order in which static objects are initialised.
kept_split& split_kept() {
    static kept_split k;
    return k;
}

// The variable exists only for its initialiser, which registers the callback at start-up; the
// comma expression then yields true. Putting a default kept_split in place clears loaded, so the
// next bm_split reads the keys again and no account of the previous company is used.
[[maybe_unused]] const bool split_forgotten_on_open =
    (db_on_company_open("stock posting split accounts", [] { split_kept() = kept_split{}; }), true);

// The reference points into the kept copy, whose contents are replaced when a company is opened;
// use it at once and do not hold it across an opening.
const split_accounts& bm_split() {
    kept_split& k = split_kept();
    if (!k.loaded) {
        bm_split_accounts_load(k.accounts.a);
        k.loaded = true;
    }
    return k.accounts;
}

// Null and empty text count as blank, like a field filled with spaces. Only the space character is
// skipped, so a tab makes the text non-blank.
bool blank(const char* s) {
    for (; s && *s; ++s)
        if (*s != ' ') return false;
    return true;
}

// Compares two characters at most, so a longer module name matches by its first two. module must
// not be null; stock_movement_post and ProcessThisType turn null into an empty string first, which
// matches no two-letter name.
bool is_module(const char* module, const char* name) { return std::strncmp(module, name, 2) == 0; }

// The accounts of a group of the extension struct, unresolved.
split_accounts group_of(const stnlref_x& ext, int first) {
    split_accounts g;
    for (int i = 0; i < 4; ++i) stnlref_ext_slot(&ext, first + i, g.a[i]);
    return g;
}

void split_over(const split_accounts& g, int direction, char letter, stnlmov_row& rec, const movement_block& block) {
    movement_split_post(g.a[0], g.a[1], g.a[2], g.a[3], direction, letter, rec, block);
}

// A message for the clerk, or a run-log line in a run without one.
void tell(const std::string& text) {
    if (st_settings().run_mode >= 2) runlog_write(text);
    else poplist({text});
}

// Gives the block its value back on every way out.
class value_kept {
public:
    // Takes the value before stock_movement_post deducts from it: a receipt entered at 100 and
    // posted at 90 leaves the block at 100 again. The guard keeps a reference, so the block must
    // outlive it.
    explicit value_kept(movement_block& block) : block_(block), value_(block.value) {}
    ~value_kept() { block_.value = value_; }
    value_kept(const value_kept&) = delete;
    value_kept& operator=(const value_kept&) = delete;

private:
    movement_block& block_;
    double value_;
};

// Forgets the movement under way on every way out.
class movement_scope {
public:
    // The whole previous movement is saved before any field is overwritten, so a posting started
    // inside another one hands the outer movement back when it ends. The scope stores the address
    // of the caller's block, which is therefore current only while the scope lives.
    movement_scope(char type, char letter, const char* module, movement_block& block) {
        posting_movement& m = posting_current();
        saved_ = m;
        m.type = type;
        m.letter = letter;
        std::snprintf(m.module, sizeof m.module, "%.2s", module);
        m.block = &block;
    }
    ~movement_scope() { posting_current() = saved_; }
    movement_scope(const movement_scope&) = delete;
    movement_scope& operator=(const movement_scope&) = delete;

private:
    posting_movement saved_;
};

char* slot_account(const stnlref_row& ref, int slot, char* account) { return stnlref_slot(ref, slot, account); }

// The account key of the letter (a blank name for none).
const char* letter_key(char letter) {
    // The fallback to a one-space name means the callers can pass the result on without a null
    // test.
    const char* key = st_nl_account_key(letter);
    return key ? key : " ";
}

// What the contra step leaves: the contra account and whether the call
// ends after the type's own lines.
struct contra_result {
    // Starts as the stock account in contra_of_type and is replaced by the types that have an
    // account of their own.
    char account[18] = {};
    // The two variance accounts are filled only for types 'B' and 'G' of module "po" and stay
    // empty otherwise.
    char ppv[18] = {};
    char pev[18] = {};
    // When true, stock_movement_post commits and returns at once: no contra, duty or landed-cost
    // line follows.
    bool ends = false;
};

}  // namespace

// Everything is copied, so the deductions made on the block during posting do not reach the stock
// movement. The decimals and the cost-update mode come from the settings, the amounts and the
// order from the movement.
movement_block movement_block_of(const stock_settings& s, const stock_movement& move) {
    movement_block b;
    b.value_dp = s.value_dp;
    b.value = move.value;
    b.labour = move.labour;
    b.overhead = move.overhead;
    b.outwork = move.outwork;
    b.cost_update_mode = s.cost_update_mode;
    b.legal_deduction = move.fiscal_value;
    field_set(b.order_number, move.po_number);
    field_set(b.order_line, move.po_line);
    return b;
}

// The key lists account letters, not movement types: the type, module and direction are first
// turned into a letter, and that letter is looked up. With the list "AB", a movement whose letter
// is 'B' gives -1 and one whose letter is 'C' gives 0.
int ProcessThisType(char type, const char* module, int direction) {
    const char* mod = module ? module : "";
    const char letter = movement_account_letter(type, mod, direction);
    if (letter == 0) {
        tell(fmsg("process_type_invalid", std::string(1, type)));
        return 0;
    }
    const char* key = is_module(mod, "sc") && using_project("DA0553", 0) ? "SCNLMOVTYP" : "STNLMOVTYP";
    const std::string letters(rtrim(syskey_get(key, "00")));
    return letters.find(letter) != std::string::npos ? -1 : 0;
}

void stmovpost_flag_set() {
    char value[40] = {};
    if (!syskey_copy("STMOVPOST", value)) return;
    // Trailing blanks are dropped before comparing, so a padded YES counts as set and the key is
    // not written again with each movement.
    if (std::string(rtrim(std::string_view(value, strnlen(value, 32)))) == "YES") return;
    syskey_set("STMOVPOST", "YES");
}

void bm_split_accounts_load(char accounts[4][18]) {
    static const char* const keys[4] = {"BMNLSPMAT", "BMNLSPLAB", "BMNLSPOVH", "BMNLSPSUB"};
    // Pads or cuts each account to exactly 16 characters. An empty key thus becomes 16 spaces,
    // which blank() recognises when stock_movement_post decides whether to split.
    for (int i = 0; i < 4; ++i) std::snprintf(accounts[i], 18, "%-16.16s", syskey_get(keys[i], "00"));
}

namespace {

// The contra account of the movement type and the lines a type writes in
// place of the contra line (Data: the table of movement types).
contra_result contra_of_type(char type, const char* module, char letter, int direction, const char* department,
                             const char* stock_account, const stnlref_row& ref, const stnlref_x& ext,
                             const scnlref_row& sc, stnlmov_row& rec, movement_block& block) {
    // A type that sets no account below, such as 'w' with both switches off, keeps the stock
    // account for its contra line.
    contra_result c;
    std::snprintf(c.account, sizeof c.account, "%s", stock_account);
    const char* key = letter_key(letter);
    const bool bm_prpost = using_bm_prpost() != 0;
    const bool da0501 = using_project("DA0501", 0) != 0;
    const bool dept = department && !blank(department);
    // Copies the raw account of slot n into c.account, then resolves it in place with the key of
    // the movement's letter; the wildcard mode differs for type 'I' only.
    auto slot = [&](int n, int wildcard = NL_WILDCARD_PLAIN) {
        slot_account(ref, n, c.account);
        nl_account_from_key(c.account, key, wildcard);
    };
    // Needed by movement_variance_post, which takes both accounts when the receipt's history row
    // is found.
    auto po_variance_accounts = [&] {
        stnlref_ext_slot(&ext, EXT_PO_PPV, c.ppv);
        nl_account_from_key(c.ppv, "STNLPPVACC", NL_WILDCARD_PLAIN);
        stnlref_ext_slot(&ext, EXT_PO_PEV, c.pev);
        nl_account_from_key(c.pev, "STNLPEVACC", NL_WILDCARD_PLAIN);
    };
    // The split lines replace the contra line. They pass the direction itself while the stock side
    // passes inverted, which gives opposite signs: for an issue the stock parts are negative and
    // these positive, for a receipt the reverse.
    auto ends_with_split = [&](int group, int dir) {
        split_over(group_of(ext, group), dir, letter, rec, block);
        c.ends = true;
    };
    auto ends_with_project_list = [&] {
        movement_project_list_post(direction, letter, rec);
        c.ends = true;
    };
    switch (type) {
        // Types '1' to '6' need no single contra account, as each posts straight to its group;
        // type '1' uses extension slots 20 to 23.
        case '1': ends_with_split(EXT_ALT_PLAN_VAR, direction); break;
        case '2': ends_with_split(EXT_ALT_ACTUAL_VAR, direction); break;
        case '3': ends_with_split(EXT_SUP_PLAN_VAR, direction); break;
        case '4': ends_with_split(EXT_SUP_ACTUAL_VAR, direction); break;
        case '5': ends_with_split(EXT_PLAN_VAR, direction); break;
        case '6': ends_with_split(EXT_ACTUAL_VAR, direction); break;
        case 'B':
            slot(STNL_SLOT_BAD_GOODS);
            if (is_module(module, "po")) po_variance_accounts();
            break;
        case 'D': slot(STNL_SLOT_DESPATCH); break;
        case 'F':
            slot(STNL_SLOT_FINISHED);
            // The project switch is tested first, so the split applies only when it is off. With
            // neither, the account just resolved gets an ordinary contra line. Types 'K' and 'W'
            // follow the same order.
            if (bm_prpost) ends_with_project_list();
            else if (da0501) ends_with_split(EXT_WO_FIN, direction);
            break;
        case 'G':
            if (is_module(module, "po")) {
                slot(STNL_SLOT_PO_RECEIPT);
                po_variance_accounts();
            } else {
                slot(STNL_SLOT_GRN);
            }
            break;
        case 'I': slot(STNL_SLOT_ISSUE, NL_WILDCARD_ISSUE); break;
        case 'J':
            // Only the project list ends the call here; after movement_project_issue the ordinary
            // contra line on c.account still follows.
            if (bm_prpost) ends_with_project_list();
            else if (syskey_yes("PR_INSTAL", "00"))
                movement_project_issue(ref, stock_account, c.account, rec, block);
            break;
        case 'K':
            slot(STNL_SLOT_DEKIT);
            if (bm_prpost) ends_with_project_list();
            else if (da0501) ends_with_split(direction == 1 ? EXT_WO_REWORK : EXT_WO_DEKIT, direction);
            break;
        case 'P': slot(STNL_SLOT_PRODUCTION); break;
        case 'Q': slot(STNL_SLOT_ADJUST); break;
        case 'R':
            if (is_module(module, "op")) {
                // The department account needs both the project and a non-blank department;
                // otherwise the sales return slot applies. Types 'S' and 'V' choose in the same
                // way.
                if (using_project("DA0432", 0) && dept) {
                    stnlref_ext_slot(&ext, EXT_OP_INT_RETS, c.account);
                    nl_account_from_key(c.account, "STNLOPIRAC", NL_WILDCARD_DEPT_CC);
                } else {
                    slot(STNL_SLOT_SALES_RETURN);
                }
            } else {
                slot(STNL_SLOT_CUST_RETURN);
            }
            break;
        case 'S':
        case 'V':
            if (using_project("DA0432", 0) && dept) {
                stnlref_ext_slot(&ext, EXT_OP_INT_DESP, c.account);
                nl_account_from_key(c.account, "STNLOPIIAC", NL_WILDCARD_DEPT_CC);
            } else {
                slot(STNL_SLOT_SALES_ISSUE);
            }
            break;
        case 'T': slot(STNL_SLOT_TRANSFER); break;
        case 'W':
            slot(STNL_SLOT_WO_ISSUE);
            if (bm_prpost) ends_with_project_list();
            else if (da0501) ends_with_split(EXT_WO_ISSUES, direction);
            break;
        case 'X': slot(STNL_SLOT_WRITE_OFF); break;
        case 'Y':
        case 'Z': {
            // The source account is passed on as read from the slot, without being resolved here.
            char source[18];
            slot_account(ref, STNL_SLOT_WO_ISSUE, source);
            movement_project_breakdown(type, source, ext, letter, rec, block);
            c.ends = true;
            break;
        }
        case 'q':
            std::snprintf(c.account, sizeof c.account, "%.17s", sc.adj_acc);
            nl_account_from_key(c.account, "SCNLADJACC", NL_WILDCARD_PLAIN);
            break;
        case 'w':
            // The second half of a pair: the stock step has already called movement_bookings_write
            // with 1 under the same condition.
            if (bm_prpost && is_module(module, "ww")) {
                movement_bookings_write(letter, 2);
                c.ends = true;
            } else if (da0501) {
                ends_with_split(EXT_WO_ISSUES, direction);
            }
            break;
        default: break;
    }
    return c;
}

}  // namespace

// One record, rec, serves all the lines in turn: stock, contra or its replacement, duty, then
// landed costs. Each step overwrites the account and amount the step before left, so the order
// matters.
void stock_movement_post(char type, const char* module, const stock_row& stock, const char* reference,
                         const char* description, const char* date, int direction, movement_block& block,
                         const char* department, double duty) {
    const char* mod = module ? module : "";
    const char letter = movement_account_letter(type, mod, direction);
    movement_wildcard_module_set(mod);
    // Tested before ProcessThisType, so a type 'N' movement ends without the invalid-type message.
    if (type == 'N') return;
    if (!ProcessThisType(type, mod, direction)) return;

    // The table is opened (and a clerk told while the posting run holds
    // it) before the movement's writes begin, so that no wait holds the
    // store.
    posting_table_open();
    // Locals are destroyed in reverse order, so on a return the current movement and the block's
    // value are restored before the transaction object goes.
    dbi_transaction transaction;
    value_kept value_guard(block);
    movement_scope current(type, letter, mod, block);

    stmovpost_flag_set();
    movement_wildcard_context_set(&stock, department);

    const bool bm_prpost = using_bm_prpost() != 0;
    // A 'W' or 'K' movement on a stock record without a warehouse; only these can have their stock
    // line split by the company's split accounts.
    const bool transfer = (type == 'W' || type == 'K') && blank(std::string(field_text(stock.warehouse)).c_str());
    bool split_flag = transfer;
    if (split_flag && !bm_prpost && (using_any_da0403_da0501())) {
        const split_accounts& s = bm_split();
        // One blank account among the four is enough to drop the split and post a single stock
        // line instead. Under the project switch this check is not made.
        for (const auto& a : s.a)
            if (blank(a)) split_flag = false;
    }

    char code[8] = {};
    std::snprintf(code, sizeof code, "%.3s", stock.st_nl_cat);
    stnlref_row ref{};
    stnlref_x ext{};
    stnlref_read(code, &ref, &ext);
    scnlref_row sc{};
    char stock_account[18] = {};
    // strchr also finds the terminating zero of the list, so the last test keeps a zero type from
    // counting as a subcontract type.
    const bool subcontract = using_project("DA0553", 0) && std::strchr("YZqx", type) && type;
    if (subcontract) {
        scnlref_read(code, &sc);
        std::snprintf(stock_account, sizeof stock_account, "%.17s", sc.wip_acc);
        nl_account_from_key(stock_account, "SCNLWIPACC", NL_WILDCARD_PLAIN);
    } else {
        slot_account(ref, STNL_SLOT_STOCK, stock_account);
        nl_account_from_key(stock_account, "STNLBSACC", NL_WILDCARD_PLAIN);
    }

    stnlmov_row rec{};
    const char* refer = reference ? reference : "";
    posting_account_set(rec, stock_account);
    std::snprintf(rec.description, sizeof rec.description, "%.60s", description ? description : "");
    std::snprintf(rec.reference, sizeof rec.reference, "%-10.10s", refer);
    if (using_project("DA0552", 0)) std::snprintf(rec.long_reference, sizeof rec.long_reference, "%-14.14s", refer);
    std::snprintf(rec.move_date, sizeof rec.move_date, "%.8s", date ? date : "");
    const bool pr_instal = syskey_yes("PR_INSTAL", "00") != 0;
    // The contra step sets this flag again without testing bm_prpost, because a type 'J' under
    // that switch has already ended in contra_of_type.
    std::snprintf(rec.project_flag, sizeof rec.project_flag, "%s", pr_instal && type == 'J' && !bm_prpost ? "Y" : "N");

    // A purchase receipt is posted at its value less the legal-paper share
    // and the landed costs, which have lines of their own.
    const bool po_receipt = is_module(mod, "po") && type == 'G';
    const landed_cost_block& landed = landed_block();
    // The deductions change the block itself, since the split and variance functions read the
    // value from there. A receipt of 100 with a legal share of 5 and landed costs of 3 and 2 is
    // posted at 90.
    if (po_receipt && using_legal_paper_doc() != 0)
        block.value -= pellround(block.legal_deduction, block.value_dp, 0);
    if (po_receipt && landed.found && block.cost_update_mode != 2) {
        if (landed.ten_mode)
            for (double a : landed.actual) block.value -= pellround(a, block.value_dp, 0);
        else
            for (double a : landed.cost) block.value -= pellround(a, block.value_dp, 0);
    }
    const double v = block.value;
    // The direction handed to the split functions for the stock side: 1 for a receipt, so the
    // parts are positive, and 0 for anything else.
    const int inverted = direction == 0 ? 1 : 0;

    // The stock line.
    rec.amount = movement_value_round(direction == 1 ? -v : v);
    if (type >= '1' && type <= '6') {
        char g[4][18];
        // For types '1' to '6' the stock side goes to the works-order issue accounts, slots 8 to
        // 11, instead of the stock account; contra_of_type then posts the other side to the type's
        // variance group.
        for (int i = 0; i < 4; ++i) stnlref_ext_slot(&ext, EXT_WO_ISSUES + i, g[i]);
        movement_split_post(g[0], g[1], g[2], g[3], inverted, letter, rec, block);
    } else if (bm_prpost) {
        if ((is_module(mod, "bm") && std::strchr("FKW", type)) || (is_module(mod, "st") && type == 'J')) {
            if (split_flag) {
                // Without a warehouse, the project layer is posted from the account of BMNLMATACC
                // in place of the stock account.
                char account[18] = {};
                nl_account_from_key(account, "BMNLMATACC", NL_WILDCARD_PLAIN);
                posting_account_set(rec, account);
            }
            movement_project_layer_post(inverted, letter, rec);
        } else if (is_module(mod, "ww") && type == 'w') {
            movement_bookings_write(letter, 1);
        } else {
            posting_line_write(rec);
        }
    } else if (split_flag && using_any_da0403_da0501() && rec.amount != 0) {
        const split_accounts& s = bm_split();
        movement_split_post(s.a[0], s.a[1], s.a[2], s.a[3], inverted, letter, rec, block);
    } else if (rec.amount != 0) {
        posting_line_write(rec);
    }

    // The contra line, or the lines the type writes in its place.
    const contra_result contra =
        contra_of_type(type, mod, letter, direction, department, stock_account, ref, ext, sc, rec, block);
    // The type has written its own lines in place of the contra line, so the transaction is
    // committed here; leaving that out would skip the commit below as well.
    if (contra.ends) {
        if (transaction.commit() < 0) posting_write_failed(STNLMOV_FILE_NUMBER, DBI_ERROR);
        return;
    }
    posting_account_set(rec, contra.account);
    // Only a receipt is reduced by the duty, which gets its own line below. With v at 100 and duty
    // at 10 the stock line is 100, the contra line -90 and the duty line -10, which add up to 0.
    rec.amount = movement_value_round(direction == 1 ? v : direction == 0 ? -(v - duty) : -v);
    std::snprintf(rec.project_flag, sizeof rec.project_flag, "%s", pr_instal && type == 'J' ? "Y" : "N");
    if (bm_prpost) {
        posting_line_write(rec);
    } else if (is_module(mod, "po")) {
        povhst_row history{};
        if (povhst_receipt_find(block, refer, history)) {
            // The order counts: the cost is set on the history row first, movement_variance_post
            // then stores the variances in it, and only the rewrite saves them. rec must already
            // hold the contra amount, which the variance lines share out.
            movement_receipt_cost_set(history, stock, block);
            movement_variance_post(rec, block, contra.account, contra.ppv, contra.pev, history, type, letter);
            movement_history_rewrite(history);
        } else {
            // With no history row there is nothing to set the variances against, so the whole
            // amount goes to the contra account.
            posting_line_write(rec);
        }
    } else {
        posting_line_write(rec);
    }

    // The duty line.
    if (duty != 0) {
        char account[18] = {};
        nl_account_from_key(account, "STNLDUTY", NL_WILDCARD_PLAIN);
        posting_account_set(rec, account);
        rec.amount = movement_value_round(-duty);
        posting_line_write(rec);
    }

    // The landed-cost lines.
    if (po_receipt && landed.found) {
        // Type 'G' never sets ends in contra_of_type, so the early return does not skip these
        // lines. The copy starts from the record as the previous line left it, and rec itself is
        // not touched by the landed-cost functions.
        const stnlmov_row copy = rec;
        if (landed.ten_mode) landed_post_ten(copy);
        else landed_post_four(copy);
    }
    // The commit can fail even after each write succeeded, so its status is tested too and a
    // failure is reported like a failed write.
    if (transaction.commit() < 0) posting_write_failed(STNLMOV_FILE_NUMBER, DBI_ERROR);
}
