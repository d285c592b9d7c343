// The posting lines of stock movements: the site's posting table, the
// line writer, stgltr.m rows with their sequences and the split posting.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/stock/project_costs/project_costs.h"
#include "common/stock/movement_accounts/movement_accounts.h"
#include "common/stock/stock_posting/posting_internal.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/project_costs.h"
#include "tables/stock_posting.h"

namespace {

// Writes the lines of a stock movement to the one posting table the site uses, chosen by its
// project switches. posting_table_open must have opened that table in slot 2 before a line is
// written, and posting_line_write takes type, letter and block from the shared posting_current.
// Rows of stgltr.m also need a sequence number: stgltr_row_build proposes one and stgltr_row_write
// moves on when it is taken. A failed write ends the program, so callers get no status to check.
constexpr int STNLMOV_FILE = 462;
constexpr int STGLTR_FILE = 460;
constexpr int STPRTR_FILE = 845;
constexpr int SLOT = 2;
constexpr int SEQUENCE_RANGE = 1000000;  // six digits
constexpr int OPEN_TRIES = 60;            // about a minute at a try a second

// Rows are handled as raw bytes, so their layout must not shift: stgltr_row_build takes the first
// 27 bytes as the key before the sequence, and stprtr_init receives a stnlmov_row as plain
// characters.
static_assert(sizeof(stnlmov_row) == 127);
static_assert(offsetof(stnlmov_row, amount) == 104);
static_assert(sizeof(stgltr_row) == 120);
static_assert(offsetof(stgltr_row, sequence) == 27);
static_assert(offsetof(stgltr_row, amount) == 112);

int target_file(posting_target t) {
    return t == POST_TO_STPRTR ? STPRTR_FILE : t == POST_TO_STGLTR ? STGLTR_FILE : STNLMOV_FILE;
}

bool clerk_present() { return st_settings().run_mode < 2; }

void sleep_between_tries() {
    lock_retry_pause();
}

// Stops at width, so a field filled to its end without a terminator can be passed.
std::string rtrimmed(const char* s, size_t width) {
    std::string t(s, strnlen(s, width));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The stock-to-project transaction of a line.
void stprtr_line_write(char type, const stnlmov_row& rec) {
    stprtr_row row{};
    stprtr_init(type, reinterpret_cast<const char*>(&rec), row);
    if (!stprtr_write_next(row, SLOT)) posting_write_failed(STPRTR_FILE, errcode);
}

}  // namespace

posting_movement& posting_current() {
    static posting_movement m;
    return m;
}

// The order of the tests matters: the project-BOM switch wins when a site has both kinds of switch
// on.
posting_target posting_target_of_site() {
    if (using_bm_prpost()) return POST_TO_STPRTR;
    if (using_any_da0403_da0501()) return POST_TO_STGLTR;
    return POST_TO_STNLMOV;
}

void posting_write_failed(int file, int status) {
    er_fatal(fmsg("st_post_write_failed", FileName(file), status));
}

void posting_table_open() {
    const posting_target target = posting_target_of_site();
    const int file = target_file(target);
    for (int tries = 0;; ++tries) {
        const int handle = FileOpen(file, SLOT);
        if (handle >= 0) return;
        const int status = errcode;
        // For stnlmov.m every failed open is treated like a lock and tried again; for the other
        // two tables just FLOCKED is.
        if (status != FLOCKED && target != POST_TO_STNLMOV) {
            fpopmsg("file_not_available", FileName(file));
            FileClose(file, SLOT);
            er_fatal(fmsg("st_post_unavailable", FileName(file), status));
        }
        if (clerk_present()) {
            poplist({fmsg(target == POST_TO_STPRTR ? "st_pr_post_now" : "st_nl_post_now"), fmsg("read_manual"),
                     fmsg("will_keep_trying")});
            continue;
        }
        // A clerk is asked again without limit, but a run without a user ends at the 60th failed
        // open, after 59 pauses.
        if (tries + 1 >= OPEN_TRIES) er_fatal(fmsg("st_post_locked", FileName(file)));
        sleep_between_tries();
    }
}

// Pads or cuts the account to 16 characters; null gives a blank account.
void posting_account_set(stnlmov_row& rec, const char* account) {
    std::snprintf(rec.nl_account, sizeof rec.nl_account, "%-16.16s", account ? account : "");
}

double movement_value_round(double value) { return pellround(value, curr_decimals(syskey_basecurr()), 0); }

namespace {

// The sequence of a row's six digits; -1 when they are no number.
int row_sequence(const stgltr_row& row) {
    // All six characters must be digits: "000041" gives 41, while a blank or a letter in any place
    // gives -1.
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        const char c = row.sequence[i];
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

void sequence_set(stgltr_row& row, int n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", n % SEQUENCE_RANGE);
    std::memcpy(row.sequence, digits, 7);
}

}  // namespace

// Fills row from rec and gives it the number after the last one on file for the same account,
// letter and reference: after "000041" comes 42, and with no such row 0. Returns -1 with errcode
// 0, or 0 with errcode DUPLICATE when the range is used up. Nothing is written yet, so the number
// is not reserved.
int stgltr_row_build(stgltr_row& row, const stnlmov_row& rec, char letter, const char* order_number) {
    std::memset(&row, 0, sizeof row);
    char text[24];
    std::snprintf(text, sizeof text, "%-16.16s", rec.nl_account);
    std::memcpy(row.nl_account, text, 16);
    row.account_letter = letter ? letter : ' ';
    // The reference is set to the right in its ten characters, "GRN001" becoming four blanks and
    // the text. It is part of the key, so a lookup must build it the same way.
    std::snprintf(text, sizeof text, "%10.10s", rtrimmed(rec.reference, sizeof rec.reference).c_str());
    std::memcpy(row.reference, text, 10);
    std::snprintf(row.order_number, sizeof row.order_number, "%-10.10s", order_number ? order_number : "");
    std::snprintf(row.description, sizeof row.description, "%s", rec.description);
    row.move_date = static_cast<int32_t>(datchk(field_text(rec.move_date)));
    std::snprintf(row.project_flag, sizeof row.project_flag, "%s", rec.project_flag);
    row.amount = rec.amount;
    // The last sequence on file for the account, letter and reference.
    char key[64] = {};
    std::memcpy(key, &row, 27);
    std::memcpy(key + 27, "999999", 6);
    stgltr_row last{};
    int next = 0;
    if (FileRead(STGLTR_FILE, SLOT, 'D', 1, key, 0, &last, 0)) {
        next = SEQUENCE_RANGE;  // 999999 is taken: the range is used up
    } else {
        // The key is built afresh, so that the second read does not depend on what the first one
        // left in it.
        std::memcpy(key, &row, 27);
        std::memcpy(key + 27, "999999", 6);
        // The previous row may belong to another account, letter or reference; it counts when its
        // first 27 bytes match.
        if (FileRead(STGLTR_FILE, SLOT, 'P', 1, key, 0, &last, 0) && std::memcmp(&last, &row, 27) == 0) {
            const int n = row_sequence(last);
            // A last sequence that is no number restarts at 0, and stgltr_row_write then steps
            // over the numbers already taken.
            next = n < 0 ? 0 : n + 1;
        }
    }
    if (next >= SEQUENCE_RANGE) {
        sequence_set(row, SEQUENCE_RANGE - 1);
        errcode = DUPLICATE;
        return 0;
    }
    sequence_set(row, next);
    errcode = 0;
    return -1;
}

// On return row holds the sequence it was stored under, which may be higher than the one proposed.
// An error other than DUPLICATE ends the program at once, since another number would not help.
void stgltr_row_write(stgltr_row& row) {
    // Another user may take the sequence between the read and the write:
    // the next number is tried, never more than the range holds.
    const int first = std::max(row_sequence(row), 0);
    for (int n = first; n < SEQUENCE_RANGE; ++n) {
        sequence_set(row, n);
        if (FileWrite(STGLTR_FILE, SLOT, &row, 0)) return;
        if (errcode != DUPLICATE) posting_write_failed(STGLTR_FILE, errcode);
    }
    er_fatal(fmsg("numbers_exhausted", "stgltr.m"));
}

namespace {

void stgltr_line_write(stnlmov_row& rec, char letter, const movement_block* block) {
    stgltr_row row;
    stgltr_row_build(row, rec, letter, block ? block->order_number : "");
    // Relies on stgltr_row_build setting errcode on both of its ways out.
    if (errcode == DUPLICATE) er_fatal(fmsg("numbers_exhausted", "stgltr.m"));
    stgltr_row_write(row);
}

}  // namespace

void posting_line_write(stnlmov_row& rec) {
    const posting_movement& m = posting_current();
    switch (posting_target_of_site()) {
        case POST_TO_STPRTR:
            stprtr_line_write(m.type, rec);
            return;
        case POST_TO_STGLTR:
            stgltr_line_write(rec, m.letter, m.block);
            return;
        case POST_TO_STNLMOV:
            if (!FileWrite(STNLMOV_FILE, SLOT, &rec, 0)) posting_write_failed(STNLMOV_FILE, errcode);
            return;
    }
}

// Unlike posting_line_write, takes letter and block from the caller and does not look at
// posting_current.
void movement_line_write(char letter, stnlmov_row& rec, const movement_block& block) {
    if (using_any_da0403_da0501()) {
        stgltr_line_write(rec, letter, &block);
        return;
    }
    if (!FileWrite(STNLMOV_FILE, SLOT, &rec, 0)) posting_write_failed(STNLMOV_FILE, errcode);
}

// Splits the movement's value into material, labour, overhead and out-work and writes a line for
// each part that is not zero. The lines go to stgltr.m whatever the site's target, so that table
// must be open in slot 2. On return rec keeps the account and amount of the last part written.
void movement_split_post(const char* material, const char* labour, const char* overhead, const char* outwork,
                         int direction, char letter, stnlmov_row& rec, const movement_block& block) {
    double part[4] = {movement_value_round(block.value), movement_value_round(block.labour),
                      movement_value_round(block.overhead), movement_value_round(block.outwork)};
    // part: material, labour, overhead, out-work
    double rest[3] = {part[1], part[2], part[3]};
    // block.value is the total including the other three parts, so material is what they leave:
    // 100 with labour 30, overhead 20 and out-work 10 gives 40.
    double mat = part[0] - rest[0] - rest[2] - rest[1];
    // When the parts exceed the total, the first one larger than the excess gives it up: a total
    // of 100 with labour 60 and overhead 50 leaves -10 for material, so labour falls to 50.
    // Letters T to Y keep their parts as they are.
    if (mat < 0 && !(letter >= 'T' && letter <= 'Y')) {
        for (double& r : rest) {
            if (r + mat > 0) {
                r += mat;
                break;
            }
        }
    }
    if (mat < 0) mat = 0;
    // The order must match accounts and words, as the loop uses one index for all three.
    const double amounts[4] = {mat, rest[0], rest[1], rest[2]};
    const char* accounts[4] = {material, labour, overhead, outwork};
    static const char* const words[4] = {"material_move", "labour", "overhead", "out_work"};
    const std::string trimmed = rtrimmed(rec.description, sizeof rec.description);
    for (int i = 0; i < 4; ++i) {
        const double amount = movement_value_round(direction == 1 ? amounts[i] : -amounts[i]);
        if (amount == 0) continue;
        char account[32] = {};
        std::snprintf(account, 18, "%s", accounts[i] ? accounts[i] : "");
        // The account is worked on in a local copy, which nl_account_from_key changes in place
        // according to the letter; Z has its own wildcard kind.
        nl_account_from_key(account, st_nl_account_key(letter), letter == 'Z' ? NL_WILDCARD_WIP : NL_WILDCARD_PLAIN);
        posting_account_set(rec, account);
        std::snprintf(rec.project_flag, sizeof rec.project_flag, "N");
        // Built from the description saved before the loop, so that the word of one part does not
        // run on into the next.
        const std::string text = (trimmed + " ").substr(0, 60) + fmsg(words[i]);
        std::snprintf(rec.description, sizeof rec.description, "%-.60s", text.c_str());
        rec.amount = amount;
        stgltr_line_write(rec, letter, &block);
    }
    std::snprintf(rec.description, sizeof rec.description, "%s ", trimmed.substr(0, 59).c_str());
}
