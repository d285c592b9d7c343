// The project analysis of works orders.
#include "common/projects/works_projects/works_order_projects.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/projects/project_codes/project_code_levels.h"
#include "common/stock/project_costs/project_costs.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/stock/movement_accounts/movement_accounts.h"
#include "common/stock/stock_posting/movement_projects.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "table_modules/project.h"
#include "table_modules/stock_categories.h"
#include "tables/extensions_projects_works.h"
#include "tables/projects.h"
#include "tables/stock_code_lookups.h"
#include "tables/stock_posting.h"
#include "tables/works_orders.h"

namespace {

constexpr int BMWOH_FILE = 837;
constexpr int BMWOHPR_FILE = 838;
constexpr int BMWODPR_FILE = 839;
constexpr int BMWOD_FILE = 468;
constexpr int HEADER_SLOT = 1;   // headers, and the buffer's extension rows
constexpr int LINES_SLOT = 4;    // the lines of a refresh
constexpr int LOOKUP_SLOT = 1;   // material categories and projects
constexpr int ORDER_NUMBER = 10;  // characters of a works order number

// These records are read and written by whole size and copied byte for byte, so a change to a
// struct's layout must stop the build here. The posting struct, for one, must be packed to 5 * 22
// + 4 * 18 = 182 bytes.
static_assert(sizeof(bmwohpr_row) == 124 && sizeof(bmwodpr_row) == 104);
static_assert(sizeof(bmwoh_row) == 820 && sizeof(bmwod_row) == 412);
static_assert(sizeof(bmwoh_x) == 128 && sizeof(bmwod_x) == 88);
static_assert(sizeof(wo_project_posting) == 5 * WO_CODE_SIZE + 4 * WO_ACCOUNT_SIZE);
// copy_code and set_blank write WO_CODE_SIZE bytes whatever the field, so a narrower code field
// would be overrun into its neighbour.
static_assert(sizeof bmwohpr_row{}.project == WO_CODE_SIZE && sizeof bmwod_x{}.material_expense == WO_CODE_SIZE);

// The project record as the project reader fills it.
struct project_record {
    // Must stay first: prpj_read is handed the address of the whole record.
    prpj_row row;
    char extension[WO_PROJECT_RECORD_SIZE - sizeof(prpj_row)];
};
// wo_order_project copies the whole record into a caller's area of this size, so padding here
// would overrun it.
static_assert(sizeof(project_record) == WO_PROJECT_RECORD_SIZE);

// Filled by wo_project_buffer_load and read later by movement_buffer when stock is posted; it
// describes one works order line at a time, and the next load replaces it.
bmwohpr_row buffer{};
// Four characters of year and period and their NUL.
char period_buffer[5] = {};
// Changed by a refreshing wo_order_project call alone, together with remembered_record, so that
// the code and the record belong to the same works order.
char remembered_project[WO_CODE_SIZE] = {};
project_record remembered_record{};

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// A null code counts as blank, as does one of spaces.
bool blank(const char* code) { return !code || text_of(code, WO_CODE_SIZE).empty(); }
// Zeroes the full width, not just the first byte, so no tail of an old code is left in a row that
// is rewritten whole.
void set_blank(char* code) {
    if (code) std::memset(code, 0, WO_CODE_SIZE);
}
// A null target is skipped, which lets callers leave out codes they do not want.
void copy_code(char* to, const char* from) {
    if (to) field_set(to, WO_CODE_SIZE, field_text(from, WO_CODE_SIZE));
}
// A blank code takes from's.
void code_or(char* code, const char* from) {
    if (blank(code)) copy_code(code, from);
}

bool total_only() { return rtrim(syskey_get("BMPRMATBRK", "00")) == "TOTAL"; }

// Case and trailing spaces do not matter: "a" and "A " both count. A null source counts as not the
// header.
bool source_is_header(const char* expense_source) {
    return upcase(rtrim(expense_source ? expense_source : "")) == "A";
}

// A stock product "P" or a material "S"; an empty type is found in any
// text, so it counts as one of them.
bool takes_project_costs(const char* item_type) {
    // Searches for the whole type inside "PS": "p" is found at 0 and "S" at 1, while "M" is not
    // found.
    return std::string_view("PS").find(upcase(item_type ? item_type : "")) != std::string_view::npos;
}

// Year then period, two characters each: "25" and "07" give "2507", so that a later period also
// compares as the greater text.
std::string stock_period() {
    return std::string(rtrim(syskey_get("STYEAR", "01"))).substr(0, 2) +
           std::string(rtrim(syskey_get("STPERIOD", "01"))).substr(0, 2);
}

// Blanks every text of the row to its number of characters, as the
// table's layout gives them, and zeroes the rest.
void blank_row(const char* file, void* row, size_t length) {
    // Zeroing comes first: it sets the numbers to 0 and leaves the NULs that the blanks below stop
    // short of.
    std::memset(row, 0, length);
    const db_description* d = table_defs_by_file(table_defs_home(), file);
    // Without a table description the row stays all zeroes, which blank() still takes as blank.
    if (!d) return;
    char* bytes = static_cast<char*>(row);
    for (const db_column& c : d->columns) {
        // A column that would end beyond the row is skipped, so the fill cannot write past the
        // caller's struct.
        if (c.type != DB_TEXT || c.position + c.width > static_cast<int>(length)) continue;
        // A terminated text of width 5 gets 4 blanks and keeps the NUL from the zeroing; one
        // without terminator gets all 5.
        std::memset(bytes + c.position, ' ', static_cast<size_t>(c.terminated ? c.width - 1 : c.width));
    }
}

}  // namespace

