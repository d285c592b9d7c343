/*
 * Numbers despatch groups, checks and writes the orders, sections and lines put on them, works out
 * their statuses and gathers the order lines they despatch. A detail is reached by key 1, which
 * starts with its group, or by key 2, which is order, item and type letter without the group.
 * dg_detail_check must pass before dg_detail_add, which writes without repeating the checks.
 * dg_collect_lines turns details into line keys and notes their orders in opdespo; from then on
 * dg_has_order answers yes, which sets a detail's status to 'P' and closes the group to orders up
 * to status '5'.
 */
#include "common/orders/despatch_groups/despatch_groups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/despatch_groups.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

// Rows go to and from the tables as raw bytes of these sizes, so a changed field would shift
// everything stored after it.
static_assert(sizeof(opdesp_row) == 372);
static_assert(offsetof(opdesp_row, status) == 284);
static_assert(sizeof(opdespd_row) == 64);
static_assert(offsetof(opdespd_row, detail_type) == 30 && offsetof(opdespd_row, value_total) == 40);
static_assert(offsetof(opdespd_row, weight_total) == 56);
static_assert(sizeof(opdespo_row) == 34 && offsetof(opdespo_row, despatch_order) == 22);

namespace {

// The slot of this unit's own handles of the order tables.
constexpr int SLOT = 2;
// The last group number; the next after it is 1.
constexpr int LAST_GROUP = 999999;

// True when the switch is off; errcode as it was before the question.
bool groups_off() {
    const int before = errcode;
    const bool off = !using_da0282();
    errcode = before;
    return off;
}

// Cuts or fills the text to exactly width characters, since the keys are compared at full width:
// "1234" at 10 becomes "1234" and six blanks. Null gives all blanks. The buffer limits width to
// 63.
std::string padded(const char* text, int width) {
    char b[64];
    std::snprintf(b, sizeof b, "%-*.*s", width, width, text ? text : "");
    return b;
}

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

bool blank_text(const char* text, size_t width) { return trim(field_text(text, width)).empty(); }

// A line number as it stands in a line key: "%4d".
std::string line_number_text(const char* line) {
    char b[8];
    // Right-aligns the number whatever way it was typed: "12", "012" and " 12" all give "  12".
    // Blank or null text gives "   0", so callers that must refuse an empty number test the text
    // beforehand.
    std::snprintf(b, sizeof b, "%4d", std::atoi(line ? line : ""));
    return b;
}

bool read_header(const char* order, ophead_row& header) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    return ARead(FileOpen(OPHEAD_FILE, SLOT), DBI_EQUAL, key, 1, 0, &header, sizeof header) >= 0;
}

bool read_line(const char* line_key, opdet_row& line) {
    char key[RECORD_KEY_MAX] = {};
    // Only the first 14 characters count, so a longer key that starts with a line key can be
    // passed as it is.
    std::snprintf(key, sizeof key, "%.14s", line_key);
    return ARead(FileOpen(OPDET_FILE, SLOT), DBI_EQUAL, key, 1, 0, &line, sizeof line) >= 0;
}

