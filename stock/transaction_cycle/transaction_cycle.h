// The cycle of a stock transaction that goods in and stock transfers run
// alike: a numbered transaction of ten-line pages of the stock audit
// trail, found or numbered at the transaction prompt, its number held in
// stlock.m while it is entered, its header and pages entered and posted,
// or a stored one viewed. What differs between the two programs (their
// header, lines, posting and view, the branches a page belongs to) is
// passed in as a policy; the rest is done here once.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "extensions/purchasing_stock.h"
#include "stock/goods_in/goods_in_page.h"

struct row_lock_policy;

// A page of a new entry held by its run, with its extension columns.
struct st_held_page {
    goods_in_page page{};
    stkaud_x x{};
};

// The state both programs keep of their run and of the transaction being
// entered or viewed. Each program's run derives from it.
struct st_trans_state {
    int qty_dp = 0;              // STQTYDEC
    int value_dp = 2;            // STVALDEC
    std::string st_dir;          // STFILESDD
    double maxval = 0;           // STMAXVAL (blank: 0)
    bool per_line = false;       // DA0651: each line posts in its own transaction
    bool times = false;          // DA0526
    bool branches = false;       // DA0744
    bool multi_unit = false;     // STMULTUNIT "YES"
    long period_first = 0;       // the current stock period's first day
    long period_last = 0;        // and last day
    char qty_format[16] = {};    // "%-20.<STQTYDEC>f"
    const char* form = "";       // the main form
    int stock = -1;              // stock.m
    int audit = -1;              // the audit trail
    int locks = -1;              // stlock.m
    bool locked = false;         // this run's stlock.m row is written
    char lock_key[11] = {};
    bool in_transaction = false; // the transaction of a new entry's posting is open
    // Outside the per-line mode the pages of a new entry are held here
    // (page n at n - 1, a blank key where none is written) until it is
    // posted, and only then written, in the posting's transaction: a clerk
    // at his screens holds none of the company's writes, and an entry
    // abandoned or cut off leaves no page behind.
    bool holding = false;
    std::vector<st_held_page> held;
    // What the program keeps beside the pages held and writes with them in
    // the posting's transaction, once they are written: 0, or the status of
    // a failed write with the key of the page it belongs to.
    std::function<int(std::string& page_key)> held_beside;
    // What the posting tells the clerk once its transaction is committed
    // (st_trans_tell); dropped with a posting that is not kept.
    std::vector<std::function<void()>> told;
    char trans_key[7] = {};      // type + number
    goods_in_page page{};
    stkaud_x x{};
    int page_no = 1;
    int page_count = 1;
    bool page_exists = false;
    bool unposted = false;       // the viewed transaction has 'U' lines
    char qty_text[GRN_LINES][21] = {};
    int lines_per_page = GRN_LINES;
};

// Opens stock.m, the audit trail and stlock.m for the run; a table that
// does not open ends the program ("open_failed").
void st_trans_tables_open(st_trans_state& s);

// ---- the number held while a transaction is entered

// Holds the number of the new transaction s.trans_key: false after
// "record_in_use" when another terminal has it, or when stlock.m could not
// be written (then "lock_not_written" with the status when told so, else
// "record_in_use" too).
bool st_trans_lock_take(st_trans_state& s, bool tell_write_failure);
// Lets go of the number held, errcode as it was.
void st_trans_lock_release(st_trans_state& s);

// ---- numbers

// How a transaction type takes its numbers: the last one taken is kept in
// a system key, the next free one of its type (no page on file) is taken
// and the key rewritten with it.
struct st_number_series {
    const char* key = "";                      // the system key
    char type = ' ';                           // the transaction type letter
    // The wait for the key while another writer holds it; none: a held key
    // is not waited for.
    const row_lock_policy* wait = nullptr;
    const char* read_failed_popup = "";        // the key could not be read (held)
    // Every number after the last one up to 99999 is in use.
    const char* exhausted_popup = "";
};
// Takes the next number of the series into trans_key (7 bytes: type and
// five digits); a store that gives way to another writer reads the key
// again. False after a pop-up ("syskey_not_found", "syskey_invalid",
// "syskey_not_written" or the series' own) when no number was taken;
// errcode then holds the status of a failed rewrite.
bool st_trans_number_take(int audit, const st_number_series& series, char* trans_key);
// True when a page of the transaction (the first six bytes of trans) is on
// file.
bool st_trans_on_file(int audit, const char* trans);

// ---- pages