// ---------------------------------------------------------------- buffer and periods

bmwohpr_row* wo_project_buffer() { return &buffer; }

int wo_project_buffer_load(const char* works_order_key, const char* line_key) {
    // Cleared before the setting is tested, so that with project postings off the project of the
    // line loaded before cannot be charged again.
    buffer = bmwohpr_row{};
    if (!using_bm_prpost()) return 0;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", works_order_key ? works_order_key : "");
    if (!FileRead(BMWOHPR_FILE, HEADER_SLOT, 'D', 1, key, 0, &buffer, 0)) {
        // A header without an extension row is a normal case: the load goes on with a blank
        // project, and the line's codes can still be taken.
        if (errcode != MISSING) return errcode;
        buffer = bmwohpr_row{};
    }
    bmwodpr_row line{};
    std::snprintf(key, sizeof key, "%s", line_key ? line_key : "");
    // Without a line row the function ends before the defaults are applied: header codes stand and
    // blank ones stay blank.
    if (!FileRead(BMWODPR_FILE, HEADER_SLOT, 'D', 1, key, 0, &line, 0)) return errcode == MISSING ? 0 : errcode;
    struct settle {
        char* code;
        const char* line_code;
        const char* default_key;
    };
    // Material must stay first, as "TOTAL" cuts the loop below to the first entry.
    const settle codes[4] = {{buffer.material_expense, line.material_expense, "STPRMATEXP"},
                             {buffer.overhead_expense, line.overhead_expense, "STPROVREXP"},
                             {buffer.labour_expense, line.labour_expense, "STPRLABEXP"},
                             {buffer.outwork_expense, line.outwork_expense, "STPROUTEXP"}};
    const int count = total_only() ? 1 : 4;
    for (int i = 0; i < count; ++i) {
        const settle& s = codes[i];
        // s.code points into the buffer and already holds the header's code. With a blank line
        // code, a header code "L10" therefore stays, and the system default is fetched just when
        // both are blank.
        if (!blank(s.line_code)) copy_code(s.code, s.line_code);
        else if (blank(s.code)) field_set(s.code, WO_CODE_SIZE, rtrim(syskey_get(s.default_key, "00")));
    }
    return 0;
}