// The lines of an order in key order.
std::vector<opdet_row> order_lines(const char* order) {
    std::vector<opdet_row> out;
    const int handle = FileOpen(OPDET_FILE, SLOT);
    const std::string number = padded(order, 10);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", number.c_str());
    opdet_row line{};
    // The key holds just the order number, which is shorter than a full line key. The equal read
    // therefore normally misses and serves to set the position, and the next read brings the
    // order's first line.
    int status = ARead(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    // Lines of one order lie together in key order, so the first line of another order ends the
    // walk.
    while (status >= 0 && std::string_view(line.line_key, 10) == number) {
        out.push_back(line);
        status = ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    }
    return out;
}

std::string line_key_of(const opdet_row& line) { return std::string(line.line_key, 14); }

// The rows of a table whose leading key text (key keyno) starts with
// prefix, in key order.
template <class Row>
std::vector<Row> rows_from(int handle, int keyno, const std::string& prefix, std::string_view (*field)(const Row&)) {
    // The same positioning as in order_lines, for any table and key. field must give the leading
    // text of the key named by keyno, because the walk relies on the rows coming in that order.
    std::vector<Row> out;
    char key[DG_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    Row r{};
    int status = ARead(handle, DBI_EQUAL, key, keyno, 0, &r, sizeof r);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, keyno, 0, &r, sizeof r);
    while (status >= 0) {
        const std::string_view f = field(r).substr(0, prefix.size());
        // A row that sorts before the prefix is passed over and one that sorts after it ends the
        // walk; neither is put in the result.
        if (f != prefix) {
            if (f > prefix) break;
        } else {
            out.push_back(r);
        }
        status = ARead(handle, DBI_NEXT, key, keyno, 0, &r, sizeof r);
    }
    return out;
}

std::string_view detail_key1(const opdespd_row& r) { return std::string_view(r.group_number, sizeof r.group_number); }
std::string_view despo_key1(const opdespo_row& r) {
    // The view returned points into this buffer, so it has to outlive the call and holds only
    // until the next call on the same thread. The two fields are joined here because they do not
    // touch in the row: despatch_order starts at byte 22, not 20.
    static thread_local char b[21];
    std::snprintf(b, sizeof b, "%-10.10s%-10.10s", r.group_number, r.source_order);
    return std::string_view(b, 20);
}

// The details of a group, in key order.
std::vector<opdespd_row> group_details(int handle, const char* group) {
    return rows_from<opdespd_row>(handle, 1, padded(group, 10), detail_key1);
}

bool is_bundle_component(const opdet_row& line) { return !blank_text(line.bundle_link, sizeof line.bundle_link); }

// Writes the opdespo.m row of group and order; a row already there stays
// (the first row stands). False when the row could not be written: the
// order would then not be split off with the group.
bool note_order(int despo_handle, const char* group, const char* order, const char* despatch) {
    opdespo_row row{};
    std::snprintf(row.group_number, sizeof row.group_number, "%-10.10s", group);
    std::snprintf(row.source_order, sizeof row.source_order, "%-10.10s", order);
    std::snprintf(row.despatch_order, sizeof row.despatch_order, "%-10.10s", despatch);
    errcode_kept kept;
    const int written = AWrite(despo_handle, &row, sizeof row, 0);
    // DUPLICATE counts as success, so noting the same order once for each of its lines does no
    // harm, but the despatch order given first is the one that stays.
    return written >= 0 || written == DUPLICATE;
}

// One row shared by the whole unit: each dg_detail_find reads into it and dg_detail_found hands it
// out, so its fields must be used before the next find.
opdespd_row detail_found_row{};

// The totals of a detail: value, second and weight over its lines.
void add_totals(opdespd_row& detail, const opdet_row& line) {
    // Adds to what is there, so the detail must start zeroed.
    detail.value_total += line.net_value;
    detail.second_total += line.vat_amount;
    detail.weight_total += line.unit_weight;
}

}  // namespace

// ---------------------------------------------------------------- record I/O

int dg_head_io(int op, int keyno, int handle, char* key, opdesp_row* record) {
    // Operations 4 and 5 are writes and belong to dg_head_write. Here they touch no table and only
    // tell whether errcode is clear, -1 for yes.
    if (op == 4 || op == 5) return errcode == 0 ? -1 : 0;
    return oo_io(op, keyno, handle, key, record, sizeof *record);
}

int dg_head_write(int op, int handle, opdesp_row* record) {
    // The counterpart of dg_head_io: it lets through just the two writing operations and answers 0
    // to the rest.
    if (op != 4 && op != 5) return 0;
    return oo_io(op, 1, handle, nullptr, record, sizeof *record);
}

int dg_detail_io(int op, int keyno, int handle, char* key, opdespd_row* record) {
    // Splits reading from writing in the same way as dg_head_io; dg_detail_write takes operations
    // 4 and 5.
    if (op == 4 || op == 5) return errcode == 0 ? -1 : 0;
    return oo_io(op, keyno, handle, key, record, sizeof *record);
}

int dg_detail_write(int op, int handle, opdespd_row* record) {
    if (op != 4 && op != 5) return 0;
    return oo_io(op, 1, handle, nullptr, record, sizeof *record);
}

// Key 2 has 21 characters: order in 0 to 9, item in 10 to 19, type letter at 20. A whole order has
// no item, and its ten blanks keep the letter in place.
std::string dg_order_key(const char* order) { return padded(order, 10) + std::string(10, ' ') + "O"; }

std::string dg_section_key(const char* order, const char* section) {
    return padded(order, 10) + padded(section, 10) + "S";
}

std::string dg_line_key(const char* order, const char* line) {
    return padded(order, 10) + padded(line_number_text(line).c_str(), 4) + std::string(6, ' ') + "D";
}

