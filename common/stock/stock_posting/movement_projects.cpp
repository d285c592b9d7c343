// The project side of stock movement posting.
#include "common/stock/stock_posting/movement_projects.h"

#include <cstring>
#include <string>

#include "common/ledgers/batches/run_logs.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/stock/project_costs/project_costs.h"
#include "common/stock/movement_accounts/movement_accounts.h"
#include "common/stock/stock_posting/posting_internal.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/project_costs.h"
#include "tables/stock_nominal.h"
#include "tables/stock_posting.h"

namespace {

// Posts the project side of stock movements: nominal lines, project lines, the split of a works
// movement over its cost elements, and the project lists. Other programs plug in through function
// pointers kept in one shared table, and the movement being posted is described by one shared
// context. Both must be filled in before posting starts. A missing bookings or project line writer
// stops the posting when it is needed, while the other hooks are optional and their absence
// selects a fallback. An issue finds its account through the check hook, then writes the nominal
// pair and the project line.
struct project_hooks {
    movement_pr_line_fn line = nullptr;
    movement_pr_check_fn check = nullptr;
    movement_wo_buffer_fn wo_buffer = nullptr;
    movement_wo_period_fn wo_period = nullptr;
    movement_bookings_fn bookings = nullptr;
    ws_expense_codes_load_fn ws_load = nullptr;
    ws_nl_codes_fn ws_machine = nullptr;
    ws_nl_codes_fn ws_labour = nullptr;
};

// Created on first use, so a program may register its hooks during static initialisation.
project_hooks& hooks() {
    static project_hooks h;
    return h;
}

// Null counts as blank, as does an empty string.
bool blank(const char* s) {
    for (; s && *s; ++s)
        if (*s != ' ') return false;
    return true;
}

std::string first_two(const char* key) { return std::string(syskey_get(key, "00")).substr(0, 2); }

// One NL posting work-file detail line of a project issue (and its euro
// line under DA0659).
void nl_line_write(FILE* file, const movement_project_ctx& ctx, const char* account, double amount, bool first) {
    nl_posting_line line{};
    std::snprintf(line.nlcode, sizeof line.nlcode, "%.16s", account);
    std::snprintf(line.journal_no, sizeof line.journal_no, "%.10s", ctx.reference);
    std::snprintf(line.journal_date, sizeof line.journal_date, "%.8s", ctx.date);
    std::snprintf(line.journal_desc, sizeof line.journal_desc, "%.20s", ctx.project);
    // The same amount goes in as the journal value and, below, as the transaction amount, since
    // the rate is 1.
    line.journal_value = amount;
    std::snprintf(line.direct, sizeof line.direct, "N");
    std::snprintf(line.origin, sizeof line.origin, "ST");
    std::snprintf(line.period_to, sizeof line.period_to, "%s", first_two("STPERIOD").c_str());
    std::snprintf(line.period_from, sizeof line.period_from, "%s", first_two("NLPERIOD").c_str());
    line.journal_tran = amount;
    line.journal_rept = 0;
    std::snprintf(line.transaction_date, sizeof line.transaction_date, "%.8s", ctx.date);
    line.rate = 1;
    std::snprintf(line.rate_indicator, sizeof line.rate_indicator, "O");
    std::snprintf(line.project, sizeof line.project, "%.20s", ctx.project);
    std::snprintf(line.project2, sizeof line.project2, "%.20s", ctx.expense);
    line.form = NLPF_LONG;
    std::string text;
    if (nlpf_detail_text(line, &text) != 0 || std::fputs(text.c_str(), file) < 0)
        er_fatal(fmsg("st_post_write_failed", "NL posting file", -1));
    // The extra line is written straight after its detail line, and only when the project is in
    // use; both go to the same file, so nothing may be written between them.
    if (!using_project("DA0659", 0)) return;
    nl_posting_emu emu{};
    emu.txn_rate1 = 1;
    // The two lines of a pair carry different operators: "/" on the first and "*" on the second.
    std::snprintf(emu.txn_op1, sizeof emu.txn_op1, "%s", first ? "/" : "*");
    if (nlpf_emu_text(emu, &text) != 0 || std::fputs(text.c_str(), file) < 0)
        er_fatal(fmsg("st_post_write_failed", "NL posting file", -1));
}

// The project period: the later of PRPERIOD and the stock period.
std::string project_period() {
    char stock[8];
    // Year and period are each cut or padded to two characters, so the text has four in a fixed
    // order: year 24 and period 03 give "2403".
    std::snprintf(stock, sizeof stock, "%-2.2s%-2.2s", syskey_get("STYEAR", "00"), syskey_get("STPERIOD", "00"));
    const std::string pr(syskey_get("PRPERIOD", "00"));
    return period_later(pr.c_str(), stock);
}

}  // namespace