// Reads page n of s.trans_key into page and x (with lock when lock is 1),
// from the pages held while s.holding: 0, MISSING when it is not written,
// else the status of the read (LOCKED when another user holds it).
int st_trans_page_get(st_trans_state& s, int n, int lock, goods_in_page& page, stkaud_x& x);
// Reads page n of s.trans_key into s.page and s.x (with lock when lock is
// 1): 0; LOCKED after "trans_locked" when another user holds it (the page
// shown stays); else the negative status of a missing page.
int st_trans_page_read(st_trans_state& s, int n, int lock);
// Stores page (its key set) with its extension columns x: held while
// s.holding; else an audited rewrite of the page on file when exists, or
// a write, the page let go. False after "page_write_failed" when the store
// failed.
bool st_trans_page_store(st_trans_state& s, bool exists, goods_in_page& page, stkaud_x& x);
// True when page n of s.trans_key is written (held, or on file).
bool st_trans_page_written(st_trans_state& s, int n);
// Erases page n of s.trans_key when it is written: 0, or the status of a
// failed erase.
int st_trans_page_erase(st_trans_state& s, int n);
// The posting of a held entry begins: its transaction is begun and the
// pages held are written into it with what the program keeps beside them
// (s.held_beside), and the entry is held no longer (back at the prompt the
// transaction is committed). Nothing to do outside s.holding. False when
// a page or what is beside it could not be written: then the transaction
// is aborted before "page_write_failed" is told, and the pages stay held
// for the clerk as they were.
bool st_trans_held_store(st_trans_state& s);

// Tells the clerk at once, or inside the transaction of a posting
// (s.in_transaction) once it is committed back at the prompt: a clerk
// reading a message holds none of the company's writes.
void st_trans_tell(st_trans_state& s, std::function<void()> tell);
// Tells what the posting kept for after its commit, once.
void st_trans_told(st_trans_state& s);

// ---- the header and lines

// True when the date typed (dd/mm/yy) is a day of the current stock
// period; else false after "date_invalid".
bool st_trans_date_valid(const st_trans_state& s, const char* date);
// The line of the page the clerk picks (legend "list_19b"), the cursor
// starting on line from: F9 takes the line under the cursor, F9 on an
// empty line rings the bell. The line's index, or -1 when F1 went back.
// What is typed while choosing changes no line. unit: the program's unit,
// where the choice is read.
int st_trans_choose_line(st_trans_state& s, int from, const char* unit);

// ---- posting

// The start of the posting of line i of the page of key: in the per-line
// commit mode the page is read again with lock in a transaction of the
// line's own (a page that cannot be read ends the program,
// "terminate_posting") and qty becomes the quantity still to post. A line
// already posted or without a product is done here: false (the page let
// go, and in the per-line mode a line without product marked complete and
// committed). True when the caller posts qty of the line.
bool st_trans_line_start(st_trans_state& s, const char* key, int i, double& qty);

// ---- the transaction prompt

// What the program does at the steps of the cycle.
struct st_trans_cycle_policy {
    const char* unit = "";       // the program's unit, where the prompt is read
    char type = ' ';             // the transaction type letter of the keys
    // A failed commit of an entry back at the prompt is told
    // ("commit_failed").
    bool tell_commit_failure = false;
    // A number that could not be held for a failed write of stlock.m is
    // told as such ("lock_not_written"), not as held by another terminal.
    bool tell_lock_failure = false;
    // The prompt's page and form cleared of the transaction before (s.page,
    // s.x, s.unposted and s.page_exists already are).
    void (*prompt_clear)(st_trans_state& s) = nullptr;
    // F2: the browse of the transactions, number (6 bytes) set when one was
    // chosen; none: the key is refused.
    void (*browse)(st_trans_state& s, char* number) = nullptr;
    // F6: the next number into s.trans_key; false when none was taken.
    bool (*take_number)(st_trans_state& s) = nullptr;
    // Whether the user's branches reach a transaction: of page 1 of
    // s.trans_key read before its view (false: the pop-up shown), and of
    // the first page of each transaction F9 passes on a blank number.
    bool (*branch_allowed)(st_trans_state& s) = nullptr;
    bool (*page_allowed)(const goods_in_page& page) = nullptr;
    // The read-only view of the stored transaction s.trans_key.
    void (*view)(st_trans_state& s) = nullptr;
    // The header of the new transaction: false when the clerk went back.
    bool (*header)(st_trans_state& s) = nullptr;
    // The pages of the new transaction: 1 abandoned, 9 posted.
    int (*pages)(st_trans_state& s) = nullptr;
    // Erases every page of an abandoned transaction.
    void (*abandon)(st_trans_state& s) = nullptr;
    // F1 at the prompt: the program ends (never returns).
    void (*leave)(st_trans_state& s) = nullptr;
};

// The transaction prompt until the clerk leaves: F6 numbers a new
// transaction, F9 enters the one typed (new when no page of it is on
// file), views a stored one, or with a blank number passes to the next
// stored transaction of the type; a new one is held, entered (outside the
// per-line commit mode its pages held by the run until its posting, which
// is one database transaction), and abandoned or posted. Back at the
// prompt the number is let go and the posting's transaction committed;
// when that commit fails nothing of the entry is kept, the number is let
// go outside it, and the failure is told when the policy says so.
[[noreturn]] void st_trans_cycle(st_trans_state& s, const st_trans_cycle_policy& policy);