// Looks across all groups, as key 2 does not hold the group number: a hit means the order, section
// or line is already on some group. A read that fails for another reason also counts as not found.
int dg_detail_find(int handle, const char* key2) {
    errcode_kept kept;
    char key[DG_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%.21s", key2);
    return ARead(handle, DBI_EQUAL, key, 2, 0, &detail_found_row, sizeof detail_found_row) >= 0 ? -1 : 0;
}

const opdespd_row& dg_detail_found() { return detail_found_row; }

int dg_has_order(const char* group, const char* order) {
    errcode_kept kept;
    char key[DG_KEY_BUFFER] = {};
    // An empty order is padded to ten blanks and looks for a row with a blank order; it does not
    // ask whether the group has any order at all.
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", group, order);
    opdespo_row row{};
    return ARead(FileOpen(OPDESPO_FILE, SLOT), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0 ? -1 : 0;
}

// Counts the noted orders, not the details: three lines of one order on the group give one row
// here.
int dg_order_count(const char* group, int despo_handle) {
    errcode_kept kept;
    return static_cast<int>(rows_from<opdespo_row>(despo_handle, 1, padded(group, 10), despo_key1).size());
}

std::vector<opdespo_row> dg_group_orders(const char* group) {
    errcode_kept kept;
    return rows_from<opdespo_row>(FileOpen(OPDESPO_FILE, SLOT), 1, padded(group, 10), despo_key1);
}

std::vector<opdespd_row> dg_group_details(int handle, const char* group) {
    errcode_kept kept;
    return group_details(handle, group);
}

// ---------------------------------------------------------------- numbering

int dg_next_number(int head_handle, char* out) {
    // Takes the next free number after the one stored under OPLASTDESP and stores it back. The
    // read takes a lock, so two callers cannot take the same number from the series. Gives 0 with
    // the number in out, or -1.
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    if (!sysdir.ok()) {
        fpopmsg("lastdesp_not_found");
        return -1;
    }
    // A store that gives way to another writer reads the series again.
    const auto take = [&]() -> int {
        sysdir_rec row{};
        char key[sizeof row.key + 1] = "OPLASTDESP";
        row_lock_policy policy;
        policy.popup = "lastdesp_locked";
        policy.give_up = [] { runlog_write(fmsg("lastdesp_locked", "OPLASTDESP")); };
        const int status = wait_for_row_lock(
            [&] { return ARead(sysdir.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row); }, policy);
        if (status < 0) {
            // A row that stayed locked has its own message in the policy, so only other failures
            // are reported here.
            if (status != LOCKED) fpopmsg("lastdesp_not_found");
            return -1;
        }
        // One full cycle at most: with every number taken the search gives up
        // rather than going round for ever.
        int n = std::atoi(std::string(trim(field_text(row.value, sizeof row.value))).c_str());
        bool found = false;
        char number[DG_NUMBER_SIZE] = {};
        for (int tries = 0; tries < LAST_GROUP && !found; ++tries) {
            // Keeps n within 1 to 999999: 41 gives 42, while 999999 or a negative stored value
            // starts again at 1.
            n = n > LAST_GROUP - 1 || n < 0 ? 1 : n + 1;
            // Six digits and four blanks fill the ten characters of the group key, so 42 is looked
            // up as "000042    ".
            std::snprintf(number, sizeof number, "%6.6d    ", n);
            char k[DG_KEY_BUFFER] = {};
            std::snprintf(k, sizeof k, "%s", number);
            // No record is read, as only the presence of a group with this number matters.
            found = ARead(head_handle, DBI_EQUAL, k, 1, 0, nullptr, 0) < 0;
        }
        if (!found) {
            // Nothing was rewritten, so the lock on the series is released here by hand before the
            // message waits for the clerk.
            dbi_unlock(sysdir.get(), 0);
            fpopmsg("numbers_exhausted", "OPLASTDESP");
            // The last read found a row, so errcode has to be set for the caller to see a failure.
            errcode = DBI_ERROR;
            return -1;
        }
        char value[sizeof row.value + 1];
        std::snprintf(value, sizeof value, "%06d", n);
        field_set(row.value, value);
        const int written = give_way_when_locked(sysdir.get(), ARewrite(sysdir.get(), &row, sizeof row, 0));
        // Leaves the lambda before out is filled; take_giving_way can then call it again, and it
        // reads the series afresh instead of storing a number worked out from an old row.
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        if (written < 0) {
            fpopmsg("system_key_not_written", "OPLASTDESP", std::to_string(errcode).c_str());
            return -1;
        }
        // The caller's buffer is filled only after the series is stored, so a failed call leaves
        // it as it was.
        std::snprintf(out, DG_NUMBER_SIZE, "%s", number);
        return 0;
    };
    const int taken = take_giving_way(take);
    if (taken != ROW_GIVEN_WAY) return taken;
    // The row was still given away after the repeats, so this ends as a failed store with LOCKED
    // as its reason.
    fpopmsg("system_key_not_written", "OPLASTDESP", std::to_string(LOCKED).c_str());
    errcode = LOCKED;
    return -1;
}

// ---------------------------------------------------------------- statuses

void dg_detail_status(const opdespd_row& detail, char* status) {
    // Copied into strings because the fields of the row fill their ten bytes and have no closing
    // null.
    const std::string group(detail.group_number, 10);
    const std::string order(detail.order_number, 10);
    status[1] = 0;
    if (groups_off()) {
        status[0] = ' ';
        return;
    }
    errcode_kept kept;
    // A noted order settles the status before its header is read, so the detail shows 'P' whatever
    // its lines say.
    if (dg_has_order(group.c_str(), order.c_str())) {
        status[0] = 'P';
        return;
    }
    ophead_row header{};
    if (!read_header(order.c_str(), header)) {
        // The group still holds a detail whose order has no readable header. 'X' marks it, and
        // dg_group_status gives that letter no weight.
        fpopmsg("dg_order_gone", trimmed(order).c_str());
        status[0] = 'X';
        return;
    }
    // These two header statuses decide for every type of detail: '5' gives 'A' and '6' gives 'P',
    // without a look at the lines.
    if (header.status[0] == '5' || header.status[0] == '6') {
        status[0] = header.status[0] == '5' ? 'A' : 'P';
        return;
    }
    // The starting value for an order below '5'; the cases change it where the lines or the
    // section say otherwise.
    status[0] = 'A';
    switch (detail.detail_type[0]) {
        case 'O':
            // One line in state 'B' is enough to hold back the whole order. An order without lines
            // keeps 'A'.
            for (const opdet_row& line : order_lines(order.c_str()))
                if (line.line_state[0] == 'B') status[0] = 'B';
            break;
        case 'D': {
            opdet_row line{};
            const std::string key = order + line_number_text(std::string(detail.item, 4).c_str());
            // A line that can no longer be read counts as 'B', as if it were not ready.
            if (!read_line(key.c_str(), line) || line.line_state[0] == 'B') status[0] = 'B';
            break;
        }
        // Any type but 'O' and 'D' is treated as a section. Its own status letter is passed on,
        // with a blank for an empty one and 'B' when the section cannot be read.
        default: {
            char code[SECT_CODE_SIZE] = {}, description[62] = {}, letter[3] = {}, d1[10], d2[10], d3[10];
            const std::string key = sect_key(order.c_str(), std::string(detail.item, 10).c_str());
            if (!sect_read_fields(FileOpen(OPSECT_FILE, SLOT), key.c_str(), code, description, letter, d1, d2, d3))
                status[0] = 'B';
            else
                status[0] = letter[0] ? letter[0] : ' ';
            break;
        }
    }
}

// status is both input and output. 'P', 'D' and 'R' are kept as they stand and the details are not
// read; with other values the status is worked out afresh.
void dg_group_status(char* status, const char* group) {
    if (status[0] == 'P' || status[0] == 'D' || status[0] == 'R') return;
    if (groups_off()) return;
    bool b = false, a = false, p = false;
    for (const opdespd_row& d : group_details(FileOpen(OPDESPD_FILE, SLOT), group)) {
        char s[2];
        dg_detail_status(d, s);
        b = b || s[0] == 'B';
        a = a || s[0] == 'A';
        p = p || s[0] == 'P';
    }
    // The least advanced detail decides: B, A and P together give 'B', A and P give 'A', and 'P'
    // needs details in that state with no B or A. No details, or only other letters, give a blank.
    status[0] = b ? 'B' : a ? 'A' : p ? 'P' : ' ';
    status[1] = 0;
}

// ---------------------------------------------------------------- the checks

int dg_order_sections_on_group(const char* order, const char* base, const char* group) {
    // Tells whether a section of base on this group has lines that now stand under order. Such
    // lines would go on the group twice if the whole order were added too.
    if (groups_off()) return 0;
    errcode_kept kept;
    const int oo = FileOpen(OPORIGX_FILE, SLOT);
    const std::string own = padded(order, 10);
    for (const opdespd_row& d : group_details(FileOpen(OPDESPD_FILE, SLOT), group)) {
        if (d.detail_type[0] != 'S' || std::string_view(d.order_number, 10) != padded(base, 10)) continue;
        const std::string key = padded(base, 10) + std::string(d.item, 10);
        // Key 3 finds a section's lines by the order and code they belong to, while line_key says
        // which order holds the line now. The two orders can differ, and that is the case looked
        // for.
        for (const oporigx_row& r : oo_rows_with_key(oo, 3, key))
            if (std::string_view(r.line_key, 10) == own) return -1;
    }
    return 0;
}

namespace {

// One refusal: the pop-up and the check's result.
int refuse(const char* message, const std::string& text, const std::string& more = "") {
    // The result is the checks' failure value, so that a check can end with return refuse(...).
    // The second text is passed on only when there is one.
    if (more.empty())
        fpopmsg(message, trimmed(text).c_str());
    else
        fpopmsg(message, trimmed(text).c_str(), trimmed(more).c_str());
    return 0;
}

// -1 when the order may go on the group, else 0 after one message. Key 2 is asked first, so an
// order that is whole on any group stops here.
int check_order(int handle, const char* group, const std::string& order, const ophead_row& header) {
    if (dg_detail_find(handle, dg_order_key(order.c_str()).c_str())) return refuse("order_on_despg", order);
    char base[11];
    std::snprintf(base, sizeof base, "%s", order.c_str());
    // Rewrites base in place, which is why the order is copied into a buffer of its own.
    oo_base_order(base);
    if (dg_order_sections_on_group(order.c_str(), base, group)) return refuse("sections_on_desp", order);
    if (header.status[0] == '5' && !blank_text(header.picking_status, sizeof header.picking_status))
        return refuse("print_desp_note", order);
    return -1;
}

// Goes from the widest clash to the narrowest: the whole order on a group, the section itself, its
// existence, then the order that holds its lines.
int check_section(int handle, const std::string& order, const std::string& code) {
    if (dg_detail_find(handle, dg_order_key(order.c_str()).c_str())) return refuse("order_on_desp", order);
    const std::string key = dg_section_key(order.c_str(), code.c_str());
    // The 20 characters shown leave out the type letter at the end of the key.
    if (dg_detail_find(handle, key.c_str())) return refuse("section_on_despg", key.substr(0, 20));
    const int oo = FileOpen(OPORIGX_FILE, SLOT);
    const std::string section = padded(order.c_str(), 10) + padded(code.c_str(), 10);
    const auto records = oo_rows_with_key(oo, 3, section);
    // The blank code is tested as well because lines without a section have records with a blank
    // code, which the lookup could find.
    if (records.empty() || trimmed(code).empty()) return refuse("order_section_miss", section);
    if (!sect_exists(FileOpen(OPSECT_FILE, SLOT), code.c_str(), order.c_str())) return refuse("section_miss", section);
    // The lines of the section may stand under another order than the one typed. The first record
    // tells which, and that order must not be on a group as a whole either.
    const std::string owner(records.front().line_key, 10);
    if (dg_detail_find(handle, dg_order_key(owner.c_str()).c_str())) return refuse("order_on_desp", owner);
    char derived[OPDET_KEY_SIZE] = {};
    // A non-zero answer refuses the section; the message shows the order number from the first ten
    // characters of the key in derived.
    if (sect_original_order(oo, code.c_str(), order.c_str(), derived))
        return refuse("section_on_desp", section, std::string(derived, 10));
    return -1;
}

// Refuses a line whose whole order is on a group, which is there itself, does not exist, or has to
// travel with a bundle, a section or another order.
int check_line(int handle, const std::string& order, const std::string& number) {
    if (dg_detail_find(handle, dg_order_key(order.c_str()).c_str())) return refuse("order_on_desp", order);
    const std::string key = dg_line_key(order.c_str(), number.c_str());
    const std::string line_key = key.substr(0, 14);
    if (dg_detail_find(handle, key.c_str())) return refuse("linen_on_despg", line_key);
    opdet_row line{};
    if (trimmed(number).empty() || !read_line(line_key.c_str(), line)) return refuse("order_line_miss", line_key);
    if (is_bundle_component(line)) return refuse("order_line_bcomp", line_key);
    const auto records = oo_rows_with_key(FileOpen(OPORIGX_FILE, SLOT), 1, line_key);
    // A line without such a record has neither section nor earlier order to clash with, and
    // passes.
    if (!records.empty()) {
        const oporigx_row& r = records.front();
        // A line that belongs to a section is put on the group through that section, not singly.
        if (!blank_text(r.section_key + 10, 10)) return refuse("os_line_has_section", line_key);
        // The order the line came from and the order that holds it now differ, so it has moved;
        // the message names the present one.
        if (std::string_view(r.original_key, 10) != std::string_view(r.line_key, 10))
            return refuse("linen_on_desp", line_key, std::string(r.line_key, 10));
    }
    return -1;
}

}  // namespace

// Stops at the first row that fails, with its index from 0 in failing, and shows one message. -1
// means that all rows up to the first blank order passed. The rows are compared with the tables
// and not with each other.
int dg_detail_check(int* failing, int mode, int handle, const char* group, const dg_entry_row* rows, int count) {
    if (failing) *failing = 0;
    if (groups_off()) return 0;
    for (int i = 0; i < count && i < DG_ENTRY_ROWS; ++i) {
        const std::string order = padded(rows[i].order, 10);
        // The first blank order ends the rows, here and in dg_detail_add, so that the rows written
        // are the rows checked.
        if (trimmed(order).empty()) break;
        if (failing) *failing = i;
        ophead_row header{};
        if (!read_header(order.c_str(), header)) return refuse("order_missing", order);
        // A comparison of characters: besides '7' to '9' it turns away the lettered statuses, such
        // as 'T'.
        if (header.status[0] > '6') return refuse("bad_order_status", order, std::string(1, header.status[0]));
        // Once an order is noted for the group, it takes no more details of that order while its
        // status is '5' or lower; status '6' may still pass.
        if (dg_has_order(group, order.c_str()) && header.status[0] <= '5')
            return refuse("dg_pick_done", padded(group, 10));
        int passed = 0;
        switch (mode) {
            case DG_ORDERS: passed = check_order(handle, group, order, header); break;
            case DG_SECTIONS: passed = check_section(handle, order, rows[i].item); break;
            default: passed = check_line(handle, order, rows[i].item); break;
        }
        if (!passed) return 0;
    }
    return -1;
}

// All rows are written in one transaction, and a failed write returns before the commit. The
// result is the number of details written, or -1. The totals are taken from the lines as they
// stand now and stored in the detail.
int dg_detail_add(int mode, int handle, const char* group, const dg_entry_row* rows, int count) {
    if (groups_off()) return 0;
    dbi_transaction transaction;
    int written = 0;
    for (int i = 0; i < count && i < DG_ENTRY_ROWS; ++i) {
        if (trimmed(rows[i].order).empty()) break;
        const std::string order = padded(rows[i].order, 10);
        std::string key2;
        opdespd_row detail{};
        switch (mode) {
            case DG_ORDERS:
                key2 = dg_order_key(order.c_str());
                for (const opdet_row& line : order_lines(order.c_str())) add_totals(detail, line);
                break;
            case DG_SECTIONS: {
                key2 = dg_section_key(order.c_str(), rows[i].item);
                const std::string section = order + padded(rows[i].item, 10);
                // A section's lines are found through their records and read by line_key, because
                // they may stand under another order than the one in the key. A line that cannot
                // be read adds nothing to the totals.
                for (const oporigx_row& r : oo_rows_with_key(FileOpen(OPORIGX_FILE, SLOT), 3, section)) {
                    opdet_row line{};
                    if (read_line(std::string(r.line_key, 14).c_str(), line)) add_totals(detail, line);
                }
                break;
            }
            default: {
                key2 = dg_line_key(order.c_str(), rows[i].item);
                opdet_row line{};
                if (read_line(key2.substr(0, 14).c_str(), line)) add_totals(detail, line);
                break;
            }
        }
        // The fields have no closing null, so exactly their width is copied, blanks included.
        std::memcpy(detail.group_number, padded(group, 10).data(), sizeof detail.group_number);
        // Cuts key 2 into its parts, so the stored fields and the key that the checks looked up
        // cannot differ: 0 to 9 is the order, 10 to 19 the item and 20 the type letter.
        std::memcpy(detail.order_number, key2.data(), sizeof detail.order_number);
        std::memcpy(detail.item, key2.data() + 10, sizeof detail.item);
        detail.detail_type[0] = key2[20];
        // -1 is the success value of dg_detail_write, so any other result ends the whole addition.
        if (dg_detail_write(4, handle, &detail) != -1) return -1;
        ++written;
    }
    if (transaction.commit() < 0) return -1;
    return written;
}

// Erases each detail of the group together with the note of its order. One failure returns -1
// before the commit; otherwise the result counts the details alone.
int dg_erase_details(int handle, int despo_handle, const char* group) {
    if (groups_off()) return 0;
    dbi_transaction transaction;
    int erased = 0;
    for (const opdespd_row& d : group_details(handle, group)) {
        char key[DG_KEY_BUFFER] = {};
        std::snprintf(key, sizeof key, "%.10s%.10s%.10s%c", d.group_number, d.order_number, d.item, d.detail_type[0]);
        // AErase is given no key and works on the row last read through the handle, so the read
        // with a lock has to come directly before it. The key is the full key 1: group, order,
        // item and type.
        if (ARead(handle, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0 || AErase(handle) < 0) return -1;
        char k[DG_KEY_BUFFER] = {};
        std::snprintf(k, sizeof k, "%-10.10s%-10.10s", group, d.order_number);
        // With two lines of one order on the group, the note goes with the first and is missing
        // for the second. That is expected, so only a failed erase counts as an error.
        if (ARead(despo_handle, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0 && AErase(despo_handle) < 0) return -1;
        ++erased;
    }
    if (transaction.commit() < 0) return -1;
    return erased;
}

// ---------------------------------------------------------------- despatch orders

std::vector<std::string> dg_collect_components(int line_handle, const char* line_key) {
    std::vector<std::string> out;
    errcode_kept kept;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%.14s", line_key);
    opdet_row line{};
    // Besides checking that the line exists, this sets the position from which the next reads go
    // on.
    if (ARead(line_handle, DBI_EQUAL, key, 1, 0, &line, sizeof line) < 0) return out;
    const std::string order(line_key, 10);
    while (ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        // Components stand directly after their bundle, so the first line without a bundle link,
        // or of another order, ends them.
        if (std::string_view(line.line_key, 10) != order || !is_bundle_component(line)) break;
        out.push_back(line_key_of(line));
    }
    return out;
}

// Gives the keys of the lines to despatch and on the way notes their orders in opdespo. The keys
// are returned even when a note fails, so the caller has to look at noted, which may be null.
std::vector<std::string> dg_collect_lines(int handle, const char* group, int despo_handle, bool* noted) {
    std::vector<std::string> keys;
    bool all_noted = true;
    const auto note = [&](const char* order, const char* despatch) {
        if (!note_order(despo_handle, group, order, despatch)) all_noted = false;
    };
    // Set before the switch is asked: with the switch off there is nothing to note, and an empty
    // result counts as fully noted.
    if (noted) *noted = true;
    if (groups_off()) return keys;
    errcode_kept kept;
    const int oo = FileOpen(OPORIGX_FILE, SLOT);
    for (const opdespd_row& d : group_details(handle, group)) {
        const std::string order(d.order_number, 10);
        switch (d.detail_type[0]) {
            case 'D': {
                const std::string key = order + line_number_text(std::string(d.item, 4).c_str());
                opdet_row line{};
                if (!read_line(key.c_str(), line)) break;
                // A line allocated short waits: it leaves with a later
                // despatch.
                if (line.sell_ordered_qty != line.sell_allocated_qty) break;
                // Only a single line is held to its allocation; lines that come through a section
                // or a whole order are taken without that test.
                keys.push_back(key);
                // The components cannot be put on a group themselves, so they are brought in with
                // their bundle.
                if (line.line_type[0] == 'B')
                    for (const std::string& c : dg_collect_components(FileOpen(OPDET_FILE, SLOT), key.c_str()))
                        keys.push_back(c);
                // The blank despatch order says that the order is on the group but has no despatch
                // order noted yet.
                note(order.c_str(), "");
                break;
            }
            case 'S': {
                const std::string code(d.item, 10);
                char k[OO_KEY_BUFFER] = {};
                std::snprintf(k, sizeof k, "%s", sect_key(order.c_str(), code.c_str()).c_str());
                opsect_row section{};
                // A section that can no longer be read adds no lines and no notes.
                if (sect_read(1, 1, FileOpen(OPSECT_FILE, SLOT), k, &section) != -1) break;
                for (const oporigx_row& r : oo_rows_with_key(oo, 3, padded(order.c_str(), 10) + code)) {
                    keys.push_back(std::string(r.line_key, 14));
                    // Noted under the order that holds the line now, which may differ from the
                    // order of the detail.
                    note(std::string(r.line_key, 10).c_str(), "");
                }
                break;
            }
            default: {
                ophead_row header{};
                const bool present = read_header(order.c_str(), header);
                // An order already at '6' is noted as its own despatch order and gives no line
                // keys, so its lines are not gathered again.
                if (present && header.status[0] == '6') {
                    note(order.c_str(), order.c_str());
                    break;
                }
                const bool derived = oo_is_derived_order(oo, order.c_str()) != 0;
                for (const opdet_row& line : order_lines(order.c_str())) {
                    keys.push_back(line_key_of(line));
                    // A derived order is itself the despatch order; for others the field stays
                    // blank. The note is made inside the loop, so an order without lines is not
                    // noted.
                    note(order.c_str(), derived ? order.c_str() : "");
                }
                break;
            }
        }
    }
    if (noted) *noted = all_noted;
    return keys;
}

// Notes each derived order of the group as its own despatch order. A note already there for the
// same group and order keeps the despatch order it has, because note_order does not overwrite.
void dg_note_derived_orders(int handle, const char* group, int despo_handle) {
    if (groups_off()) return;
    errcode_kept kept;
    const int oo = FileOpen(OPORIGX_FILE, SLOT);
    for (const opdespd_row& d : group_details(handle, group)) {
        const std::string order(d.order_number, 10);
        if (oo_is_derived_order(oo, order.c_str())) note_order(despo_handle, group, order.c_str(), order.c_str());
    }
}

// ---------------------------------------------------------------- lookups

namespace {

// Leaves both fields untouched when the header is missing, so the callers empty them first.
// pick_list needs 7 bytes and status 2.
void header_fields(const char* order, char* pick_list, char* status) {
    ophead_row header{};
    if (!read_header(order, header)) return;
    std::snprintf(pick_list, 7, "%.6s", header.picking_status);
    std::snprintf(status, 2, "%c", header.status[0]);
}

}  // namespace

// The three outputs are emptied at the start, so an empty despatch means that the switch is off or
// that the order is not noted for the group.
void dg_despatch_order_of(const char* group, const char* order, char* despatch, char* pick_list, char* status) {
    despatch[0] = pick_list[0] = status[0] = 0;
    if (groups_off()) return;
    errcode_kept kept;
    char key[DG_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", group, order);
    opdespo_row row{};
    if (ARead(FileOpen(OPDESPO_FILE, SLOT), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return;
    std::snprintf(despatch, DG_NUMBER_SIZE, "%.10s", row.despatch_order);
    header_fields(despatch, pick_list, status);
}

// The reverse of dg_despatch_order_of: key 2 of opdespo is the despatch order, and the pick list
// and status come from that order's header.
void dg_group_of_despatch_order(const char* despatch, char* group, char* pick_list, char* status) {
    group[0] = pick_list[0] = status[0] = 0;
    if (groups_off()) return;
    errcode_kept kept;
    char key[DG_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%-10.10s", despatch);
    opdespo_row row{};
    if (ARead(FileOpen(OPDESPO_FILE, SLOT), DBI_EQUAL, key, 2, 0, &row, sizeof row) < 0) return;
    std::snprintf(group, DG_NUMBER_SIZE, "%.10s", row.group_number);
    header_fields(despatch, pick_list, status);
}

// Finds the group of an order line, first by its despatch order and then by the details. group and
// pick_list are emptied at the start; status is written only when the group's head row is read,
// and until then keeps the caller's value.
void despatch_group_lookup(const char* record_key, const char* despatch_no, const char* section, char* group,
                           char* status, char* pick_list) {
    group[0] = pick_list[0] = 0;
    if (groups_off()) return;
    errcode_kept kept;
    const std::string order = padded(record_key, 10);
    // The line number is what follows the ten characters of the order. The minimum keeps the start
    // within a shorter key, which then gives an empty line.
    const std::string line = trimmed(std::string_view(record_key).substr(std::min<size_t>(10, strlen(record_key))));
    const size_t n = strnlen(despatch_no, 4);
    // Only the last of up to four characters is looked at: "0001" asks for the order as a despatch
    // order, while "0000" or an empty text goes straight to the details.
    if (n > 0 && despatch_no[n - 1] != '0') {
        // Takes the status of the order's header, which must not end up in status: that one is for
        // the group.
        char s[2] = {};
        dg_group_of_despatch_order(order.c_str(), group, pick_list, s);
    }
    if (trimmed(group).empty()) {
        group[0] = 0;
        const int handle = FileOpen(OPDESPD_FILE, SLOT);
        // The whole order is tried first, then the section, then the line, and the first hit
        // decides.
        for (const std::string& key : {dg_order_key(order.c_str()), dg_section_key(order.c_str(), section),
                                       dg_line_key(order.c_str(), line.c_str())}) {
            // Without a section code the key would ask for a section with a blank code, so that
            // try is left out.
            if (key.back() == 'S' && trimmed(section ? section : "").empty()) continue;
            if (dg_detail_find(handle, key.c_str())) {
                // Read at once, before another find replaces the shared row.
                std::snprintf(group, DG_NUMBER_SIZE, "%.10s", dg_detail_found().group_number);
                break;
            }
        }
    }
    if (!group[0]) return;
    char key[DG_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%-10.10s", group);
    opdesp_row head{};
    if (ARead(FileOpen(OPDESP_FILE, SLOT), DBI_EQUAL, key, 1, 0, &head, sizeof head) >= 0)
        std::snprintf(status, 2, "%c", head.status[0] ? head.status[0] : ' ');
}

// -1 stands for true here, as in the results of the checks and finds above.
int dg_true() { return -1; }