// The functions below read this context instead of taking parameters, so values left from an
// earlier movement would go into the next one's lines.
movement_project_ctx& movement_project_context() {
    static movement_project_ctx c;
    return c;
}

// A later call replaces the writer, and null takes it away again. The other setters work the same
// way.
void movement_set_project_line_writer(movement_pr_line_fn writer) {
    hook_note("movement_set_project_line_writer", writer != nullptr);
    hooks().line = writer;
}
void movement_set_project_check(movement_pr_check_fn check) {
    hook_note("movement_set_project_check", check != nullptr);
    hooks().check = check;
}
void movement_set_wo_project_buffer(movement_wo_buffer_fn buffer) {
    hook_note("movement_set_wo_project_buffer", buffer != nullptr);
    hooks().wo_buffer = buffer;
}
void movement_set_wo_project_period(movement_wo_period_fn period) {
    hook_note("movement_set_wo_project_period", period != nullptr);
    hooks().wo_period = period;
}
void movement_set_bookings_writer(movement_bookings_fn writer) {
    hook_note("movement_set_bookings_writer", writer != nullptr);
    hooks().bookings = writer;
}

void movement_set_ws_mapping(ws_expense_codes_load_fn load, ws_nl_codes_fn machine, ws_nl_codes_fn labour) {
    // Noted as set when at least one of the three is given, although the mapping needs all three
    // to work.
    hook_note("movement_set_ws_mapping", load != nullptr || machine != nullptr || labour != nullptr);
    hooks().ws_load = load;
    hooks().ws_machine = machine;
    hooks().ws_labour = labour;
}

// Returns 0 when no loader is registered, which callers see in the same way as a failed mapping. A
// null operation is looked up as an empty one.
int ws_nl_codes_map(const char* operation) {
    if (!hooks().ws_load) return 0;
    char codes[3][21] = {};
    hooks().ws_load(operation ? operation : "", codes);
    return ws_nl_codes_pair(codes);
}

int ws_nl_codes_pair(const char codes[3][21]) {
    // Both mappers are checked before either is called, so the machine codes are not mapped when
    // labour cannot follow. The result is -1 only when both succeed, and labour is not tried after
    // machine fails.
    if (!hooks().ws_machine || !hooks().ws_labour) return 0;
    if (!hooks().ws_machine(codes)) return 0;
    return hooks().ws_labour(codes) ? -1 : 0;
}

void movement_bookings_write(char letter, int list) {
    // Without the works programs' writer the bookings cannot be written;
    // the movement is not posted at all rather than posted in part.
    if (!hooks().bookings) er_fatal(fmsg("st_post_no_writer"));
    hooks().bookings(letter, list);
}

// For a value of 50 the credit account gets -50 and then the debit account 50, so the pair
// balances. Without an open file nothing is written.
void movement_project_nl_lines_write(const char* credit_account, const char* debit_account, double value) {
    const movement_project_ctx& ctx = movement_project_context();
    if (!ctx.nl_file) return;
    nl_line_write(ctx.nl_file, ctx, credit_account, -value, true);
    nl_line_write(ctx.nl_file, ctx, debit_account, value, false);
}

void movement_project_line_write(const char* account, double value) {
    const movement_project_ctx& ctx = movement_project_context();
    // Tested before the writer, so a movement with no project file can be posted without one
    // registered.
    if (!ctx.project_file) return;
    if (!hooks().line) er_fatal(fmsg("st_post_no_writer"));
    movement_project_line line;
    line.context = &ctx;
    std::snprintf(line.period, sizeof line.period, "%.4s", project_period().c_str());
    std::snprintf(line.account, sizeof line.account, "%.16s", account);
    std::snprintf(line.source, sizeof line.source, "ST");
    // The context carries two analysis values, and the project in use decides which of them goes
    // on the line.
    line.analysis = ctx.analysis[using_project("DA0654", 0) ? 1 : 0];
    line.quantity = ctx.quantity;
    line.value = value;
    line.journal = using_project("DA0589", 0) != 0;
    if (hooks().line(ctx.project_file, line) != 0) er_fatal(fmsg("st_post_write_failed", "project posting file", -1));
}

