// st_take_card_maint: stock-take cards are created by number (typed, or
// the next of STLASTCARD), tied to a warehouse and described; their
// products are chosen by ranges (lines made at the first print), by hand
// from a stock browse or as a random sample; a card can be viewed,
// deleted, and printed at once through the print run. One transaction
// covers the work on one card, whose header stays locked meanwhile.
#include "stock/stock_take/card_maint.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/orders/browses/common_browses.h"
#include "common/screens/startup/programs.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/works/clock_times/clock_times.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "stock/stock_take/card_print.h"
#include "stock/stock_take/stock_take_cards.h"
#include "tables/common_browses.h"

namespace {

constexpr int STOCK_FILE = 8;
constexpr int WAREHOUSE_FILE = 15;

// Gives a view into the record's own bytes, not a copy, so it lasts no longer than the row it was
// taken from. Callers that need a terminated string for a %s format wrap it in std::string first,
// because a view carries no terminator.
std::string_view trimmed(const char* field, size_t width) { return rtrim(field_text(field, width)); }

std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}

// The texts of the range screen.
struct range_texts {
    // In the paired texts index 0 is the start of a range and 1 its end. Each buffer is one byte
    // longer than its screen picture, so a 20-character product fits in 21 bytes with its
    // terminator.
    char prod[2][21] = {};
    char bin[2][11] = {};
    char alpha[2][11] = {};
    // The first index is the group: 0 to 2 are kept in the header row, 3 to 5 in the header's
    // extension. copy_in and copy_out must use the same order.
    char anal[6][2][11] = {};  // groups A to F
    char last[2][9] = {};
    char exp[2][9] = {};
    char iss[2][9] = {};
    char src[2][11] = {};
    char abc[2] = {};
    char review[2] = {};
    char excl[9] = {};
    // In order: product, bin, lot. validation and copy_out index their field lists by the same
    // order.
    char cons[3][2] = {};
};

// A message an action tells once its writes are committed.
struct told_message {
    std::string key;
    std::vector<std::string> args;
};

// One instance lives for the whole program run. The browse callbacks receive just a record pointer
// or no argument, so whatever else they need has to be reachable from here or from
// lines_browse_state.
struct maint_state {
    // True when STLIFOFIFO starts with L or F. It picks the range form and decides whether the
    // source, expiry, exclusion date and consolidation fields are shown, checked and stored.
    bool queue = false;
    bool groups_d_f = false;
    bool branches = false;
    bool ask_order = false;
    int stock = -1;
    int headers = -1;
    int lines = -1;
    int warehouses = -1;
    sttakeh_row h{};
    sttakeh_x hx{};
    // True until a selection of a new card has been committed. It is not the opposite of on_file:
    // write_header sets on_file as soon as the row is written, while this flag still governs the
    // layout of the card screen.
    bool is_new = false;
    // The header is on file: a new card's is written with its first
    // selection, so that a clerk who only looks at a new number, or whose
    // terminal is cut off before choosing, leaves no empty card.
    bool on_file = false;
    // What an action tells the clerk once its writes are committed.
    std::vector<told_message> told;
    // The five characters after the leading C. For card C00042 this holds 00042, and header_entry
    // puts the C back when it builds the key.
    char number[6] = {};
    char warehouse[3] = {};
    char description[4][31] = {};
    // The key that a blank card number steps on from. It starts empty, which means the first card,
    // and moves with each DBI_NEXT read in header_entry.
    char browse_position[RECORD_KEY_MAX + 1] = {};
    // Once set, the writing helpers write_header, write_selection and card_commit_point return at
    // once, and the card screen is left. st_take_card_maint clears it before the next card is
    // asked for.
    bool failed = false;  // a write of the card failed: its transaction is aborted
};

maint_state& state() {
    static maint_state s;
    return s;
}

void open_table(const char* name, int* handle) {
    const std::string path = st_take_path(name);
    AOpen(path.c_str(), nullptr, 0, handle, 1, 0);
    // A table that can't be opened ends the program here, so the code after open_files can take
    // the four handles as valid.
    if (*handle < 0) aborterr(fmsg("open_failed", name, errcode));
}

void open_files(maint_state& m) {
    open_table("stock.m", &m.stock);
    open_table("sttakeh.m", &m.headers);
    open_table("sttaked.m", &m.lines);
    open_table("stkwh.m", &m.warehouses);
}