// Unlike wo_project_period, the stock period is taken here without asking ST_INSTAL, since the
// posting is itself a stock movement.
int movement_project_period(const char* project, const char* expense_code, const stnlmov_row& posting_line,
                            char* nl_account, char movement_type, char* account_out) {
    const std::string stock = stock_period();
    const std::string pr(rtrim(syskey_get("PRPERIOD", "01")));
    const std::string period = std::string(period_later(pr.c_str(), stock.c_str())).substr(0, 4);
    // One byte longer than the date field and zeroed, so the copied date is terminated even when
    // the field is full.
    char date[sizeof posting_line.move_date + 1] = {};
    std::memcpy(date, posting_line.move_date, sizeof posting_line.move_date);
    char nominal[WO_ACCOUNT_SIZE] = {};
    // The flags 1, 0 send the findings to the system log; wo_project_post_check passes 0, 1 to
    // have them as pop-ups.
    const int result = pr_post_check(project, expense_code, nominal, 1, 0, period.c_str(), date);
    // A check that passed gave the project's account; one that found the
    // posting wrong falls back to the account of the movement type, so
    // that the value is still posted and the log tells what to put right.
    if (result > 0 && !text_of(nominal, sizeof nominal).empty()) {
        field_set(account_out, WO_ACCOUNT_SIZE, field_text(nominal, sizeof nominal));
        return result;
    }
    // A passed check that left the account blank comes here as well. A movement type without a key
    // is looked up as a single space.
    const char* key = st_nl_account_key(movement_type);
    nl_account_from_key(nl_account, key ? key : " ", NL_WILDCARD_PLAIN);
    field_set(account_out, WO_ACCOUNT_SIZE, field_text(nl_account, ACCOUNT_BUFFER));
    return result;
}

// The pointer returned is to period_buffer, so a caller that keeps the period must copy it, as
// wo_project_post_check does.
const char* wo_project_period() {
    std::memset(period_buffer, 0, sizeof period_buffer);
    const std::string stock = syskey_yes("ST_INSTAL", "00") ? stock_period() : std::string();
    const std::string pr(rtrim(syskey_get("PRPERIOD", "01")));
    field_set(period_buffer, sizeof period_buffer, period_later(pr.c_str(), stock.c_str()));
    return period_buffer;
}

// ---------------------------------------------------------------- lines and headers

void wo_line_expense_codes(int fill_from_item, const char* item_type, const char* item_code, char* material,
                           char* overhead, char* labour, char* outwork) {
    // This comes before the fill_from_item test, so other item types lose their codes even when
    // nothing is to be filled.
    if (!takes_project_costs(item_type)) {
        for (char* code : {material, overhead, labour, outwork}) set_blank(code);
        return;
    }
    const bool total = total_only();
    if (total)
        for (char* code : {overhead, labour, outwork}) set_blank(code);
    // A filled material code marks the line as settled: the function returns before the category
    // and the defaults, and a blank overhead code beside it stays blank.
    if (!fill_from_item || !blank(material)) return;
    const std::string category(
        rtrim(prcost_item_expense_code(item_type && *item_type ? item_type[0] : ' ', item_code ? item_code : "")));
    if (!category.empty()) {
        stprmc_row row{};
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", category.c_str());
        // When the category has no record the codes stay as they were and go on to the defaults
        // below. When it has one, its codes replace the other three even where they were filled.
        if (stprmc_read(&row, 0, LOOKUP_SLOT, 'D', 1, key)) {
            copy_code(material, row.material_code);
            if (!total) {
                copy_code(overhead, row.overhead_code);
                copy_code(labour, row.labour_code);
                copy_code(outwork, row.outwork_code);
            }
        }
    }
    prcost_expense_codes(material, overhead, labour, outwork);
}

