/*
 * Reads, writes, numbers and deletes the records of contracts and their lines, and keeps what
 * hangs on a line in step with it. In contract mode a write also maintains the line's index row,
 * and a delete maintains both index rows and order links; outside it those are left alone.
 * Deleting a line closes the gap by moving each later line down one number, inside one
 * transaction. The mode, the running total, the changed flag and the decimals are shared by the
 * whole program, so the mode must be set before lines are written or deleted.
 */
#include "common/purchasing/contracts/contract_records.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// The slots of the line services' own handles (the caller's handle of
// poschedd.m is separate).
constexpr int INDEX_SLOT = 2;
// The same number as INDEX_SLOT does not clash, because a slot is opened together with its file
// and these are two files.
constexpr int LINK_SLOT = 2;
// A delete walks the lines on this handle, so it does not depend on where the caller's handle
// stands.
constexpr int DELETE_SLOT = 4;

bool mode_contracts = false;
double running_total = 0;
bool lines_changed_flag = false;
// -1 means not set, because 0 is a valid number of decimals. The getters then fall back on the
// system key.
int cost_decimals = -1;
int value_decimals = -1;

void mark_line_terms() {
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
}

// The second key of the index: contract 10, type 1, number 4. It finds a line's row without
// knowing its warehouse or product, which matters when these have just changed.
std::string index_key2(const char* contract, char type, const char* number) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%c%-4.4s", contract, type, number);
    return key;
}

// Erases the index row of a line (contract, type, number), if there is one.
// The status of the erase, or 0 when there was no row.
int index_erase(const char* contract, char type, const char* number) {
    const int h = FileOpen(POSCHDDM_FILE, INDEX_SLOT);
    if (h < 0) return h;
    std::string key = index_key2(contract, type, number);
    contract_line_index row{};
    // The row is read first because AErase takes only the handle and erases the row it stands on.
    if (ARead(h, DBI_EQUAL, key.data(), 2, 1, &row, sizeof row) < 0) return 0;
    return AErase(h) < 0 ? errcode : 0;
}

int index_write(const contract_line& line) {
    const int h = FileOpen(POSCHDDM_FILE, INDEX_SLOT);
    if (h < 0) return h;
    contract_line_index row = contract_index_row_build(line);
    const int status = AWrite(h, &row, sizeof row, 0);
    // A row that is already there counts as written, and its contents are not replaced. A changed
    // row must therefore be erased first.
    return status == DUPLICATE ? 0 : status;
}

// The links of one contract line ("%-10.10s%4.4s").
std::vector<contract_po_link> links_of(const std::string& prefix14) {
    std::vector<contract_po_link> out;
    const int h = FileOpen(POCONPO_FILE, LINK_SLOT);
    if (h < 0) return out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix14.c_str());
    contract_po_link link{};
    int status = ARead(h, DBI_EQUAL, key, 1, 0, &link, sizeof link);
    // The 14 characters are only the start of a link's key, so the equal read normally misses and
    // the next read brings the first link. Any other failure ends with an empty list.
    if (status == MISSING) status = ARead(h, DBI_NEXT, key, 1, 0, &link, sizeof link);
    for (; status >= 0; status = ARead(h, DBI_NEXT, key, 1, 0, &link, sizeof link)) {
        if (std::memcmp(&link, prefix14.data(), 14) != 0) break;
        out.push_back(link);
    }
    return out;
}