void movement_project_issue(const stnlref_row& ref, const char* stock_account, char* contra_account,
                            stnlmov_row& rec, movement_block& block) {
    (void)rec;
    const movement_project_ctx& ctx = movement_project_context();
    // With neither a project nor an expense code this is not a project issue, and the caller's
    // contra account stays untouched.
    if (blank(ctx.project) && blank(ctx.expense)) return;
    const std::string period = project_period();
    // The sign follows the quantity: a value of 50 with quantity -3 is posted as -50.
    const double value = ctx.quantity < 0 ? -block.value : block.value;
    char nominal[40] = {};
    // With no check registered the result is 0, so the issue takes the fallback account below.
    const int valid =
        hooks().check ? hooks().check(ctx.project, ctx.expense, nominal, 0, 0, period.c_str(), nullptr) : 0;
    if (valid >= 1) {
        // The caller's buffer must hold at least 18 characters. The wildcards are resolved in the
        // contra account alone; the nominal and project lines keep the account the check returned.
        std::snprintf(contra_account, 18, "%.17s", nominal);
        nl_account_from_key(contra_account, "STNLSTIACC", NL_WILDCARD_ISSUE);
        movement_project_nl_lines_write(stock_account, nominal, value);
        movement_project_line_write(nominal, value);
        return;
    }
    const std::string text = fmsg("pr_map_failed", ctx.project, ctx.expense);
    log_header(text.c_str());
    // Told once the posting is stored, so that the clerk reading it holds
    // none of its writes; a posting given up meanwhile tells nothing.
    if (st_settings().run_mode < 2) dbi_after_commit([text] { poplist({text}); });
    // The fallback takes the issue account of the stock reference. The movement is still posted in
    // full, both nominal and project lines, with the failed mapping written to the log.
    stnlref_slot(ref, STNL_SLOT_ISSUE, contra_account);
    nl_account_from_key(contra_account, "STNLSTIACC", NL_WILDCARD_ISSUE);
    movement_project_nl_lines_write(stock_account, contra_account, value);
    movement_project_line_write(contra_account, value);
}

void movement_project_breakdown(char type, const char* source_account, const stnlref_x& ext, char letter,
                                stnlmov_row& rec, movement_block& block) {
    // The amounts are negated below for type Z, and the caller gets its block back as it was; the
    // copy has to be taken first.
    const movement_block saved = block;
    if (type == 'Z') {
        block.value = -block.value;
        block.labour = -block.labour;
        block.overhead = -block.overhead;
        block.outwork = -block.outwork;
    }
    char project[21] = {};
    char expense[4][21] = {};
    // Needs the buffer hook, a successful call and a project that is not blank; otherwise the
    // movement goes to the plain account at the end.
    const bool has_project = hooks().wo_buffer && hooks().wo_buffer(project, expense) && !blank(project);
    auto write = [&](double amount) {
        rec.amount = movement_value_round(amount);
        // Tested after rounding, so an amount that rounds to 0 leaves no line.
        if (rec.amount != 0) movement_line_write(letter, rec, block);
    };
    if (has_project && std::string(rtrim(syskey_get("BMPRMATBRK", "00"))) != "TOTAL") {
        // Material, overhead, labour and out-work, each onto the account
        // of its element for the project.
        const double parts[4] = {block.value - block.labour - block.overhead - block.outwork, block.overhead,
                                 block.labour, block.outwork};
        const int elements[4] = {8, 10, 9, 11};  // wo_issues_mat, _ovh, _lab, _out
        for (int i = 0; i < 4; ++i) {
            char element[18];
            stnlref_ext_slot(&ext, elements[i], element);
            // Called before each line is written, with the record that the line goes out from.
            if (hooks().wo_period) hooks().wo_period(project, expense[i], element, letter, rec);
            write(parts[i]);
        }
    } else if (has_project) {
        // For "TOTAL" the whole value goes out as one line, on the first expense code and the
        // source account.
        if (hooks().wo_period) hooks().wo_period(project, expense[0], source_account, letter, rec);
        write(block.value);
    } else {
        char account[18];
        std::snprintf(account, sizeof account, "%.17s", source_account);
        // A letter without an account key passes a single blank instead of null.
        nl_account_from_key(account, st_nl_account_key(letter) ? st_nl_account_key(letter) : " ", NL_WILDCARD_PLAIN);
        posting_account_set(rec, account);
        write(block.value);
    }
    block = saved;
}

namespace {

void list_post(int direction, char letter, ll_list* list, stnlmov_row& rec) {
    // The list routine receives the movement record as raw bytes, so it depends on the packed
    // layout of that row.
    stprtr_row row{};
    if (!prcost_post_list(direction, letter, list, reinterpret_cast<const char*>(&rec), row))
        posting_write_failed(845, errcode);
}

}  // namespace

// Differs from the layer version below only in the list it posts; a list that cannot be posted is
// reported through posting_write_failed with the current errcode.
void movement_project_list_post(int direction, char letter, stnlmov_row& rec) {
    list_post(direction, letter, prcost_list_move(), rec);
}

void movement_project_layer_post(int direction, char letter, stnlmov_row& rec) {
    list_post(direction, letter, prcost_list_layer(), rec);
}