// Walks the order's lines in key order without locks and takes a lock just for a line it is going
// to rewrite. Changes are committed together at the end, also when the walk stopped early at a
// line it could not get.
bool wo_lines_expense_refresh(const char* works_order_key, const char* expense_source) {
    const std::string order = std::string(works_order_key ? works_order_key : "").substr(0, ORDER_NUMBER);
    std::string padded = order;
    // Line keys begin with the order number padded to 10 characters. Padding "W123" the same way
    // keeps it from matching the lines of "W1234".
    padded.resize(ORDER_NUMBER, ' ');
    const bool from_header = source_is_header(expense_source);
    dbi_transaction transaction;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", order.c_str());
    bmwod_row line{};
    bmwod_x x{};
    // The equal read of the bare order number finds no line; it places the
    // table before the order's first line.
    FXMarkColumns(BMWOD_FILE, BMWODPR_FILE);
    FileReadx(BMWOD_FILE, LINES_SLOT, -1, 'D', 1, key, 0, &line, &x, 0, sizeof line, sizeof x);
    bool through = true;   // reached the end of the order
    bool rewritten = true;
    for (;;) {
        FXMarkColumns(BMWOD_FILE, BMWODPR_FILE);
        if (!FileReadx(BMWOD_FILE, LINES_SLOT, -1, 'N', 1, key, 0, &line, &x, 0, sizeof line, sizeof x)) {
            through = errcode == ENDFILE || errcode == MISSING;
            break;
        }
        // Lines come in key order, so the first one of another order ends the walk; through stays
        // true.
        if (std::string(line.line_key, ORDER_NUMBER) != padded) break;
        // A copy, because the locked read below fills line again.
        const std::string type(field_text(line.line_type));
        if (!takes_project_costs(type.c_str())) continue;
        // The line is read again with its lock: another user's line is
        // waited for (a clerk paces the tries), and a line that stays
        // held ends the refresh with the lines before it done.
        char line_key[sizeof line.line_key + 1] = {};
        // The locked read uses a key of its own, leaving the walk's key for the next 'N' read.
        std::memcpy(line_key, line.line_key, sizeof line.line_key);
        row_lock_policy policy;
        policy.popup = "wo_line_locked";
        policy.popup_text = line_key;
        policy.give_up = [&] { runlog_write(fmsg("wo_line_locked", std::string(rtrim(line_key)))); };
        const int status = wait_for_row_lock(
            [&] {
                FXMarkColumns(BMWOD_FILE, BMWODPR_FILE);
                FileReadx(BMWOD_FILE, LINES_SLOT, -1, 'D', 1, line_key, 1, &line, &x, 0, sizeof line, sizeof x);
                return errcode;
            },
            policy);
        if (status < 0) {
            // Leaves rewritten true, so the lines already done are committed although the function
            // returns false.
            through = false;
            break;
        }
        if (from_header) {
            // Blank line codes let wo_line_project_codes fall through to the header's codes at
            // posting time.
            for (char* code : {x.material_expense, x.overhead_expense, x.labour_expense, x.outwork_expense})
                set_blank(code);
        } else {
            // Taken after the locked read, so it is the item the line holds under the lock.
            const std::string component(field_text(line.component));
            // x holds the line's present codes, so a line that already has a material code keeps
            // it; lines with a blank one are filled from the item.
            wo_line_expense_codes(1, type.c_str(), component.c_str(), x.material_expense, x.overhead_expense,
                                  x.labour_expense, x.outwork_expense);
        }
        FXMarkColumns(BMWOD_FILE, BMWODPR_FILE);
        if (!FileRewritex(BMWOD_FILE, LINES_SLOT, -1, &line, &x, nullptr, sizeof line, sizeof x)) {
            rewritten = false;
            break;
        }
    }
    // Saved at once, because the abort, the commit and the unlocking may change errcode.
    const int status = errcode;
    if (!rewritten) {
        // The changes are undone before the lock is released, so that no other user gets a line
        // whose rewrite is still pending.
        transaction.abort();
        FileUnlock(BMWOD_FILE, LINES_SLOT);
        errcode = status;
        return false;
    }
    const bool committed = transaction.commit() >= 0;
    FileUnlock(BMWOD_FILE, LINES_SLOT);
    // A failed commit outranks the rest. Otherwise a complete walk reports 0, even though its last
    // read may have set ENDFILE, and a walk cut short reports the status that stopped it.
    errcode = !committed ? DBI_ERROR : through ? 0 : status;
    return committed && through;
}