// The maintenance's tables serve every card it shows, from open_files to
// here; the card browse opens sttakeh.m afresh to read from its start.
void close_files(maint_state& m) {
    // Handles are set back to -1 as they are closed, so a second call does nothing. instant_print
    // relies on this pair: it closes the tables for the print run and opens them again afterwards.
    for (int* h : {&m.stock, &m.headers, &m.lines, &m.warehouses}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

// One shared buffer: the pointer header_key returns is overwritten by its next call, so a caller
// that needs the key for longer has to copy it.
char header_key_buf[RECORD_KEY_MAX + 1];
char* header_key(const maint_state& m) {
    std::snprintf(header_key_buf, sizeof header_key_buf, "%.7s", m.h.card_number);
    return header_key_buf;
}

// Reads the card's header with its extension, with lock when asked: the
// status of the read.
int header_read(maint_state& m, const char* key, int lock) {
    // The read works on a local key buffer of full size, so short keys and literals can be passed
    // in. On success both m.h and m.hx are replaced, which throws away changes made in memory but
    // not yet written. The status comes from errcode, so nothing may be called between the read
    // and the return.
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    FXMarkColumns(ST_TAKE_HEADER_FILE, -1);
    FileReadx(ST_TAKE_HEADER_FILE, -1, m.headers, 'D', 1, k, lock, &m.h, &m.hx, 0, sizeof m.h, sizeof m.hx);
    return errcode;
}

// A write of the card failed: the card's transaction is aborted, so that
// nothing of the action is kept, and the clerk is told.
void card_failed(maint_state& m, std::string_view what, int status) {
    // The first failure aborts the transaction and drops the success messages gathered so far. A
    // second failure in the same action only shows its message, because there is no transaction
    // left to abort.
    if (!m.failed) {
        m.failed = true;
        m.told.clear();
        dbi_abortx();
    }
    fpopmsg("write_failed", what, status);
}

// What the action did is committed, the header held again at once (the
// card stays the clerk's through its lock), and what the action has to
// tell is told. Nothing after a failed write, whose transaction is gone.
void card_commit_point(maint_state& m) {
    if (m.failed) return;
    if (dbi_commitx() < 0) {
        // Like a failed write: the card's transaction is gone.
        const int status = errcode;
        // errcode was copied above because the steps that follow may change it. No dbi_abortx is
        // made here, unlike in card_failed.
        m.told.clear();
        m.failed = true;
        fpopmsg("write_failed", trimmed(m.h.card_number, 8), status);
        return;
    }
    // The new transaction has to begin before the header is read with lock, so that the lock
    // belongs to it. The read also reloads the header: if the clerk accepted new ranges but then
    // left the number prompt, the card on file gets its stored ranges back.
    dbi_beginx();
    if (m.on_file && header_read(m, header_key(m), 1) < 0) fpopmsg("record_locked", trimmed(m.h.card_number, 8));
    std::vector<told_message> told;
    // The list is emptied by the swap before anything is shown, so the same message can't be told
    // again at the next commit point.
    told.swap(m.told);
    for (const told_message& t : told) fpopmsg_list(t.key, t.args);
}

// "write_header": the card back to not printed, not frozen.
void write_header(maint_state& m) {
    if (m.failed) return;
    // A changed selection makes an earlier print or freeze meaningless, so all four stamps go back
    // to 0. show_card reads a last_print_date of 0 as not yet generated.
    m.h.last_print_date = m.h.last_print_time = m.h.freeze_date = m.h.freeze_time = 0;
    for (int i = 0; i < 4; ++i) {
        char* d = i == 0 ? m.h.description_1 : i == 1 ? m.h.description_2 : i == 2 ? m.h.description_3
                                                                                       : m.h.description_4;
        // The descriptions typed on the card screen enter the record here, so they reach the file
        // together with a selection.
        st_take_blank_set(d, 32, rtrim(m.description[i]));
    }
    FXMarkColumns(ST_TAKE_HEADER_FILE, -1);
    if (m.on_file) {
        if (!FileRewritex(ST_TAKE_HEADER_FILE, -1, m.headers, &m.h, &m.hx, nullptr, sizeof m.h, sizeof m.hx))
            card_failed(m, trimmed(m.h.card_number, 8), errcode);
        return;
    }
    // A new card: another clerk may have written the same number since.
    if (!FileWritex(ST_TAKE_HEADER_FILE, -1, m.headers, &m.h, &m.hx, 0, sizeof m.h, sizeof m.hx)) {
        // The status is taken before dbi_abortx, which may change errcode. A duplicate gets its
        // own message, since it means that the number was used by someone else and not that the
        // table failed; the other steps are those of card_failed.
        const int status = errcode;
        if (status == DUPLICATE) {
            m.failed = true;
            m.told.clear();
            dbi_abortx();
            fpopmsg("beaten_to_it", trimmed(m.h.card_number, 8));
            return;
        }
        card_failed(m, trimmed(m.h.card_number, 8), status);
        return;
    }
    // The row now exists, so later calls rewrite it. The locking read that follows holds the new
    // card in the same way as one that was on file from the start.
    m.on_file = true;
    if (header_read(m, header_key(m), 1) < 0) card_failed(m, trimmed(m.h.card_number, 8), errcode);
}

// "delete_detail": every line of the card.
void delete_detail(maint_state& m) {
    putfield("new_main", "gen_msg", fmsg("deleting_lines"));
    flushscr();
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the card number padded to six characters, with no line part. The equal read is
    // expected to miss; it just sets the position from which DBI_NEXT reaches the card's first
    // line.
    std::snprintf(key, sizeof key, "%-6.6s", m.h.card_number);
    {
        const errcode_kept kept;
        ARead(m.lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    sttaked_row line{};
    while (ARead(m.lines, DBI_NEXT, key, 1, 1, &line, sizeof line) >= 0) {
        // The loop runs one line past the card. That line belongs to another card and was read
        // with lock, so it is unlocked before leaving; otherwise other users would be kept from it
        // until the transaction ends.
        if (std::memcmp(line.line_key, m.h.card_number, 6) != 0) {
            dbi_unlock(m.lines, 0);
            break;
        }
        if (AErase(m.lines) < 0) {
            card_failed(m, trimmed(line.line_key, 20), errcode);
            break;
        }
    }
    putfield("new_main", "gen_msg", "");
}

// A selection line of the card with status 'A': false when not written.
bool write_selection(maint_state& m, long number, std::string_view product) {
    // A false return tells the caller not to count the line, which keeps num_items equal to the
    // number of lines really written.
    if (m.failed) return false;
    sttaked_row line{};
    st_take_line_init(line);
    // The key is made of the card number, the selection kind and the running number, so numbers
    // must not repeat within a card. Callers pass the count written so far plus one, after
    // delete_detail has removed the old lines.
    field_set(line.line_key, st_take_line_key(m.h.card_number, ST_TAKE_SELECTION, number, ""));
    line.line_status[0] = 'A';
    st_take_blank_set(line.product, product);
    if (AWrite(m.lines, &line, sizeof line, 0) < 0) {
        card_failed(m, trimmed(line.line_key, 20), errcode);
        return false;
    }
    return true;
}

// The letters used here are S for a hand selection, R for a random one and N for ranges.
void set_type(maint_state& m, char type) {
    m.h.card_type[0] = type;
    m.h.card_type[1] = '\0';
}

// ---- warehouses

bool find_wh(maint_state& m) {
    char key[RECORD_KEY_MAX + 1] = {};
    // A new card is checked by the code typed on the screen, an existing one by the code in its
    // header. For an existing card this method is just a display: a missing warehouse is shown as
    // such and the result is still true.
    std::snprintf(key, sizeof key, "%-2.2s", m.is_new ? m.warehouse : m.h.warehouse);
    stkwh_row row{};
    if (ARead(m.warehouses, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
        if (!m.is_new) {
            putfield("new_main", "warehouse_desc", fmsg("not_on_file"));
            return true;
        }
        fpopmsg("bad_warehouse", rtrim(m.warehouse));
        return false;
    }
    // Only new cards are tested against the user's branches here. For a card on file, card_refused
    // has already done so before it was accepted.
    if (m.is_new && m.branches && !branch_wh_allowed(key)) {
        fpopmsg("invalid_branch", branch_of_wh(key));
        return false;
    }
    putfield("new_main", "warehouse_desc", trimmed(row.description, sizeof row.description));
    // The header gets the warehouse once it has passed both checks. The product ranges build their
    // stock keys from m.h.warehouse, so this must happen before a selection starts.
    if (m.is_new) st_take_blank_set(m.h.warehouse, rtrim(m.warehouse));
    return true;
}

// ---- numbers

// "next_card": the next free card number after STLASTCARD, stored back.
// False (nothing written) when the key is held or missing, or when every
// number is in use.
bool next_card(maint_state& m) {
    // A store that gives way to another writer reads the key again.
    const int taken = take_giving_way([&] {
        // This body can run more than once, so everything it works with is declared inside it.
        // Each run reads the key again under lock and starts from the value it finds then.
        char row[sizeof(sysdir_rec)] = {};
        int missing = 0;
        const char* value = sysdir_read_locked("STLASTCARD", row, &missing);
        if (missing) {
            fpopmsg("sys_key_missing", "STLASTCARD");
            return 0;
        }
        if (errcode < 0) {
            fpopmsg("sys_key_locked", "STLASTCARD");
            return 0;
        }
        // The handle of the table that holds the key, needed to release the lock on the paths
        // below and to rewrite the row.
        const int sysdir = FileOpen(0, 2);
        long n = std::atol(value);
        bool found = false;
        char card[8] = {};
        // One full cycle of C00001 to C99999 at most.
        for (long tries = 0; tries < 99999; ++tries) {
            // The number wraps round: 41 gives 42, while 99999 and negative values give 1. With
            // 99999 tries each number is looked at once before the search gives up.
            n = n >= 99999 || n < 0 ? 1 : n + 1;
            st_take_card_key(card, n);
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", card);
            const errcode_kept kept;
            // Just MISSING counts as free. Any other result, a failed read included, treats the
            // number as taken and moves on, so an unclear read can't hand out a number that is in
            // use.
            if (ARead(m.headers, DBI_EQUAL, key, 1, 0, nullptr, 0) == MISSING) {
                found = true;
                break;
            }
        }
        if (!found) {
            dbi_unlock(sysdir, 0);
            fpopmsg("numbers_exhausted", "STLASTCARD");
            return 0;
        }
        sysdir_rec& rec = *reinterpret_cast<sysdir_rec*>(row);
        // The stored value is without the letter and padded to 30 characters: card C00042 is kept
        // as 00042 followed by 25 blanks. The atol above reads it back as 42.
        std::snprintf(rec.value, sizeof rec.value, "%-30.30s", card + 1);
        const int status = give_way_when_locked(sysdir, ARewrite(sysdir, row, sizeof row, 0));
        // Returned without a message or an unlock here, so that take_giving_way can start the
        // whole step again. If the row is still given way in the end, the clerk is told below that
        // it is locked.
        if (status == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(sysdir, 0);
        if (status < 0) {
            fpopmsg("write_failed", "STLASTCARD", status);
            return 0;
        }
        std::snprintf(m.number, sizeof m.number, "%.5s", card + 1);
        return 1;
    });
    if (taken == ROW_GIVEN_WAY) fpopmsg("write_failed", "STLASTCARD", LOCKED);
    return taken == 1;
}

// ---- browses

int items_text(char* out, size_t size, const char* row) {
    // The browse hands over the raw record bytes, which are read as a header row. A count of zero,
    // as left by a range selection, shows as blank instead of 0.
    const sttakeh_row& h = *reinterpret_cast<const sttakeh_row*>(row);
    if (h.num_items == 0)
        std::snprintf(out, size, "%s", "");
    else
        std::snprintf(out, size, "%6d", static_cast<int>(h.num_items));
    return -1;
}

int type_text(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", st_take_type_text(*reinterpret_cast<const sttakeh_row*>(row)).c_str());
    return -1;
}

int print_date_text(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", datconv(reinterpret_cast<const sttakeh_row*>(row)->last_print_date).c_str());
    return -1;
}

// The time is kept in minutes, so 630 is half past ten. Zero leaves the text empty, as on a card
// that has not been printed.
int time_text(char* out, size_t size, const char* row) {
    const int minutes = reinterpret_cast<const sttakeh_row*>(row)->last_print_time;
    char clock[8] = {};
    if (minutes != 0) minutes_to_clock(clock, minutes, sizeof clock);
    std::snprintf(out, size, "%.6s", clock);
    return -1;
}

int card_allowed(const char* row) { return branch_card_ok(row) ? 1 : 0; }

// "card_browse": true when a card was chosen (its number in m.number).
bool card_browse(maint_state& m) {
    sttakeh_row row{};
    const char* r = reinterpret_cast<const char*>(&row);
    // The columns are counted as they are added, because the branch column is there for some users
    // only. Where a formatter is used, BrFormat and brfmtfld must name the same column, so the
    // count is raised by the second call.
    int column = 1;
    BrTitle(fmsg("card_browse_title"));
    BrFormat(column++, fmsg("card_number_col"), BR_TEXT, 7, 0, r);
    BrFormat(column++, fmsg("warehouse_col"), BR_TEXT, 3, 0, row.warehouse);
    if (m.branches) {
        BrFormat(column, fmsg("branch_uc"), BR_TEXT, 2, 0, nullptr);
        brfmtfld(column++, branch_col_card);
        BrSelrec(card_allowed);
    }
    BrFormat(column, fmsg("num_items_col"), BR_TEXT, 6, 0, nullptr);
    brfmtfld(column++, items_text);
    BrFormat(column, fmsg("select_type_col"), BR_TEXT, 12, 0, nullptr);
    brfmtfld(column++, type_text);
    BrFormat(column++, fmsg("description_col"), BR_TEXT, 20, 0, row.description_1);
    BrFormat(column, fmsg("last_print_date_col"), BR_TEXT, 8, 0, nullptr);
    brfmtfld(column++, print_date_text);
    BrFormat(column, fmsg("last_print_time_col"), BR_TEXT, 5, 0, nullptr);
    brfmtfld(column++, time_text);
    char key[RECORD_KEY_MAX + 1] = {};
    // After the last column the counter is one too high, hence the minus one. Key 9 means that a
    // card was chosen; any other ending leaves m.number as it was.
    if (browse(column - 1, m.headers, key, 7, 1, &row, sizeof row) != 9) return false;
    // Skips the leading C, so the chosen card looks as if its number had been typed.
    std::snprintf(m.number, sizeof m.number, "%.5s", row.card_number + 1);
    return true;
}

// The lines browse and its product search.
maint_state* lines_browse_state = nullptr;
// Kept at file level beside the state pointer, as the row the lines browse reads into.
// view_selections sets both before the browse starts, and the formatters and find_product depend
// on the pointer.
sttaked_row lines_browse_row;

std::string line_stock_text(const sttaked_row& line, int what) {
    maint_state& m = *lines_browse_state;
    char key[RECORD_KEY_MAX + 1] = {};
    // The stock key is the warehouse in two characters and the product padded to twenty: warehouse
    // 01 and product AB1 give 01AB1 and 17 blanks.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", m.h.warehouse, std::string(trimmed(line.product, 22)).c_str());
    stock_row s{};
    const errcode_kept kept;
    // A product no longer in stock gives an empty text, so its line still shows in the browse.
    if (ARead(m.stock, DBI_EQUAL, key, 1, 0, &s, sizeof s) < 0) return "";
    return std::string(what == 0 ? trimmed(s.alpha_code, sizeof s.alpha_code) : trimmed(s.description, sizeof s.description));
}

int line_alpha(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", line_stock_text(*reinterpret_cast<const sttaked_row*>(row), 0).c_str());
    return -1;
}

int line_desc(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", line_stock_text(*reinterpret_cast<const sttaked_row*>(row), 1).c_str());
    return -1;
}

// st_take_find_product: the browse of the lines set on a product typed.
int find_product() {
    maint_state& m = *lines_browse_state;
    char product[21] = {};
    openform("prod_search");
    int key = 0;
    for (;;) {
        keys_allow_only({1, 9});
        keys_apply();
        useform("prod_search");
        usefield(1, "product", 0, product, "S20");
        WRecordSourceLocation("NEWGET", "card_maint", __LINE__);
        key = newget(1, 0);
        if (key == 1 || key == 9 || key == 0) break;
        bell();
    }
    closform("prod_search");
    // Leaving the search keeps the browse where it stands.
    if (key == 1) return 0;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-6.6sS", m.h.card_number);
    const int h = m.lines;
    {
        const errcode_kept kept;
        ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
    }
    sttaked_row line{};
    while (ARead(h, DBI_NEXT, k, 1, 0, &line, sizeof line) >= 0) {
        if (std::memcmp(line.line_key, m.h.card_number, 6) != 0) break;
        // The product is not part of the search key, so the card's lines are read one after
        // another and compared with trailing blanks removed. The first match wins; its
        // 19-character line key is what the browse is moved to.
        if (trimmed(line.product, 22) == rtrim(product)) {
            char at[RECORD_KEY_MAX + 1] = {};
            std::snprintf(at, sizeof at, "%.19s", line.line_key);
            WBrRepos(at);
            return 0;
        }
    }
    fpopmsg("prod_not_found", rtrim(product));
    return 0;
}

void view_selections(maint_state& m) {
    lines_browse_state = &m;
    sttaked_row& row = lines_browse_row;
    row = sttaked_row{};
    BrTitle(fmsg("lines_browse_title"));
    BrFormat(1, fmsg("product_code_col"), BR_TEXT, 20, 0, row.product);
    BrFormat(2, fmsg("alpha_code_col"), BR_TEXT, 10, 0, nullptr);
    brfmtfld(2, line_alpha);
    BrFormat(3, fmsg("description_col"), BR_TEXT, 20, 0, nullptr);
    brfmtfld(3, line_desc);
    brfunc(2, find_product);
    brmsg(1, fmsg("browse_list_1"));
    BrViewOnly();
    char from[RECORD_KEY_MAX + 1] = {};
    std::snprintf(from, sizeof from, "%-6.6sS", m.h.card_number);
    char to[RECORD_KEY_MAX + 1] = {};
    // The upper end is the same prefix followed by the highest character, so for card C00012 the
    // selection lines, whose keys start with C00012S, fall inside the range, and its other kinds
    // of line and other cards stay out.
    std::snprintf(to, sizeof to, "%-6.6sS%c", m.h.card_number, HighChar());
    brrange(from, to);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    browse(3, m.lines, key, 19, 1, &row, sizeof row);
}

// ---- ranges

// A date text into a day number: false when not a date.
bool day_of(const char* text, int32_t& day) {
    // A blank text is valid and gives day 0, which stands for no limit. datchk results of 0 or
    // less are refused, so a typed date can't be mistaken for a blank one.
    const std::string_view t = rtrim(text);
    if (t.empty()) {
        day = 0;
        return true;
    }
    const long d = datchk(t);
    if (d <= 0) return false;
    day = static_cast<int32_t>(d);
    return true;
}

// The reverse of day_of: day 0 goes back to an empty text.
void date_text(char (&out)[9], int32_t day) { std::snprintf(out, sizeof out, "%s", day > 0 ? datconv(day).c_str() : ""); }

// The two lengths differ on purpose: width is that of the record's field, size that of the screen
// buffer with its terminator. A longer field is cut to the buffer.
void copy_text(char* out, size_t size, const char* field, size_t width) {
    std::snprintf(out, size, "%s", std::string(trimmed(field, width)).c_str());
}

void copy_in(const maint_state& m, range_texts& t) {
    const sttakeh_row& h = m.h;
    copy_text(t.prod[0], 21, h.prod_from, 22);
    copy_text(t.prod[1], 21, h.prod_to, 22);
    copy_text(t.bin[0], 11, h.bin_from, 12);
    copy_text(t.bin[1], 11, h.bin_to, 12);
    copy_text(t.alpha[0], 11, h.alpha_from, 12);
    copy_text(t.alpha[1], 11, h.alpha_to, 12);
    // Groups A to C have a field for each end. Groups D to F hold both ends in one extension
    // field, the start in bytes 0 to 11 and the end from byte 12.
    const char* groups[6][2] = {{h.anala_from, h.anala_to}, {h.analb_from, h.analb_to}, {h.analc_from, h.analc_to},
                                {m.hx.chanald, m.hx.chanald + 12}, {m.hx.chanale, m.hx.chanale + 12},
                                {m.hx.chanalf, m.hx.chanalf + 12}};
    for (int g = 0; g < 6; ++g)
        for (int i = 0; i < 2; ++i) copy_text(t.anal[g][i], 11, groups[g][i], 12);
    copy_text(t.src[0], 11, h.src_from, 12);
    copy_text(t.src[1], 11, h.src_to, 12);
    date_text(t.last[0], h.last_from);
    date_text(t.last[1], h.last_to);
    date_text(t.exp[0], h.exp_from);
    date_text(t.exp[1], h.exp_to);
    date_text(t.iss[0], h.iss_from);
    date_text(t.iss[1], h.iss_to);
    date_text(t.excl, h.excl_date);
    copy_text(t.abc, 2, h.abc, 2);
    copy_text(t.review, 2, h.review_due, 2);
    copy_text(t.cons[0], 2, h.cons_prod, 2);
    copy_text(t.cons[1], 2, h.cons_bin, 2);
    copy_text(t.cons[2], 2, h.cons_lot, 2);
}

// The days worked out by the validation.
struct range_days {
    int32_t last[2] = {}, exp[2] = {}, iss[2] = {}, excl = 0;
};

// "validation": 0 when the ranges pass, else the field number where the
// first failure was told.
int validation(const maint_state& m, range_texts& t, range_days& d, const std::vector<const char*>& fields) {
    // Turns a label into the field's position on the screen as ranges bound it, so the cursor can
    // be put there. The position depends on the options: iss_rng1 is field 17 when the expiry
    // fields are shown and 15 when they are not. An unknown label gives field 1.
    auto field_no = [&](const char* name) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (std::strcmp(fields[i], name) == 0) return static_cast<int>(i) + 1;
        return 1;
    };
    auto after = [](const char* from, const char* to) {
        // A blank end means open-ended and passes with any start. The comparison is by character,
        // not by number: from 9 to 10 is refused, because the character 9 sorts after 1.
        return !rtrim(to).empty() && rtrim(from).compare(rtrim(to)) > 0;
    };
    struct text_check {
        const char* from;
        const char* to;
        const char* message;
        const char* field;
    };
    // Each entry names the start field of its range, since that is where the cursor goes. The
    // checks run in list order and stop at the first failure, so the clerk is told one thing at a
    // time.
    std::vector<text_check> checks{{t.prod[0], t.prod[1], "start_prod_after_end", "prod_rng1"},
                                   {t.bin[0], t.bin[1], "start_bin_after_end", "bin_rng1"},
                                   {t.alpha[0], t.alpha[1], "start_alph_after_end", "alpha_rng1"},
                                   {t.anal[0][0], t.anal[0][1], "start_grpa_after_end", "anala_rng1"},
                                   {t.anal[1][0], t.anal[1][1], "start_grpb_after_end", "analb_rng1"},
                                   {t.anal[2][0], t.anal[2][1], "start_grpc_after_end", "analc_rng1"}};
    if (m.queue) checks.push_back({t.src[0], t.src[1], "start_src_after_end", "src_rng1"});
    for (const text_check& c : checks)
        if (after(c.from, c.to)) {
            fpopmsg(c.message);
            return field_no(c.field);
        }
    struct date_check {
        char (*texts)[9];
        int32_t* days;
        const char* message;
        const char* field;
    };
    std::vector<date_check> dates{{t.last, d.last, "invalid_last", "last_rng1"}};
    if (m.queue) dates.push_back({t.exp, d.exp, "invalid_expdat", "exp_rng1"});
    dates.push_back({t.iss, d.iss, "invalid_issue", "iss_rng1"});
    for (const date_check& c : dates) {
        // day_of also stores the day, so this test fills d for copy_out as it goes. The order of
        // the two dates matters only when both are given; a lone start or a lone end passes.
        if (!day_of(c.texts[0], c.days[0]) || !day_of(c.texts[1], c.days[1]) ||
            (c.days[0] != 0 && c.days[1] != 0 && c.days[1] < c.days[0])) {
            fpopmsg(c.message);
            return field_no(c.field);
        }
    }
    if (m.queue && !day_of(t.excl, d.excl)) {
        fpopmsg("invalid_exclude");
        return field_no("excl_date");
    }
    // The letter is changed in the screen text itself, so the form shows it in the stored case. A
    // blank fails the test that follows, which is why ranges fills in a default for a new card.
    t.review[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(t.review[0])));
    if (t.review[0] != 'y' && t.review[0] != 'n') {
        fpopmsg("invalid_review");
        return field_no("review_due");
    }
    if (m.queue) {
        const char* names[3] = {"cons_prod", "cons_bin", "cons_lot"};
        for (int i = 0; i < 3; ++i) {
            // These flags are stored as capitals, unlike the review flag, which is kept in small
            // letters.
            t.cons[i][0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t.cons[i][0])));
            if (t.cons[i][0] != 'Y' && t.cons[i][0] != 'N') {
                fpopmsg("consol_flag_bad");
                return field_no(names[i]);
            }
        }
    }
    if (m.groups_d_f) {
        const char* messages[3] = {"groupd_range_invalid", "groupe_range_invalid", "groupf_range_invalid"};
        const char* names[3] = {"anald_rng1", "anale_rng1", "analf_rng1"};
        for (int g = 0; g < 3; ++g)
            if (after(t.anal[3 + g][0], t.anal[3 + g][1])) {
                fpopmsg(messages[g]);
                return field_no(names[g]);
            }
    }
    return 0;
}

// Must follow a validation that returned 0: the days come from it, and the flags have been brought
// to their stored case there. This changes the record in memory; write_header puts it on file.
void copy_out(maint_state& m, const range_texts& t, const range_days& d) {
    sttakeh_row& h = m.h;
    st_take_blank_set(h.prod_from, rtrim(t.prod[0]));
    st_take_blank_set(h.prod_to, rtrim(t.prod[1]));
    st_take_blank_set(h.bin_from, rtrim(t.bin[0]));
    st_take_blank_set(h.bin_to, rtrim(t.bin[1]));
    st_take_blank_set(h.alpha_from, rtrim(t.alpha[0]));
    st_take_blank_set(h.alpha_to, rtrim(t.alpha[1]));
    char* groups[6][2] = {{h.anala_from, h.anala_to}, {h.analb_from, h.analb_to}, {h.analc_from, h.analc_to},
                          {m.hx.chanald, m.hx.chanald + 12}, {m.hx.chanale, m.hx.chanale + 12},
                          {m.hx.chanalf, m.hx.chanalf + 12}};
    for (int g = 0; g < 6; ++g)
        for (int i = 0; i < 2; ++i) st_take_blank_set(groups[g][i], 12, rtrim(t.anal[g][i]));
    h.last_from = d.last[0];
    h.last_to = d.last[1];
    h.iss_from = d.iss[0];
    h.iss_to = d.iss[1];
    // Without the queue option these fields were not on the form, so the values already in the
    // header are left alone.
    if (m.queue) {
        st_take_blank_set(h.src_from, rtrim(t.src[0]));
        st_take_blank_set(h.src_to, rtrim(t.src[1]));
        h.exp_from = d.exp[0];
        h.exp_to = d.exp[1];
        h.excl_date = d.excl;
        char* flags[3] = {h.cons_prod, h.cons_bin, h.cons_lot};
        for (int i = 0; i < 3; ++i) {
            flags[i][0] = t.cons[i][0];
            flags[i][1] = '\0';
        }
    }
    st_take_blank_set(h.abc, rtrim(t.abc));
    h.review_due[0] = t.review[0];
    h.review_due[1] = '\0';
}

// "ranges": true when the clerk accepted them (stored in the header).
bool ranges(maint_state& m, const char* message) {
    const char* form = m.queue ? "ranges" : "ranges2";
    openform(form);
    if (m.groups_d_f)
        putfield(form, "product_group", fmsg("product_group_msg"), "dash", fmsg("dash_msg"), "D_msg", fmsg("D_msg"),
                 "E_msg", fmsg("E_msg"), "F_msg", fmsg("F_msg"));
    putfield(form, "range_message", fmsg(message));
    range_texts t;
    // The test is on is_new, so a new card starts from blank ranges again if the clerk left an
    // earlier attempt. The three consolidation flags and the review flag get defaults that
    // validation accepts.
    if (!m.is_new) {
        copy_in(m, t);
    } else {
        std::snprintf(t.review, sizeof t.review, "n");
        for (auto& c : t.cons) std::snprintf(c, sizeof c, "N");
    }
    int start = 1;
    bool accepted = false;
    for (;;) {
        keys_allow_only({1, 8, 9});
        keys_apply();
        fkeys(fmsg("list_19"));
        useform(form);
        std::vector<const char*> names;
        int n = 0;
        // Numbers the fields in the order of the calls and stores the label at the same place in
        // names, which is what validation searches. A field must therefore be added through bind,
        // and the label of a range's start must match the one in the check lists. Ends of ranges
        // may have an empty label, as errors point to the start.
        auto bind = [&](const char* label, const char* name, int element, char* buffer, size_t size,
                        const char* picture) {
            usefield(++n, name, element, field_ref(buffer, size), picture);
            names.push_back(label);
        };
        bind("prod_rng1", "prod_rng", 1, t.prod[0], sizeof t.prod[0], "S20");
        bind("prod_rng2", "prod_rng", 2, t.prod[1], sizeof t.prod[1], "S20");
        bind("bin_rng1", "bin_rng", 1, t.bin[0], sizeof t.bin[0], "S10");
        bind("bin_rng2", "bin_rng", 2, t.bin[1], sizeof t.bin[1], "S10");
        bind("alpha_rng1", "alpha_rng", 1, t.alpha[0], sizeof t.alpha[0], "S10");
        bind("alpha_rng2", "alpha_rng", 2, t.alpha[1], sizeof t.alpha[1], "S10");
        const char* anal[3] = {"anala_rng", "analb_rng", "analc_rng"};
        const char* anal1[3] = {"anala_rng1", "analb_rng1", "analc_rng1"};
        for (int g = 0; g < 3; ++g) {
            bind(anal1[g], anal[g], 1, t.anal[g][0], 11, "S10");
            bind("", anal[g], 2, t.anal[g][1], 11, "S10");
        }
        bind("last_rng1", "last_rng", 1, t.last[0], 9, "S8");
        bind("", "last_rng", 2, t.last[1], 9, "S8");
        if (m.queue) {
            bind("exp_rng1", "exp_rng", 1, t.exp[0], 9, "S8");
            bind("", "exp_rng", 2, t.exp[1], 9, "S8");
        }
        bind("iss_rng1", "iss_rng", 1, t.iss[0], 9, "S8");
        bind("", "iss_rng", 2, t.iss[1], 9, "S8");
        if (m.queue) {
            bind("src_rng1", "src_rng", 1, t.src[0], 11, "S10");
            bind("", "src_rng", 2, t.src[1], 11, "S10");
        }
        bind("abc", "abc", 0, t.abc, 2, "S1");
        bind("review_due", "review_due", 0, t.review, 2, "S1");
        if (m.queue) {
            bind("excl_date", "excl_date", 0, t.excl, 9, "S8");
            bind("cons_prod", "cons_prod", 0, t.cons[0], 2, "S1");
            bind("cons_bin", "cons_bin", 0, t.cons[1], 2, "S1");
            bind("cons_lot", "cons_lot", 0, t.cons[2], 2, "S1");
        }
        if (m.groups_d_f) {
            const char* more[3] = {"anald_rng", "anale_rng", "analf_rng"};
            const char* more1[3] = {"anald_rng1", "anale_rng1", "analf_rng1"};
            for (int g = 0; g < 3; ++g) {
                bind(more1[g], more[g], 1, t.anal[3 + g][0], 11, "S10");
                bind("", more[g], 2, t.anal[3 + g][1], 11, "S10");
            }
        }
        WRecordSourceLocation("NEWGET", "card_maint", __LINE__);
        const int key = newget(start, 0);
        // Leaves before copy_out, so the header keeps its old ranges.
        if (key == 1) break;
        if (key != 8 && key != 9 && key != 0) {
            bell();
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        range_days d;
        // Any accepted key goes through validation first. On failure the result is the number of
        // the field to correct, and the texts typed so far stay on the form.
        const int failed = validation(m, t, d, names);
        if (failed) {
            start = failed;
            continue;
        }
        // Key 8 just checks the ranges and stays on the form, on the same field.
        if (key == 8) {
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        copy_out(m, t, d);
        accepted = true;
        break;
    }
    closform(form);
    return accepted;
}

// "num_select": the number of products asked for; 0 when left.
long num_select(const char* message) {
    openform("select");
    putfield("select", "select_msg", fmsg(message));
    double number = 0;
    long result = 0;
    for (;;) {
        keys_allow_only({1, 9});
        keys_apply();
        fkeys(fmsg("list_19"));
        useform("select");
        usefield(1, "select", 0, &number, "N6.0");
        WRecordSourceLocation("NEWGET", "card_maint", __LINE__);
        const int key = newget(1, 0);
        if (key == 1) break;
        // Anything but key 1 has to bring a number above zero. A result of 0 can thus mean only
        // that the clerk left, which is how both callers read it.
        if (number <= 0) {
            fpopmsg("invalid_select_no");
            continue;
        }
        // The message key also serves as the mode: the limit on hand selection applies when the
        // caller passed browse_select, and a random sample may be larger.
        if (std::strcmp(message, "browse_select") == 0 && number > ST_TAKE_HAND_MAX) {
            fpopmsg("invalid_hand_select", std::to_string(ST_TAKE_HAND_MAX));
            continue;
        }
        result = static_cast<long>(number);
        break;
    }
    closform("select");
    return result;
}

// The browse's filter works in the order set up by hand_selection: st_take_filter_set must have
// been given the card's ranges first, because the test at the end takes nothing but the product.
int browse_filter(const char* row) {
    const maint_state& m = state();
    const stock_row& s = *reinterpret_cast<const stock_row*>(row);
    char key[RECORD_KEY_MAX + 1] = {};
    // The browse passes the stock row alone, while the test also needs the extension, so the
    // product is read again by its 22-character key. A product that can't be read is left out of
    // the browse.
    std::snprintf(key, sizeof key, "%.22s", std::string(stock_row_key(s)).c_str());
    stock_row full{};
    stock_x x{};
    const errcode_kept kept;
    // The extension's columns are asked for when the D to F groups are in use; otherwise x stays
    // as initialised and the filter was told not to use those groups.
    if (m.groups_d_f) FXMarkColumns(STOCK_FILE, -1);
    if (!FileReadx(STOCK_FILE, -1, m.stock, 'D', 1, key, 0, &full, &x, 0, sizeof full, sizeof x)) return 0;
    return st_take_product_selected(full, x);
}

int last_issue_text(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", std::string(trimmed(reinterpret_cast<const stock_row*>(row)->last_issue_date, 9)).c_str());
    return -1;
}

int last_count_text(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", std::string(trimmed(reinterpret_cast<const stock_row*>(row)->stock_take_date, 9)).c_str());
    return -1;
}

// The stock keys of the card's product range: from and to (the highest
// value when the last product is blank).
void product_range(const maint_state& m, char (&from)[RECORD_KEY_MAX + 1], char (&to)[RECORD_KEY_MAX + 1]) {
    // With warehouse 01, products AB to CD give the range 01AB to 01CD, the end padded with blanks
    // to 22 characters. With a blank end it runs to 01 followed by twenty of the highest
    // character, which is the whole rest of the warehouse.
    std::snprintf(from, sizeof from, "%-2.2s%s", m.h.warehouse, std::string(trimmed(m.h.prod_from, 22)).c_str());
    const std::string last(trimmed(m.h.prod_to, 22));
    if (last.empty())
        std::snprintf(to, sizeof to, "%-2.2s%s", m.h.warehouse, std::string(20, HighChar()).c_str());
    else
        std::snprintf(to, sizeof to, "%-2.2s%-20.20s", m.h.warehouse, last.c_str());
}

// Hand selection: true when the card's selection was made (or kept).
bool hand_selection(maint_state& m) {
    if (!ranges(m, "hand_range")) return false;
    const long wanted = num_select("browse_select");
    if (wanted <= 0) return false;
    // Has to come after ranges, which fills the header, and before the browse, whose filter
    // depends on it.
    st_take_filter_set(m.h, m.hx, m.queue, m.groups_d_f);
    stock_row row{};
    BrTitle(fmsg("stock_browse_title"));
    BrFormat(1, fmsg("stock_code"), BR_TEXT, 20, 0, row.product);
    BrFormat(2, fmsg("bin_location"), BR_TEXT, 10, 0, row.standard_bin);
    BrFormat(3, fmsg("alpha_code"), BR_TEXT, 10, 0, row.alpha_code);
    BrFormat(4, fmsg("abc_category"), BR_TEXT, 1, 0, row.abc_category);
    BrFormat(5, fmsg("last_issue"), BR_TEXT, 8, 0, nullptr);
    brfmtfld(5, last_issue_text);
    BrFormat(6, fmsg("last_count"), BR_TEXT, 8, 0, nullptr);
    brfmtfld(6, last_count_text);
    BrFormat(7, fmsg("description"), BR_TEXT, 14, 0, row.description);
    BrSelrec(browse_filter);
    BrSelect(0, static_cast<int>(wanted));
    char from[RECORD_KEY_MAX + 1] = {}, to[RECORD_KEY_MAX + 1] = {};
    product_range(m, from, to);
    brrange(from, to);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    const int ended = browse(7, m.stock, key, 22, 1, &row, sizeof row);
    // Leaving the browse keeps the lines the card already has and their count. The header is still
    // written, with the accepted ranges and the type S, so a new card comes on file here without
    // lines.
    if (ended == 1) {
        set_type(m, 'S');
        write_header(m);
        return true;
    }
    // The chosen keys are copied into strings first, so that the deletes and writes below don't
    // depend on memory owned by the browse.
    std::vector<std::string> keys;
    for (int i = 0; i < wanted; ++i) {
        const char* k = brselkey(i);
        // The clerk may mark fewer products than asked for; the first empty place ends the list.
        if (!k || !*k) break;
        keys.emplace_back(k);
    }
    delete_detail(m);
    long written = 0;
    for (const std::string& k : keys) {
        if (k.size() <= 2) break;
        // Characters 3 to 22 of the stock key are the product; the first two are the warehouse. A
        // key of two characters or fewer has no product and ends the loop above.
        if (!write_selection(m, written + 1, rtrim(std::string_view(k).substr(2, 20)))) break;
        ++written;
    }
    // The count is that of the lines written, not of the number asked for, so the header agrees
    // with its lines.
    m.h.num_items = static_cast<int32_t>(written);
    set_type(m, 'S');
    write_header(m);
    // Queued and not shown at once: the lines are not yet committed, and card_commit_point tells
    // it after they are.
    m.told.push_back({"items_selected", {std::to_string(written)}});
    return true;
}

// "random_select": a random sample of wanted products of the card's
// ranges, drawn uniformly without repeats.
void random_select(maint_state& m, long wanted) {
    putfield("new_main", "gen_msg", fmsg("searching"));
    flushscr();
    // The sample is drawn from a work table under a unique name: the products that pass the ranges
    // get the numbers 1 to k, and the draw picks numbers. This keeps the stock file itself out of
    // the random reads.
    const std::string path = st_take_work_path(uniqueno(), "");
    {
        dbi_handle existing(dbi_exists(path.c_str()) == 1 ? dbi_open(path.c_str(), 2, 0, 1) : -1);
        // A leftover table of the same name is dropped, but one that another process has locked is
        // in use, and the program ends instead of destroying it.
        if (existing.get() == FLOCKED) aborterr(fmsg("report_being_run"));
        if (existing.ok() || dbi_exists(path.c_str()) == 1) {
            existing.reset();
            dbi_drop(path.c_str(), 0, 0);
        }
    }
    // Rows are 28 bytes long with one key, the five digits at the start.
    if (dbi_create(path.c_str(), 0, 28, 0, 1, {{0, 5}}) < 0) aborterr(fmsg("open_failed", path, errcode));
    dbi_handle work(dbi_open(path.c_str(), 2, 0, 1));
    if (!work.ok()) aborterr(fmsg("open_failed", path, errcode));
    st_take_filter_set(m.h, m.hx, m.queue, m.groups_d_f);
    char from[RECORD_KEY_MAX + 1] = {}, to[RECORD_KEY_MAX + 1] = {};
    product_range(m, from, to);
    long k = 0;
    {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", from);
        stock_row s{};
        stock_x x{};
        auto read = [&](char mode) {
            if (m.groups_d_f) FXMarkColumns(STOCK_FILE, -1);
            return FileReadx(STOCK_FILE, -1, m.stock, mode, 1, key, 0, &s, &x, 0, sizeof s, sizeof x) != 0;
        };
        // The first read tries the exact start of the range; as that is often no real product, the
        // next one after it is taken if it misses. From then on the scan simply goes forward.
        bool ok = read('D') || read('N');
        for (; ok; ok = read('N')) {
            // Stock keys are in order, so the first one beyond the end finishes the scan.
            if (stock_row_key(s).compare(std::string_view(to, std::strlen(to))) > 0) break;
            if (!st_take_product_selected(s, x)) continue;
            if (k >= 99999) {
                // The row numbers of the work table have five digits.
                m.told.push_back({"sample_limit", {"99999"}});
                break;
            }
            char row[28] = {};
            // The row number takes bytes 0 to 4 with its terminator in byte 5, and the product
            // starts at byte 6. The first product is stored as 00001. line_of reads the product
            // back from the same offset.
            std::snprintf(row, 6, "%05d", static_cast<int>(++k % 100000));
            std::snprintf(row + 6, 21, "%s", std::string(trimmed(s.product, sizeof s.product)).c_str());
            if (dbi_write(work.get(), row, sizeof row, 0) < 0) aborterr(fmsg("write_failed", path, errcode));
        }
    }
    // Must give the same five digits as the rows were written with, or no drawn number would be
    // found.
    auto row_key = [](long n, char (&key)[RECORD_KEY_MAX + 1]) { std::snprintf(key, sizeof key, "%05ld", n % 100000); };
    long written = 0;
    auto line_of = [&](const char* row) {
        if (write_selection(m, written + 1, rtrim(field_text(row + 6, 21)))) ++written;
    };
    auto remaining_in_order = [&] {
        char key[RECORD_KEY_MAX + 1] = {};
        char row[28] = {};
        const int h = work.get();
        dbi_read(h, DBI_FIRST, key, 1, 0, row, sizeof row);
        for (int status = errcode; status >= 0; status = dbi_read(h, DBI_NEXT, key, 1, 0, row, sizeof row)) line_of(row);
    };
    // The number of products to leave out. With 30 found and 50 wanted it is -20, and with 50 and
    // 50 it is 0; in both cases there is nothing to draw and the whole table becomes the
    // selection.
    const long surplus = k - wanted;
    if (surplus < 1) {
        remaining_in_order();
    } else {
        std::mt19937 generator(static_cast<std::mt19937::result_type>(
            std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
        std::uniform_int_distribution<long> draw(1, k);
        // The smaller group is the one drawn. Of 100 products with 80 wanted, 20 are removed and
        // the rest written; with 10 wanted, those 10 are drawn directly. At most half the rows are
        // gone before a draw, so a draw finds a row at least every second time on average and the
        // loops don't drag on.
        if (surplus < wanted) {
            for (long removed = 0; removed < surplus;) {
                char key[RECORD_KEY_MAX + 1] = {};
                row_key(draw(generator), key);
                // A number that was removed before is no longer found, so it is drawn again and
                // does not count. This is what makes exactly surplus different rows disappear.
                if (dbi_read(work.get(), DBI_EQUAL, key, 1, 1, nullptr, 0) < 0) continue;
                dbi_erase(work.get(), 0);
                ++removed;
            }
            remaining_in_order();
        } else {
            for (long taken = 0; taken < wanted;) {
                char key[RECORD_KEY_MAX + 1] = {};
                row_key(draw(generator), key);
                char row[28] = {};
                if (dbi_read(work.get(), DBI_EQUAL, key, 1, 1, row, sizeof row) < 0) continue;
                line_of(row);
                // Erasing the row after its line is written keeps the same product from being
                // taken twice.
                dbi_erase(work.get(), 0);
                ++taken;
            }
        }
    }
    putfield("new_main", "gen_msg", "");
    // When the ranges hold too few products the clerk is told how many there were against how many
    // were asked for; otherwise how many lines were written out of how many found.
    if (k < wanted)
        m.told.push_back({"items_warning", {std::to_string(k), std::to_string(wanted)}});
    else
        m.told.push_back({"items_required", {std::to_string(written), std::to_string(k)}});
    // Replaces the wanted number that random_selection had put here with the number of lines
    // really made, before the header is written.
    m.h.num_items = static_cast<int32_t>(written);
    write_header(m);
    // The handle is let go before the table is dropped.
    work.reset();
    dbi_drop(path.c_str(), 0, 0);
}

bool random_selection(maint_state& m) {
    if (!ranges(m, "rand_range")) return false;
    const long wanted = num_select("random_select");
    // Until this point nothing on file has been touched, so leaving either form keeps the old
    // selection. After it the old lines are deleted and the new ones written in one transaction,
    // and a failed write brings the old ones back.
    if (wanted <= 0) return false;
    set_type(m, 'R');
    m.h.num_items = static_cast<int32_t>(wanted);
    delete_detail(m);
    random_select(m, wanted);
    return true;
}

bool range_selection(maint_state& m) {
    if (!ranges(m, "sel_range")) return false;
    set_type(m, 'N');
    // No lines are written for ranges, so there is nothing to count yet, and show_card leaves the
    // number of items blank.
    m.h.num_items = 0;
    write_header(m);
    delete_detail(m);
    putfield("new_main", "product_code", "");
    return true;
}

// "delete_it": true when the card was deleted.
bool delete_it(maint_state& m) {
    // Only key 5 confirms; key 1 goes back to the card with nothing changed.
    if (poplist_keys({fmsg("F5_confirm", trimmed(m.h.card_number, 8))}, {1, 5}) != 5) return false;
    delete_detail(m);
    const char* key = header_key(m);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    // The locking read finds the header that is then erased. The test after it looks at errcode,
    // so it covers a failed read as well as a failed erase. The deletion stands once
    // st_take_card_maint commits.
    if (ARead(m.headers, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0) FileErasex(ST_TAKE_HEADER_FILE, -1, m.headers, k, -1);
    if (errcode < 0) card_failed(m, key, errcode);
    dbi_unlock(m.headers, 0);
    return true;
}

// "instant_print": the card printed at once, the header held again after.
void instant_print(maint_state& m) {
    const int key = poplist_keys({fmsg("insta_print")}, {1, 6, 7});
    if (key != 6 && key != 7) return;
    // The card's own work is committed first: the print run works on it in
    // transactions of its own.
    if (dbi_commitx() < 0) {
        m.failed = true;
        fpopmsg("write_failed", trimmed(m.h.card_number, 8), errcode);
        return;
    }
    // The tables are closed for the length of the print run and opened afresh afterwards. Between
    // the commit above and the locking read below, this transaction does not hold the card.
    close_files(m);
    // The print run gets a copy, so it has no hold on the state's own header row.
    const sttakeh_row card = m.h;
    st_take_card_print("st_take_card_maint", &card, key == 6 ? 'p' : 'b');
    open_files(m);
    dbi_beginx();
    // Reading the header again takes back the lock and brings in what the print run stored in it,
    // so show_card displays the new print state.
    if (header_read(m, header_key(m), 1) < 0) fpopmsg("record_locked", trimmed(m.h.card_number, 8));
}

void show_card(maint_state& m) {
    // A header with no type yet shows as a blank; the letter is shown as a capital however it is
    // stored.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(m.h.card_type[0])));
    putfield("new_main", "card_type", std::string(1, letter == '\0' ? ' ' : letter), "method", st_take_type_text(m.h));
    putfield("new_main", "warehouse", trimmed(m.h.warehouse, 4));
    putfield("new_main", "gen_msg", fmsg(m.h.last_print_date != 0 ? "generated" : "not_gen_yet"));
    putfield("new_main", "item_msg", m.h.num_items != 0 ? fmsg("number_of_items") : std::string(), "items",
             m.h.num_items != 0 ? std::to_string(m.h.num_items) : std::string());
}

// "warehouse_entry": the card screen. False when the card was deleted.
bool warehouse_entry(maint_state& m) {
    // The descriptions are copied once, before the loop, so what the clerk has typed survives the
    // actions that read the header again.
    const char* descriptions[4] = {m.h.description_1, m.h.description_2, m.h.description_3, m.h.description_4};
    for (int i = 0; i < 4; ++i) std::snprintf(m.description[i], sizeof m.description[i], "%s",
                                              std::string(trimmed(descriptions[i], 32)).c_str());
    if (m.is_new) m.warehouse[0] = '\0';
    int start = 1;
    for (;;) {
        useform("new_main");
        int n = 0;
        // A new card has the warehouse as its first field, so the descriptions are fields 2 to 5;
        // on an existing card they are 1 to 4. That is why key 2 looks at fieldnum for a new card
        // alone.
        if (m.is_new) {
            keys_allow_only({1, 2, 3, 4, 8});
            fkeys(fmsg("list_12348"));
            usefield(++n, "warehouse", 0, m.warehouse, "S2");
        } else {
            show_card(m);
            keys_allow_only({1, 2, 3, 4, 5, 8, 10});
            fkeys(fmsg("list_13469"), fmsg("list_250"));
        }
        keys_apply();
        for (int i = 0; i < 4; ++i) usefield(++n, "description", i + 1, m.description[i], "S30");
        WRecordSourceLocation("NEWGET", "card_maint", __LINE__);
        const int key = newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        // Catches a failure that did not leave the loop by itself: after a failed commit in
        // instant_print the card is no longer held, so the next key ends the work on it.
        if (m.failed) return true;
        switch (key) {
            case 1:
                if (m.is_new && m.on_file) {
                    char k[RECORD_KEY_MAX + 1] = {};
                    std::snprintf(k, sizeof k, "%s", header_key(m));
                    if (ARead(m.headers, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0)
                        FileErasex(ST_TAKE_HEADER_FILE, -1, m.headers, k, -1);
                }
                dbi_unlock(m.headers, 0);
                return true;
            case 2:
                if (!m.is_new) {
                    view_selections(m);
                } else if (fieldnum == 1) {
                    char code[3] = {};
                    if (st_take_wh_choose(code, m.ask_order)) {
                        std::snprintf(m.warehouse, sizeof m.warehouse, "%s", code);
                        putfield("new_main", "warehouse", m.warehouse);
                    }
                } else {
                    fpopmsg("no_browse");
                }
                continue;
            case 3:
            case 4:
            case 8: {
                // A selection needs a valid warehouse, as its stock keys begin with it. The cursor
                // goes back to the warehouse field.
                if (m.is_new && !find_wh(m)) {
                    start = 1;
                    continue;
                }
                const bool done = key == 3 ? hand_selection(m) : key == 4 ? random_selection(m) : range_selection(m);
                // Reached even if the clerk left the selection, because this also reloads the
                // header. is_new is cleared after it, once the commit has held; from then on the
                // screen has no warehouse field and offers deletion and printing.
                card_commit_point(m);
                if (m.failed) return true;
                if (done) m.is_new = false;
                continue;
            }
            case 5:
                if (m.is_new) {
                    bell();
                    continue;
                }
                // The deletion is still open here; the caller commits it. The screen must not go
                // round again, since its card no longer exists.
                if (delete_it(m)) return false;
                continue;
            case 10:
                if (m.is_new) {
                    bell();
                    continue;
                }
                instant_print(m);
                continue;
            default:
                bell();
                continue;
        }
    }
}

// Refuses a card that the print run or another user holds: true when the
// card is refused (told), else its header is held by this process.
bool card_refused(maint_state& m, const char* key) {
    // The first test is for the lock a print run uses, the second for the row lock of another
    // user. Both are told to the clerk in the same way.
    if (st_take_card_lock(key, 2, m.headers) == 1) {
        fpopmsg("record_locked", rtrim(key));
        return true;
    }
    const int status = header_read(m, key, 1);
    if (status == LOCKED) {
        fpopmsg("record_locked", rtrim(key));
        return true;
    }
    // A missing card has no warehouse to check, so it passes with errcode still at MISSING, and
    // header_entry reads that to start a new card.
    if (status >= 0 && m.branches) {
        char wh[3] = {};
        std::snprintf(wh, sizeof wh, "%.2s", m.h.warehouse);
        if (!branch_wh_allowed(wh)) {
            fpopmsg("invalid_branch", branch_of_wh(wh));
            // The header was locked by the read above; a card the user may not work on is released
            // at once.
            dbi_unlock(m.headers, 0);
            return true;
        }
    }
    return false;
}

// "header_entry": the card number. False when the clerk leaves the
// program; else the card is held and on the screen's record.
bool header_entry(maint_state& m) {
    // The transaction begun here runs on through the card screen and is ended by
    // st_take_card_maint, or below when the clerk leaves.
    dbi_beginx();
    for (;;) {
        keys_allow_only({1, 2, 6, 9});
        keys_apply();
        fkeys(fmsg("list_1269"));
        useform("new_main");
        usefield(1, "card_number", 0, m.number, "S5");
        WRecordSourceLocation("NEWGET", "card_maint", __LINE__);
        int key = newget(1, 0);
        if (key == 1) {
            dbi_commitx();  // nothing written since the last number was taken
            return false;
        }
        if (key == 2) {
            if (!card_browse(m)) continue;
            putfield("new_main", "card_number", m.number);
            // A card from the browse or a new number goes on as if typed and confirmed with key 9,
            // so it passes the same lock and branch checks.
            key = 9;
        } else if (key == 6) {
            if (!next_card(m)) continue;
            // The number is the series' only once its commit stands: else
            // another clerk could be given it too.
            const int committed = dbi_commitx();
            // Taken before dbi_beginx, which may change errcode. The new transaction is needed on
            // either outcome, because the loop or the card goes on inside it.
            const int status = errcode;
            dbi_beginx();
            if (committed < 0) {
                fpopmsg("write_failed", "STLASTCARD", status);
                // The number was not secured, so it is cleared from the field and can't be
                // confirmed by mistake.
                m.number[0] = '\0';
                continue;
            }
            putfield("new_main", "card_number", m.number);
            key = 9;
        }
        if (key != 9 && key != 0) {
            bell();
            continue;
        }
        // Numbers are filled up with zeros, so 42 becomes 00042 and the key C00042. An entry with
        // other characters is used as typed.
        std::string entry(rtrim(m.number));
        if (!entry.empty() && std::all_of(entry.begin(), entry.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            entry.insert(0, 5 - std::min<size_t>(5, entry.size()), '0');
        char key_text_buf[RECORD_KEY_MAX + 1] = {};
        if (entry.empty()) {
            // The next card after the position, with the user's warehouses.
            sttakeh_row row{};
            bool found = false;
            while (ARead(m.headers, DBI_NEXT, m.browse_position, 1, 0, &row, sizeof row) >= 0) {
                // Cards of other branches are stepped over without a message, and the position
                // moves on with them.
                if (m.branches && !branch_card_ok(reinterpret_cast<const char*>(&row))) continue;
                found = true;
                break;
            }
            if (!found) {
                fpopmsg("end_of_file");
                // After the last card the position is emptied, so the next blank entry starts with
                // the first card again.
                m.browse_position[0] = '\0';
                // A fresh handle reads from the first card again.
                dbi_close(m.headers, 0);
                m.headers = -1;
                open_table("sttakeh.m", &m.headers);
                continue;
            }
            std::snprintf(key_text_buf, sizeof key_text_buf, "%.7s", row.card_number);
            std::snprintf(m.number, sizeof m.number, "%.5s", row.card_number + 1);
            putfield("new_main", "card_number", m.number);
        } else {
            std::snprintf(key_text_buf, sizeof key_text_buf, "C%.5s", entry.c_str());
            std::snprintf(m.number, sizeof m.number, "%.5s", entry.c_str());
        }
        // errcode still has to be that of the header read when it is tested below, so no call may
        // be put between the two.
        if (card_refused(m, key_text_buf)) continue;
        if (errcode == MISSING) {
            m.h = sttakeh_row{};
            // The read found nothing, so the row is emptied of the previous card before the number
            // and the starting values go in. Nothing is written yet.
            std::snprintf(m.h.card_number, sizeof m.h.card_number, "%.7s", key_text_buf);
            st_take_header_init(m.h, m.hx);
            m.is_new = true;
            m.on_file = false;
            putfield("new_main", "warehouse_desc", "", "card_type", "", "method", "", "gen_msg", "", "item_msg", "",
                     "items", "");
            return true;
        }
        // Must be set before find_wh, which otherwise would check the typed warehouse instead of
        // showing the one in the header.
        m.is_new = false;
        m.on_file = true;
        find_wh(m);
        return true;
    }
}

}  // namespace

// warehouse is both input and output: the code browse starts from the code it holds, and a choice
// overwrites it. It must have room for three bytes and is left unchanged when nothing is chosen.
bool st_take_wh_choose(char* warehouse, bool ask_order) {
    const bool branches = using_da0744() != 0;
    bool by_description = false;
    if (ask_order) {
        // Answer 2 is the browse by code and 3 the one by description; anything else leaves
        // without a choice.
        const int choice = pcselbrw({"wh_code_browse", "wh_desc_browse"});
        if (choice != 2 && choice != 3) return false;
        by_description = choice == 3;
    }
    const int handle = FileOpen(WAREHOUSE_FILE, 2);
    stkwh_row row{};
    // Has to stay alive until the browse is over, so it is declared at this level and not inside
    // the branch that uses it.
    const branch_restriction_scope restricted(branches);
    bool chosen = false;
    if (!by_description) {
        std::snprintf(reinterpret_cast<char*>(&row), 3, "%s", warehouse);
        chosen = wh_browse(handle, &row) != 0 && gotkey == 9;
    } else {
        BrTitle(fmsg("wh_desc_browse"));
        BrFormat(1, fmsg("description_col"), BR_TEXT, 21, 0, row.description);
        BrFormat(2, fmsg("warehouse_col"), BR_TEXT, 3, 0, row.warehouse);
        if (branches) BrSelrec([](const char* w) { return branch_wh_allowed(w) ? 1 : 0; });
        char key[RECORD_KEY_MAX + 1] = {};
        // The description browse starts at the top, with an empty key, and reads by the table's
        // second key; the code browse above starts from the given code.
        chosen = browse(2, handle, key, 21, 2, &row, sizeof row) == 9;
    }
    if (chosen) std::snprintf(warehouse, 3, "%s", std::string(trimmed(row.warehouse, sizeof row.warehouse)).c_str());
    return chosen;
}

int st_take_card_maint(program_params) {
    maint_state& m = state();
    // The state is static, so a second run in the same process would otherwise begin with the
    // handles and card of the first.
    m = maint_state{};
    setapp("st", "st_take_card_maint", 10);
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    const std::string fifo = key_text("STLIFOFIFO");
    m.queue = !fifo.empty() && (fifo[0] == 'L' || fifo[0] == 'F');
    m.ask_order = key_text("STWHBROWSE") == "YES";
    m.groups_d_f = using_da0512() != 0;
    m.branches = using_da0744() != 0;
    open_files(m);
    blkscn();
    openform("new_main");
    header(fmsg("title"), "6.40.1.2");
    while (header_entry(m)) {
        warehouse_entry(m);
        // Ends the transaction that header_entry began, which also makes a deletion final. After a
        // failed write there is none left to commit, so that case is skipped.
        if (!m.failed && dbi_commitx() < 0) fpopmsg("write_failed", trimmed(m.h.card_number, 8), errcode);
        m.failed = false;
        putfield("new_main", "warehouse", "", "card_type", "", "product_code", "");
    }
    close_files(m);
    close_all_tables();
    finish(0);
}