// Erases the links of a contract line and, with new_number, writes them
// again under that line number. 0 or the failing status.
int links_move(const char* contract, const char* old_number, const char* new_number) {
    char prefix[15];
    std::snprintf(prefix, sizeof prefix, "%-10.10s%-4.4s", contract, old_number);
    const int h = FileOpen(POCONPO_FILE, LINK_SLOT);
    if (h < 0) return h;
    // The links are gathered before any is touched. Erasing and writing move the handle's
    // position, and a link written under its new number could otherwise be met again.
    for (contract_po_link link : links_of(prefix)) {
        char key[30] = {};
        std::memcpy(key, &link, 28);
        contract_po_link held{};
        if (ARead(h, DBI_EQUAL, key, 1, 1, &held, sizeof held) < 0) continue;
        if (AErase(h) < 0) return errcode;
        if (!new_number) continue;
        // The line number is part of the link's key, which is why the link is erased and written
        // anew instead of being changed in place.
        std::memcpy(link.contract_line, new_number, 4);
        if (AWrite(h, &link, sizeof link, 0) < 0) return errcode;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string contract_number_key(const char* number) {
    // A null number gives ten blanks, and a longer one is cut to ten characters.
    char key[11];
    std::snprintf(key, sizeof key, "%-10.10s", number ? number : "");
    return key;
}

std::string contract_line_key(const char* contract, const char* schedule_date, int line_number) {
    char key[CONTRACT_LINE_KEY + 8];
    std::snprintf(key, sizeof key, "%-10.10s%-6.6s%4.4d", contract ? contract : "",
                  schedule_date && *schedule_date ? schedule_date : "000000", line_number);
    return std::string(key, CONTRACT_LINE_KEY);
}

std::string contract_line_key_of(const contract_line& line) {
    // This relies on the record starting with its key fields in key order: contract, date, line
    // number.
    return std::string(reinterpret_cast<const char*>(&line), CONTRACT_LINE_KEY);
}

int contract_line_number(const contract_line& line) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = line.line_number[i];
        // One character that is not a digit, a blank included, makes the whole number 0: "0012"
        // gives 12, "  12" gives 0.
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// ---------------------------------------------------------------- header

namespace {

// A header is read and kept with every extension it has: its delivery
// address, its location, its contract terms and rates, its typed delivery
// lines (each only where its switch installed it).
void mark_header_extensions() {
    for (const int ext : {POSCHAD_FILE, POSCHX1_FILE, POSCHDC_FILE, POSCHEDE_FILE, POSCHAD2_FILE})
        FXMarkColumns(POSCHED_FILE, ext);
}

}  // namespace

int contract_header_read(int slot, const char* number, int lock, contract_header& header,
                         contract_header_terms& terms) {
    std::string key = contract_number_key(number);
    mark_header_extensions();
    FileReadx(POSCHED_FILE, slot, -1, 'D', 1, key.data(), lock, &header, &terms, 0, sizeof header, sizeof terms);
    return errcode;
}

int contract_header_rewrite(int slot, const contract_header& header, const contract_header_terms& terms) {
    // The key comes from the record itself, so header.schedule must hold the contract's number
    // before the call.
    std::string key = contract_number_key(header.schedule);
    mark_header_extensions();
    FileRewritex(POSCHED_FILE, slot, -1, &header, &terms, key.c_str(), sizeof header, sizeof terms);
    return errcode;
}

void contract_terms_init(contract_header_terms& terms) {
    std::memset(&terms, 0, sizeof terms);
    terms.complete[0] = 'N';
    terms.last_activity_date = static_cast<int32_t>(today());
}

// ---------------------------------------------------------------- mode and totals

void contract_mode_set(bool on) { mode_contracts = on; }
bool contract_mode() { return mode_contracts; }
void contract_total_set(double value) { running_total = value; }
// The sum is rounded at every step, so small fractions of line values do not build up in the
// total.
void contract_total_add(double value) { running_total = pellround(running_total + value, contract_value_decimals(), 0); }
double contract_total() { return running_total; }
void contract_lines_changed_set(bool on) { lines_changed_flag = on; }
bool contract_lines_changed() { return lines_changed_flag; }

// A negative argument puts that figure back to the system key's value.
void contract_decimals_set(int cost, int value) {
    cost_decimals = cost;
    value_decimals = value;
}

int contract_cost_decimals() { return cost_decimals >= 0 ? cost_decimals : syskey_int("STVALDEC", "00"); }
int contract_value_decimals() { return value_decimals >= 0 ? value_decimals : syskey_int("STVALDEC", "00"); }

// ---------------------------------------------------------------- lines

void contract_line_x_init(contract_line_terms& terms) {
    std::memset(&terms, 0, sizeof terms);
    terms.complete[0] = 'N';
}

bool contract_line_read(int handle, const char* key, contract_line* line, contract_line_terms* terms) {
    char k[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    if (!line) {
        // Without a record to fill, the call only positions the handle, and it returns true
        // whether or not the key was found.
        ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
        return true;
    }
    // Takes the terms when the caller wants only the line.
    contract_line_terms scratch{};
    mark_line_terms();
    FileReadx(POSCHEDD_FILE, 0, handle, 'D', 1, k, 0, line, terms ? terms : &scratch, 0, sizeof *line,
              sizeof scratch);
    if (errcode >= 0) return true;
    fpopmsg(errcode == MISSING ? "record_gone" : "record_error", k);
    return false;
}

// slot_key must have room for the key and its terminator. Empty means a new line, and it then
// comes back holding the new line's key.
int contract_line_write(int handle, char* slot_key, const contract_line& line, const contract_line_terms& terms) {
    const bool existing = slot_key[0] != '\0';
    bool rewrite = existing;
    if (!existing) {
        std::snprintf(slot_key, CONTRACT_LINE_KEY + 1, "%s", contract_line_key_of(line).c_str());
    }
    char k[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(k, sizeof k, "%s", slot_key);
    contract_line stored{};
    // What is stored decides between rewriting and writing, not whether slot_key was filled. A
    // filled slot whose record has gone is written as new, and a new line whose key is taken
    // replaces that record.
    rewrite = ARead(handle, DBI_EQUAL, k, 1, 0, &stored, sizeof stored) >= 0;
    if (mode_contracts) mark_line_terms();
    if (rewrite)
        FileRewritex(POSCHEDD_FILE, 0, handle, &line, &terms, k, sizeof line, sizeof terms);
    else
        FileWritex(POSCHEDD_FILE, 0, handle, &line, &terms, 0, sizeof line, sizeof terms);
    // Kept here because the index work below changes errcode.
    const int status = errcode;
    if (status < 0) return status;
    // Leaves the caller's handle on the line just written.
    if (!rewrite) ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    if (!mode_contracts) return status;
    const contract_line_index row = contract_index_row_build(line);
    // The index is how the contract's enquiries find the line: a line whose
    // index row cannot follow it fails as its own write would, and its
    // caller's transaction goes.
    int indexed = 0;
    if (!rewrite) {
        indexed = index_write(line);
    } else {
        const int h = FileOpen(POSCHDDM_FILE, INDEX_SLOT);
        std::string key = index_key2(line.contract, line.line_type[0], line.line_number);
        contract_line_index current{};
        if (h >= 0 && ARead(h, DBI_EQUAL, key.data(), 2, 0, &current, sizeof current) >= 0 &&
            std::memcmp(&current, &row, sizeof row) != 0) {
            indexed = ARead(h, DBI_EQUAL, key.data(), 2, 1, &current, sizeof current);
            if (indexed >= 0) indexed = AErase(h);
            if (indexed >= 0) indexed = index_write(line);
        }
    }
    // A failed index row outranks the line's own success. Otherwise errcode gets back the status
    // of the line's write.
    errcode = indexed < 0 ? indexed : status;
    return errcode;
}

int contract_line_next_number(int handle, const char* contract, const char* schedule_date) {
    char prefix[17];
    std::snprintf(prefix, sizeof prefix, "%-10.10s%-6.6s", contract, schedule_date && *schedule_date ? schedule_date : "000000");
    char key[RECORD_KEY_MAX + 1] = {};
    // '~' sorts after the digits, so this key stands behind every numbered line of the group and
    // the previous read gives the highest one. With 0007 as the last line the answer is 8.
    std::snprintf(key, sizeof key, "%s~~~~", prefix);
    contract_line row{};
    ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (ARead(handle, DBI_PREVIOUS, key, 1, 0, &row, sizeof row) < 0) return 1;
    // The row before may belong to another contract or date, in which case this group has no lines
    // yet and starts at 1.
    if (std::memcmp(&row, prefix, 16) != 0) return 1;
    const int next = contract_line_number(row) + 1;
    // Line numbers have four digits: no line beyond them.
    if (next > CONTRACT_LINE_MAX) {
        fpopmsg("too_many_lines", std::string(rtrim(std::string_view(contract))));
        return 0;
    }
    return next;
}

bool contract_line_delete(const char* slot_key) {
    const int h = FileOpen(POSCHEDD_FILE, DELETE_SLOT);
    if (h < 0) return false;
    char key[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(key, sizeof key, "%s", slot_key);
    contract_line line{};
    contract_line_terms terms{};
    mark_line_terms();
    FileReadx(POSCHEDD_FILE, 0, h, 'D', 1, key, 0, &line, &terms, 0, sizeof line, sizeof terms);
    if (errcode < 0) return false;

    dbi_transaction tx;
    if (tx.status() < 0) return false;
    const double removed = contract_line_value(line);
    if (mode_contracts) {
        // The deleted line's index row and links go first, because the next line is about to take
        // over its number.
        if (index_erase(line.contract, line.line_type[0], line.line_number) < 0) return false;
        if (links_move(line.contract, line.line_number, nullptr) < 0) return false;
    }
    // freed is the key whose contents may be overwritten; it moves on one line with each turn of
    // the loop.
    std::string freed(key, CONTRACT_LINE_KEY);
    // Contract and date, the first 16 characters, bound the lines that are renumbered.
    const std::string group(key, 16);
    char walk[RECORD_KEY_MAX + 1] = {};
    std::snprintf(walk, sizeof walk, "%s", key);
    for (;;) {
        contract_line next{};
        contract_line_terms next_terms{};
        // The previous turn left the handle on the slot it filled, so it is placed on the last
        // line moved before reading the next one.
        ARead(h, DBI_EQUAL, walk, 1, 0, nullptr, 0);
        mark_line_terms();
        FileReadx(POSCHEDD_FILE, 0, h, 'N', 1, walk, 0, &next, &next_terms, 0, sizeof next, sizeof next_terms);
        if (errcode < 0 || std::memcmp(&next, group.data(), 16) != 0) break;
        const std::string old_key = contract_line_key_of(next);
        char old_number[5] = {};
        std::memcpy(old_number, next.line_number, 4);
        // This has to happen before the record is renumbered, while the old number still finds the
        // index row.
        if (mode_contracts && index_erase(next.contract, next.line_type[0], old_number) < 0) return false;
        // Only the number changes. With the same contract and date, the record's key now equals
        // freed.
        std::memcpy(next.line_number, freed.data() + 16, 4);
        char at[CONTRACT_LINE_KEY + 1];
        std::snprintf(at, sizeof at, "%s", freed.c_str());
        contract_line held{};
        if (ARead(h, DBI_EQUAL, at, 1, 0, &held, sizeof held) < 0) return false;
        mark_line_terms();
        if (FileRewritex(POSCHEDD_FILE, 0, h, &next, &next_terms, at, sizeof next, sizeof next_terms) < 0 ||
            errcode < 0)
            return false;
        if (mode_contracts) {
            if (index_write(next) < 0) return false;
            if (links_move(next.contract, old_number, next.line_number) < 0) return false;
        }
        // The line's codings are stored under its key and have to follow it to the new one.
        if (!ponl_codes_move(old_key.c_str(), freed.c_str(), 'S')) return false;
        freed = old_key;
        std::snprintf(walk, sizeof walk, "%s", old_key.c_str());
    }
    char last[CONTRACT_LINE_KEY + 1];
    std::snprintf(last, sizeof last, "%s", freed.c_str());
    contract_line gone{};
    // This is the last line's old place, or the deleted line itself when nothing came after it.
    if (ARead(h, DBI_EQUAL, last, 1, 0, &gone, sizeof gone) < 0) return false;
    if (FileErasex(POSCHEDD_FILE, 0, h, last, 1) < 0 || errcode < 0) return false;
    if (!ponl_codes_delete(last, 'S', nullptr)) return false;
    // The row has usually gone by now, and index_erase reports a missing row as 0, so this does
    // not fail the delete.
    if (mode_contracts && index_erase(gone.contract, gone.line_type[0], gone.line_number) < 0) return false;
    if (tx.commit() < 0) return false;
    // The total changes only after the commit, so a failed delete leaves it as it was.
    contract_total_add(-removed);
    return true;
}

double contract_line_value(const contract_line& line) {
    // Price 5, quantity 100 and a discount of 10 give 450. The value is not rounded here;
    // contract_total_add does that.
    return line.price * line.max_qty * ((100 - line.discount) / 100);
}

int contract_price_decimals(const contract_line& line) {
    int decimals = contract_cost_decimals();
    // A small factor makes unit prices small, so they get more decimals: 0.05 gives log10(20), cut
    // to 1, and 2 cost decimals become 3. A factor above 1 can take decimals away, down to 0. The
    // test for a positive factor keeps the division and the logarithm defined.
    if (line.unit_operator[0] == '*' && line.unit_factor > 0)
        decimals += static_cast<int>(std::trunc(std::log10(1 / line.unit_factor)));
    return decimals < 0 ? 0 : decimals;
}

std::string contract_price_text(const contract_line& line) {
    // A price of -1 stands for no price and shows as empty text, while 0 is printed as a price.
    if (line.price == -1) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%-20.*f", contract_price_decimals(line), line.price);
    return text;
}

contract_line_index contract_index_row_build(const contract_line& line) {
    char text[40];
    std::snprintf(text, sizeof text, "%-2.2s%-20.20s%-10.10s%-1.1s%-4.4s", std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product)).c_str(), std::string(line.contract, 10).c_str(),
                  std::string(field_text(line.line_type)).c_str(), std::string(line.line_number, 4).c_str());
    contract_line_index row{};
    // The text must match the record's layout byte for byte, with blanks as padding.
    // contract_line_write compares whole rows, and contract_item_line compares the first 33 bytes
    // with its own prefix.
    std::memcpy(&row, text, sizeof row);
    return row;
}