void wo_order_project(int refresh, const char* works_order_key, char* project_out, void* project_record_out) {
    if (refresh) {
        // Cleared before the read, so an order that is missing or names no project gives blanks
        // instead of the order remembered before.
        std::memset(remembered_project, 0, sizeof remembered_project);
        remembered_record = project_record{};
        bmwoh_row header{};
        bmwoh_x x{};
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", works_order_key ? works_order_key : "");
        FXMarkColumns(BMWOH_FILE, BMWOHPR_FILE);
        if (FileReadx(BMWOH_FILE, HEADER_SLOT, -1, 'D', 1, key, 0, &header, &x, 0, sizeof header, sizeof x) &&
            !blank(x.project)) {
            copy_code(remembered_project, x.project);
            char project_key[RECORD_KEY_MAX] = {};
            // The project key is padded to exactly 20 characters: "P100" is followed by 16 spaces.
            std::snprintf(project_key, sizeof project_key, "%-20.20s", text_of(x.project, sizeof x.project).c_str());
            // The project code stays remembered even when its record cannot be read; the record
            // alone goes back to zeroes.
            if (!prpj_read(&remembered_record, 0, LOOKUP_SLOT, 'D', 1, project_key)) remembered_record = project_record{};
        }
    }
    // Full widths are copied whatever the text's length, so project_out needs WO_CODE_SIZE bytes.
    if (project_out) std::memcpy(project_out, remembered_project, sizeof remembered_project);
    if (project_record_out) std::memcpy(project_record_out, &remembered_record, sizeof remembered_record);
}

// With "TOTAL" the overhead, labour and outwork areas are not written before prcost_expense_codes
// gets them, so the caller should pass them initialised.
void wo_line_project_codes(const bmwoh_x& header, const bmwod_x& line, char* material, char* overhead, char* labour,
                           char* outwork) {
    const bool total = total_only();
    copy_code(material, line.material_expense);
    if (!total) {
        copy_code(overhead, line.overhead_expense);
        copy_code(labour, line.labour_expense);
        copy_code(outwork, line.outwork_expense);
    }
    // Works code by code: with source "A", a line with blank material and overhead "O5" under a
    // header with material "M20" and overhead "O1" gives "M20" and "O5".
    if (source_is_header(header.expense_source)) {
        code_or(material, header.material_expense);
        if (!total) {
            code_or(overhead, header.overhead_expense);
            code_or(labour, header.labour_expense);
            code_or(outwork, header.outwork_expense);
        }
    }
    // Runs last, so a default can fill just what neither the line nor the header gave.
    prcost_expense_codes(material, overhead, labour, outwork);
}

// The expense source is not asked here: the header's codes are used whatever it says.
void wo_header_project_codes(const bmwoh_x& header, char* material, char* overhead, char* labour, char* outwork) {
    copy_code(material, header.material_expense);
    if (!total_only()) {
        copy_code(overhead, header.overhead_expense);
        copy_code(labour, header.labour_expense);
        copy_code(outwork, header.outwork_expense);
    }
    prcost_expense_codes(material, overhead, labour, outwork);
}

int wo_line_project_check(const bmwoh_x& header, const bmwod_x& line, const char* posting_date,
                          wo_project_posting& posting) {
    // The project comes from the header for a line posting too; the line supplies codes alone.
    // Project and codes must be in posting before the check, which reads them from there.
    copy_code(posting.project, header.project);
    wo_line_project_codes(header, line, posting.expense[0], posting.expense[1], posting.expense[2],
                          posting.expense[3]);
    return wo_project_post_check(posting_date, posting);
}

int wo_header_project_check(const bmwoh_x& header, const char* posting_date, wo_project_posting& posting) {
    copy_code(posting.project, header.project);
    wo_header_project_codes(header, posting.expense[0], posting.expense[1], posting.expense[2], posting.expense[3]);
    return wo_project_post_check(posting_date, posting);
}

// Accounts are stored as the loop goes: if labour fails at i = 2, accounts 0 and 1 are already set
// while 2 and 3 keep what the caller had in them. With "TOTAL" accounts 1 to 3 are not touched.
int wo_project_post_check(const char* posting_date, wo_project_posting& posting) {
    const std::string period = wo_project_period();
    const std::string project = text_of(posting.project, sizeof posting.project);
    const int count = total_only() ? 1 : 4;
    for (int i = 0; i < count; ++i) {
        const std::string code = text_of(posting.expense[i], WO_CODE_SIZE);
        char nominal[WO_ACCOUNT_SIZE] = {};
        if (pr_post_check(project.c_str(), code.c_str(), nominal, 0, 1, period.c_str(), posting_date) <= 0) return 0;
        field_set(posting.account[i], WO_ACCOUNT_SIZE, field_text(nominal, sizeof nominal));
    }
    return -1;
}

void wo_project_validation_mode() {
    project_type_letter(1, 'E');
    project_level_setting(1, 2);
}

// A pair with a null on either side is skipped and the others are still copied. The pairs go in
// order, so a target that is also a later source passes on its new text.
void wo_project_codes_copy(const char* src1, const char* src2, const char* src3, const char* src4, const char* src5,
                           const char* src6, char* dst1, char* dst2, char* dst3, char* dst4, char* dst5, char* dst6) {
    const char* from[6] = {src1, src2, src3, src4, src5, src6};
    char* to[6] = {dst1, dst2, dst3, dst4, dst5, dst6};
    for (int i = 0; i < 6; ++i)
        if (from[i] && to[i]) copy_code(to[i], from[i]);
}

// ---------------------------------------------------------------- blank records

void wo_header_blank(bmwoh_row& header) { blank_row(bmwoh_row::file, &header, sizeof header); }
void wo_line_blank(bmwod_row& line) { blank_row(bmwod_row::file, &line, sizeof line); }

// The row's texts become spaces while the extension struct becomes zeroes; blank() treats both
// alike.
void wo_project_clear(bmwoh_row& header, bmwoh_x& header_struct) {
    wo_header_blank(header);
    header_struct = bmwoh_x{};
}

void wo_line_project_clear(bmwod_row& line, bmwod_x& line_struct) {
    wo_line_blank(line);
    line_struct = bmwod_x{};
}

// ---------------------------------------------------------------- stock posting

namespace {

// The stock posting's view of the buffer: the project and its codes, cut
// to 20 characters. A blank project means no works order is charged.
bool movement_buffer(char project[21], char expense[4][21]) {
    // 21 bytes hold 20 characters and the NUL, one byte less than WO_CODE_SIZE, so these areas
    // must not be passed to copy_code.
    field_set(project, 21, field_text(buffer.project));
    const char* codes[4] = {buffer.material_expense, buffer.overhead_expense, buffer.labour_expense,
                            buffer.outwork_expense};
    for (int i = 0; i < 4; ++i) field_set(expense[i], 21, field_text(codes[i], WO_CODE_SIZE));
    return !blank(buffer.project);
}

// Adapts movement_project_period to the hook's form. The fallback account is resolved in a local
// copy, so element_account is left unchanged and the outcome reaches the caller through rec.
bool movement_period(const char* project, const char* expense, const char* element_account, char letter,
                     stnlmov_row& rec) {
    char account[ACCOUNT_BUFFER] = {};
    field_set(account, sizeof account, element_account ? element_account : "");
    char out[WO_ACCOUNT_SIZE] = {};
    const int result = movement_project_period(project, expense, rec, account, letter, out);
    // Set whether or not the check passed, so a movement refused by the project check still
    // carries the account of its movement type.
    posting_account_set(rec, out);
    return result > 0;
}

}  // namespace

// The two functions are local to this module and reach the stock posting through these pointers.
// wo_project_buffer_load must have run for the line before a movement is posted, or the hook
// reports an empty or earlier project.
void wo_project_hooks_register() {
    movement_set_wo_project_buffer(movement_buffer);
    movement_set_wo_project_period(movement_period);
}
