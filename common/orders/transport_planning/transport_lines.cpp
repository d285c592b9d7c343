/*
 * Keeps the transport plans of sales orders: what a delivery needs, how it was planned, and the
 * change between planning a whole order and planning it line by line. A plan key leads to up to
 * two rows, requirements in OPORDTP_FILE and details in OPTRNSD_FILE; the key comes from
 * tplan_order_key at planning level '0' and from tplan_line_key_of at level '1'. The one-character
 * planning status decides how a plan is removed and whether it must be planned again.
 * tplan_mark_replan finds the batch and load through the reference in the details row, so that row
 * must still be there when it runs. Order lines are rewritten here through each_line, while header
 * changes stay in the ophead_x passed in.
 */
#include "common/orders/transport_planning/transport_lines.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "common/works/clock_times/clock_times.h"
#include "extensions/projects_works.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/works_orders.h"

namespace {

// Plain reads go through slot 1, so they stay apart from the row held on slot 2 for a rewrite or
// an erase. Order lines are unlocked on slot 1 as well, in each_line.
constexpr int READ_SLOT = 1;
constexpr int LOCK_SLOT = 2;
constexpr int SLCUST_FILE = 18;
constexpr int CUSTOMER_SLOT = 4;
constexpr int BMWOH_FILE = 837;  // works order headers
constexpr int WORKS_SLOT = 3;
// This and the next two constants are byte offsets into raw rows: BATCH_STATUS and
// BATCH_DESCRIPTION into a TPEXPB_FILE row, LOAD_STATUS into an OPLDHD_FILE row.
constexpr int BATCH_STATUS = 101;
constexpr int BATCH_DESCRIPTION = 9;
constexpr int LOAD_STATUS = 49;
constexpr int ROW_MAX = 2048;  // wider than any transport table's row
constexpr const char* VEHICLE_TYPE = "073";
constexpr int ADDRESS_LINES = 5;
constexpr int ADDRESS_WIDTH = 33;
constexpr int TYPE_ROWS = 5;  // rows of "product_types" on "transport_details"

using row_buffer = std::array<char, ROW_MAX>;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Copies the bytes instead of casting the pointer, because a field may start at any offset: the
// demand row has integers at 66 and 166, neither a multiple of four.
int32_t get_int(const char* row, int offset) {
    int32_t v = 0;
    std::memcpy(&v, row + offset, sizeof v);
    return v;
}
void put_int(char* row, int offset, int32_t v) { std::memcpy(row + offset, &v, sizeof v); }

// Puts text into a field of width bytes, blank-padded to width - 1 and
// ended by a NUL.
void put_text(char* row, int offset, int width, const std::string& text) {
    std::snprintf(row + offset, static_cast<size_t>(width), "%-*.*s", width - 1, width - 1, text.c_str());
}

// A key buffer of the record layer's size holding key.
struct record_key {
    char text[RECORD_KEY_MAX + 1] = {};
    explicit record_key(const std::string& key) { std::snprintf(text, sizeof text, "%s", key.c_str()); }
};

// Takes no lock, so the row may change after the read. Anything that goes on to rewrite or erase
// must read with read_retry or requirements_read_locked instead.
bool read_plain(int file, const std::string& key, char* row) {
    record_key k(key);
    return FileRead(file, READ_SLOT, 'D', 1, k.text, 0, row, 0) != 0;
}

// Reads the row of key on the lock slot, another user's hold shown with
// "file_row_in_use" and tried again. True when read (and locked).
bool read_retry(int file, const std::string& key, char* row) {
    record_key k(key);
    return FileReadRetry(file, LOCK_SLOT, k.text, row, nullptr, 2, 0) != 0;
}

// Reads the requirements of key with lock, each try paced by
// "tplan_locked". True when found (the row then stays locked).
bool requirements_read_locked(const std::string& key, char* row) {
    row_lock_policy policy;
    policy.popup = "tplan_locked";
    // The policy keeps only a pointer into key, which is good for the whole wait because key
    // belongs to the caller.
    policy.popup_text = key.c_str();
    policy.give_up = [key] { runlog_write(fmsg("tplan_locked", key)); };
    const int status = wait_for_row_lock(
        [&] {
            // The key buffer is built afresh for each try, so every try starts from the same key
            // text. The errcode of the read is what wait_for_row_lock judges the try by.
            record_key k(key);
            FileRead(OPORDTP_FILE, LOCK_SLOT, 'D', 1, k.text, 1, row, 0);
            return errcode;
        },
        policy);
    // A negative status of whatever cause counts as not found, so callers cannot tell a missing
    // row from a read that failed.
    return status >= 0;
}

void unlock(int file) {
    const errcode_kept kept;
    FileUnlock(file, LOCK_SLOT);
}

// Writes row new, or rewrites the row of its key when one is there.
bool write_or_rewrite(int file, const std::string& key, const char* row) {
    // The old contents serve only to find and lock the row. The new row replaces all of it, so the
    // caller must pass a complete row and not just the changed fields.
    row_buffer old{};
    if (read_retry(file, key, old.data())) {
        const bool done = FileRewrite(file, LOCK_SLOT, row) != 0;
        unlock(file);
        return done;
    }
    return FileWrite(file, LOCK_SLOT, row, 0) != 0;
}

// The reference starts with eight characters of batch, followed by eight of load and three of
// drop. Blanks are kept, so the result is a full-width key and is eight characters long even when
// no batch is set.
std::string batch_of(const char* detail) { return std::string(detail + TPLAN_D_REFERENCE, 8); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool planned_flag(const opdet_x& x) { return upper(x.planning_required[0]) == 'Y'; }
char line_type(const opdet_row& line) { return line.line_type[0]; }
// Lines of type 'C' and 'S' carry no goods to plan. Most loops here skip only type 'C', so the two
// tests are not interchangeable.
bool product_line(const opdet_row& line) { return line_type(line) != 'C' && line_type(line) != 'S'; }

void set_status(char* status, char value) {
    status[0] = value;
    status[1] = '\0';
}

// The lines of an order in turn, each read with lock; body answers whether
// the line is to be rewritten (it is unlocked either way).
template <class Body>
void each_line(const char* order, Body body) {
    int after = 0;
    opdet_row line{};
    opdet_x x{};
    while (opdet_next(-1, order, after, line, x)) {
        // The position moves on before the locked read, so a line that cannot be read is passed
        // over and the loop still advances.
        after = opdet_line_number(line);
        if (!opdet_read(-1, order, after, 1, line, x)) continue;
        // The rewrite must come before the unlock below, while the line is still held. Changes
        // that body makes to line or x are lost when it answers false.
        if (body(line, x)) opdet_rewrite(-1, line, x);
        const errcode_kept kept;
        FileUnlock(OPDET_FILE, READ_SLOT);
    }
}

// The order's customer with its transport columns; false when missing.
bool customer_read(const char* customer, slcust_row& row, slcust_x& x) {
    char key[RECORD_KEY_MAX + 1] = {};
    // A null customer turns into eight blanks, so the read looks for a blank key instead of
    // following a null pointer.
    std::snprintf(key, sizeof key, "%-8.8s", customer ? customer : "");
    // The extension columns have to be marked just before FileReadx, since that read fills x from
    // the marked columns.
    FXMarkColumns(SLCUST_FILE, -1);
    return FileReadx(SLCUST_FILE, CUSTOMER_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) != 0;
}

// The requirements of a new plan key from the customer's defaults.
void requirements_from_customer(const slcust_x& cx, char* row) {
    // Key and reference are not set here, so a caller that writes the row must fill in both. The
    // banned types lie six bytes apart, five characters and a NUL each.
    put_int(row, TPLAN_R_PRIORITY, get_int(cx.def_transport_priori, 0));
    put_text(row, TPLAN_R_BOOKIN, 6, text_of(cx.def_bookin_time, sizeof cx.def_bookin_time));
    put_text(row, TPLAN_R_VEHICLE, 6, text_of(cx.def_vehicle_type, sizeof cx.def_vehicle_type));
    for (int i = 0; i < TPLAN_BANNED_TYPES; ++i)
        put_text(row, TPLAN_R_BANNED + 6 * i, 6, text_of(cx.ban_vehicle_type + 6 * i, 6));
    put_text(row, TPLAN_R_ZONE, 11, text_of(cx.plan_zone, sizeof cx.plan_zone));
}

// The batch last shown with "replan_batch" in this run; shown_once is
// false until the first.
std::string last_replan_batch;
// Both values last as long as the process. Until tplan_replan_forget clears them, a batch that has
// just been shown is not shown again.
bool replan_shown = false;


// Each quantity is an eight-byte double, so slot 2 starts 16 bytes into the quantities. The slot
// is not checked against TPLAN_PRODUCT_TYPES.
double quantity_at(const char* detail, int slot) { return field_double(detail + TPLAN_D_QUANTITIES + 8 * slot); }
void quantity_put(char* detail, int slot, double v) { field_put_double(detail + TPLAN_D_QUANTITIES + 8 * slot, v); }

}  // namespace

// ---------------------------------------------------------------- keys and texts

std::string tplan_order_key(const char* order) { return tplan_line_key(order, ""); }

// The line key holds ten characters of order number followed by four of line number. Both parts go
// through tplan_line_key, the same builder tplan_order_key uses with an empty line number, so the
// two kinds of key share one layout.
std::string tplan_line_key_of(const opdet_row& line) {
    const std::string order(field_text(line.line_key, 10));
    const std::string number(line.line_key + 10, 4);
    return tplan_line_key(order.c_str(), number.c_str());
}

std::string tplan_level_text(char status) {
    // The status digit becomes part of the message name: '2' gives dps_plan_level_2. A blank or
    // any other character gets the unknown text.
    std::string text = status >= '0' && status <= '3' ? fmsg(std::string("dps_plan_level_") + status)
                                                      : fmsg("unknown_tpl_status");
    // Resizing both pads and cuts, so a shorter text shown later fully covers a longer one on the
    // screen.
    text.resize(20, ' ');
    return text;
}

// Answers -1 for a known code and 0 for an unknown one. A blank code is accepted with a blank
// description, so a caller that needs a type must test for blank itself. On 0 the description is
// left as it was and must not be shown. The buffer needs at least 31 bytes.
int tplan_vehicle_desc(const char* code, char* description) {
    const std::string c = code ? std::string(trim(code)) : std::string();
    if (c.empty()) {
        std::snprintf(description, 31, "%-30.30s", "");
        return -1;
    }
    // The whole code as the field holds it (five characters): cut to four,
    // RIGID would be looked up as RIGI and refused as unknown.
    char key[8];
    std::snprintf(key, sizeof key, "%-5.5s", c.c_str());
    char row[80] = {};
    if (!narr_code_read(VEHICLE_TYPE, key, row)) {
        errcode = -2;
        return 0;
    }
    std::snprintf(description, 31, "%-30.30s", narr_code_desc(VEHICLE_TYPE, key));
    return -1;
}

int tplan_vehicle_pick(const char* type, char* code, char* description) {
    char buffer[80] = {};
    // The same buffer carries the current code in and the choice out: type in bytes 0 to 2, code
    // in the ten bytes from 3, description from byte 14.
    std::snprintf(buffer, sizeof buffer, "%-3.3s%-10.10s", type, code);
    // When nothing is picked, code and description keep what they held, so the caller's field is
    // undisturbed.
    if (!narr_code_pick(buffer, type)) return 0;
    // Writes at most five characters and a NUL, so code must have room for six bytes.
    std::snprintf(code, 6, "%s", text_of(buffer + 3, 10).c_str());
    std::snprintf(description, 31, "%-30.30s", text_of(buffer + 14, 60).c_str());
    return -1;
}

void tplan_transport_ref_split(const char* reference, char* batch, char* load, char* drop) {
    char ref[20];
    // Padding to 19 characters first makes the fixed offsets below valid for a short or null
    // reference. For example, "000000120000000703" gives batch "00000012", load "00000007" and
    // drop "03 ".
    std::snprintf(ref, sizeof ref, "%-19.19s", reference ? reference : "");
    std::snprintf(batch, 9, "%.8s", ref);
    std::snprintf(load, 9, "%.8s", ref + 8);
    std::snprintf(drop, 4, "%.3s", ref + 16);
}

std::vector<tplan_product_type> tplan_product_type_list(const char* detail) {
    std::vector<tplan_product_type> list;
    for (int i = 0; i < TPLAN_PRODUCT_TYPES; ++i) {
        const double q = quantity_at(detail, i);
        // Types without a quantity are left out, so a position in the list is not the slot in the
        // row. Slots 0 and 3 filled give a list of two.
        if (q == 0) continue;
        char shown[32];
        // Shown as a whole number, right-aligned in five places: 12.4 becomes "   12".
        std::snprintf(shown, sizeof shown, "%5.0f", q);
        list.push_back({text_of(detail + TPLAN_D_TYPE_NAMES + 16 * i, 15), shown});
    }
    return list;
}

bool tplan_requirements_read(const char* plan_key, char* row) {
    if (read_plain(OPORDTP_FILE, plan_key, row)) return true;
    // Clearing the row gives the caller empty fields rather than leftovers, and needs a buffer of
    // at least TPLAN_REQUIREMENTS_ROW bytes.
    std::memset(row, 0, TPLAN_REQUIREMENTS_ROW);
    return false;
}

// Status '2' calls for replanning in every case, '1' only when the OPTPLNLOCK system key is on.
// Status '3' answers false because it is already the mark for replanning, which also stops a
// second marking.
bool tplan_needs_replan(char status) { return status == '2' || (status == '1' && syskey_yes("OPTPLNLOCK", "00")); }

// ---------------------------------------------------------------- requirements screen

namespace {

// The fields of the requirements screen.
struct requirements_fields {
    // Each field is one byte longer than its input width on the screen (1, 5, 10, 5 and 5) to
    // leave room for the NUL.
    char priority[2] = "";
    char bookin[6] = "";
    char zone[11] = "";
    char vehicle[6] = "";
    char banned[TPLAN_BANNED_TYPES][6] = {};
};

// The banned types take the numbers from F_BANNED upwards, one per row, so F_BANNED must stay the
// highest number here. Field 7, for example, is banned[2].
constexpr int F_PRIORITY = 1, F_BOOKIN = 2, F_ZONE = 3, F_VEHICLE = 4, F_BANNED = 5;

// Shows the description of a vehicle type (the text of
// "invalid_vehicle_type" for an unknown one); false when unknown.
bool show_vehicle(const char* code, const char* field, int row) {
    char description[32];
    // A blank code counts as known and clears the description, which is why empty banned rows
    // raise no message.
    const bool known = tplan_vehicle_desc(code, description) != 0;
    const std::string shown = known ? std::string(description) : fmsg("invalid_vehicle_type");
    // Row 0 stands for a single field, other values for a row of a screen array counted from 1.
    if (row) putarray("transport_planning", field, row, shown);
    else putfield("transport_planning", field, shown);
    return known;
}

void fields_from_row(requirements_fields& f, const char* row) {
    const int32_t p = get_int(row, TPLAN_R_PRIORITY);
    // Only 1 to 9 fit the one-character field. Any other stored value leaves it empty, and
    // requirements_check then asks for a priority before the row can be saved.
    if (p > 0 && p < 10) std::snprintf(f.priority, sizeof f.priority, "%d", p);
    std::snprintf(f.bookin, sizeof f.bookin, "%s", text_of(row + TPLAN_R_BOOKIN, 5).c_str());
    std::snprintf(f.zone, sizeof f.zone, "%s", text_of(row + TPLAN_R_ZONE, 10).c_str());
    std::snprintf(f.vehicle, sizeof f.vehicle, "%s", text_of(row + TPLAN_R_VEHICLE, 5).c_str());
    for (int i = 0; i < TPLAN_BANNED_TYPES; ++i)
        std::snprintf(f.banned[i], sizeof f.banned[i], "%s", text_of(row + TPLAN_R_BANNED + 6 * i, 5).c_str());
}

void fields_to_row(const requirements_fields& f, char* row) {
    // Turns the digit into its number, '7' into 7. This holds only after requirements_check has
    // passed: an empty field would store -48.
    put_int(row, TPLAN_R_PRIORITY, f.priority[0] - '0');
    put_text(row, TPLAN_R_BOOKIN, 6, f.bookin);
    put_text(row, TPLAN_R_ZONE, 11, f.zone);
    put_text(row, TPLAN_R_VEHICLE, 6, f.vehicle);
    for (int i = 0; i < TPLAN_BANNED_TYPES; ++i) put_text(row, TPLAN_R_BANNED + 6 * i, 6, f.banned[i]);
}

// The first field that fails the checks of F9 (after its pop-up), or 0.
int requirements_check(const requirements_fields& f) {
    int minutes = 0;
    // The booking time is optional, so it is parsed only when something was entered.
    if (!trim(f.bookin).empty() && !time_parse_minutes(f.bookin, &minutes)) {
        fpopmsg("invalid_24_time");
        return F_BOOKIN;
    }
    if (f.priority[0] < '1' || f.priority[0] > '9') {
        fpopmsg("inv_trans_priority");
        return F_PRIORITY;
    }
    char description[32];
    // The blank test is needed besides the lookup, because tplan_vehicle_desc accepts a blank code
    // while the default vehicle type is compulsory.
    if (trim(f.vehicle).empty() || !tplan_vehicle_desc(f.vehicle, description)) {
        fpopmsg("invalid_vehicle_type");
        return F_VEHICLE;
    }
    const std::string vehicle(trim(f.vehicle));
    for (int i = 0; i < TPLAN_BANNED_TYPES; ++i) {
        const std::string code(trim(f.banned[i]));
        // Empty rows may lie anywhere between filled ones.
        if (code.empty()) continue;
        const char* failure = nullptr;
        if (!tplan_vehicle_desc(code.c_str(), description)) failure = "invalid_vehicle_type";
        else if (code == vehicle) failure = "ban_same_default";
        // Comparing only with earlier rows puts the message on the repeat and not on the first
        // entry. With RIGID in rows 1 and 3, row 3 is reported. An earlier failure skips this
        // test, so each row shows one message.
        for (int j = 0; !failure && j < i; ++j)
            if (std::string(trim(f.banned[j])) == code) failure = "duplicate";
        if (failure) {
            putarray("transport_planning", "banned_v_type_desc", i + 1, fmsg(failure));
            fpopmsg(failure);
            // Gives back the field number so that the entry loop can put the cursor on the failing
            // row: i = 2 answers field 7.
            return F_BANNED + i;
        }
    }
    return 0;
}

}  // namespace

// Answers -1 once the requirements are saved and 0 when the user leaves with F1. An existing row
// stays locked from the first read until the screen closes, so other users wait while it is open.
int tplan_line_entry(const char* customer, const char* plan_key) {
    const app_context_scope app("op", "dps_interface", 0);
    char k14[TPLAN_KEY_LENGTH + 1];
    std::snprintf(k14, sizeof k14, "%-14.14s", plan_key ? plan_key : "");
    row_buffer row{};
    const bool exists = requirements_read_locked(k14, row.data());
    requirements_fields f;
    openform("transport_planning");
    if (exists) {
        fields_from_row(f, row.data());
    } else {
        slcust_row c{};
        slcust_x cx{};
        // Without a stored row the customer's defaults fill the screen. They are only a proposal:
        // nothing is written unless F9 is pressed, and a missing customer leaves the fields empty.
        if (customer_read(customer, c, cx)) {
            row_buffer defaults{};
            requirements_from_customer(cx, defaults.data());
            fields_from_row(f, defaults.data());
        }
    }
    // An unknown vehicle type shows the message in place of its description.
    bool unknown = !show_vehicle(f.vehicle, "vehicle_type_desc", 0);
    for (int i = 0; i < TPLAN_BANNED_TYPES; ++i)
        if (!show_vehicle(f.banned[i], "banned_v_type_desc", i + 1)) unknown = true;
    if (unknown) fpopmsg("invalid_vehicle_type");
    usefield(F_PRIORITY, "transport_priority", 0, f.priority, "S1");
    usefield(F_BOOKIN, "bookin_time", 0, f.bookin, "S5");
    usefield(F_ZONE, "plan_zone", 0, f.zone, "S10");
    usefield(F_VEHICLE, "vehicle_type", 0, f.vehicle, "S5");
    for (int i = 0; i < TPLAN_BANNED_TYPES; ++i) usefield(F_BANNED + i, "banned_v_types", i + 1, f.banned[i], "S5");
    int start = 1;
    int result = 0;
    for (;;) {
        fkeys(fmsg("tplan_entry_keys"));
        allowkey({1, 2, 9, 0});
        newget(start, 0);
        // Keeps the cursor on the field just used, for the branches below that go round without
        // choosing another.
        start = fieldnum > 0 ? fieldnum : 1;
        if (fnkey == 1) break;
        if (fnkey == 2) {
            // Only the vehicle fields have a list to pick from. The pick writes straight into the
            // field's own buffer, so only the description needs to be shown here.
            if (fieldnum == F_VEHICLE || fieldnum >= F_BANNED) {
                char* code = fieldnum == F_VEHICLE ? f.vehicle : f.banned[fieldnum - F_BANNED];
                char description[32];
                if (tplan_vehicle_pick(VEHICLE_TYPE, code, description)) {
                    if (fieldnum == F_VEHICLE) putfield("transport_planning", "vehicle_type_desc", description);
                    else putarray("transport_planning", "banned_v_type_desc", fieldnum - F_BANNED + 1, description);
                }
                useform("transport_planning");
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (fnkey == 0) {
            // Enter refreshes the descriptions; only F9 saves.
            show_vehicle(f.vehicle, "vehicle_type_desc", 0);
            for (int i = 0; i < TPLAN_BANNED_TYPES; ++i) show_vehicle(f.banned[i], "banned_v_type_desc", i + 1);
            start = 1;
            continue;
        }
        if (fnkey != 9) continue;
        if (const int failed = requirements_check(f)) {
            start = failed;
            continue;
        }
        fields_to_row(f, row.data());
        bool done = false;
        if (exists) {
            // The row read at the start is reused with only the screen fields changed, so its key
            // and its reference survive the rewrite.
            done = FileRewrite(OPORDTP_FILE, LOCK_SLOT, row.data()) != 0;
        } else {
            // A new row starts from zeros and gets its key and a blank reference before the
            // fields, because clearing the row wipes whatever was put there earlier.
            std::memset(row.data(), 0, TPLAN_REQUIREMENTS_ROW);
            put_text(row.data(), TPLAN_R_KEY, 16, k14);
            put_text(row.data(), TPLAN_R_REFERENCE, 9, "");
            fields_to_row(f, row.data());
            done = FileWrite(OPORDTP_FILE, LOCK_SLOT, row.data(), 0) != 0;
        }
        if (!done) {
            fpopmsg("tplan_write_failed", k14, errcode);
            // A failed write keeps the screen open with the entries intact, so the user can try
            // again or leave with F1.
            continue;
        }
        result = -1;
        break;
    }
    // Reached by both ways out of the loop, so the lock is released after a save as well as after
    // F1. A new row was never locked.
    if (exists) unlock(OPORDTP_FILE);
    // Allowed keys outlast the form, so they are set back to Enter alone before leaving.
    allowkey({0});
    closform("transport_planning");
    return result;
}

void tplan_plan_view(const char* plan_key) {
    const app_context_scope app("op", "dps_interface", 0);
    char k14[TPLAN_KEY_LENGTH + 1];
    std::snprintf(k14, sizeof k14, "%-14.14s", plan_key ? plan_key : "");
    row_buffer row{};
    // Reads without a lock, since nothing is changed and viewing should not hold up someone who is
    // editing.
    if (!tplan_requirements_read(k14, row.data())) {
        fpopmsg("no_plan_details");
        return;
    }
    requirements_fields f;
    fields_from_row(f, row.data());
    openform("transport_planning");
    char priority[8];
    // The priority is printed from the row and not taken from f, because fields_from_row leaves
    // out values outside 1 to 9. A stored 0 therefore shows as 0.
    std::snprintf(priority, sizeof priority, "%d", get_int(row.data(), TPLAN_R_PRIORITY));
    putfield("transport_planning", "transport_priority", priority, "bookin_time", f.bookin, "plan_zone", f.zone,
             "vehicle_type", f.vehicle);
    bool known = show_vehicle(f.vehicle, "vehicle_type_desc", 0);
    for (int i = 0; i < TPLAN_BANNED_TYPES; ++i) {
        putarray("transport_planning", "banned_v_types", i + 1, f.banned[i]);
        if (!show_vehicle(f.banned[i], "banned_v_type_desc", i + 1)) known = false;
    }
    if (!known) fpopmsg("invalid_vehicle_type");
    fkeys(fmsg("tplan_view_keys"));
    allowkey({0});
    getkey();
    closform("transport_planning");
}

// ---------------------------------------------------------------- details screen

void tplan_details_screen(const char* customer, char* status, const char* plan_key, int view) {
    (void)customer;
    // status is the caller's two-byte buffer. It is written only when an editable screen is left,
    // by F1 with the value it came with or by F9 with the value entered. Storing it in an order
    // row is not done here.
    const app_context_scope app("op", "dps_interface", 0);
    char k14[TPLAN_KEY_LENGTH + 1];
    std::snprintf(k14, sizeof k14, "%-14.14s", plan_key ? plan_key : "");
    row_buffer detail{};
    const bool exists = read_plain(OPTRNSD_FILE, k14, detail.data());
    char batch[9] = "", load[9] = "", drop[4] = "";
    std::vector<tplan_product_type> types;
    if (exists) {
        types = tplan_product_type_list(detail.data());
        tplan_transport_ref_split(detail.data() + TPLAN_D_REFERENCE, batch, load, drop);
    }
    std::string batch_description;
    row_buffer batch_row{};
    // A details row may carry a reference without a batch; a blank one is not looked up.
    if (!trim(batch).empty() && read_plain(TPEXPB_FILE, batch, batch_row.data()))
        batch_description = text_of(batch_row.data() + BATCH_DESCRIPTION, 41);

    openform("transport_details");
    // A date of 0 means that none is set and shows as blank instead of being converted.
    const long arrival = exists ? get_int(detail.data(), TPLAN_D_ARRIVAL_DATE) : 0;
    putfield("transport_details", "exptd_arrival_date", arrival ? datconv(arrival) : std::string(),
             "exptd_arrival_time", exists ? text_of(detail.data() + TPLAN_D_ARRIVAL_TIME, 6) : std::string(),
             "load_number", batch[0] ? std::string(load) : std::string(), "drop_number", std::string(drop));
    putfield("transport_details", "batch_number", std::string(batch), "batch_description", batch_description);
    size_t first = 0;
    const auto show_types = [&] {
        for (int r = 0; r < TYPE_ROWS; ++r) {
            // Rows past the end of the list are written as empty text, so a short last page leaves
            // nothing of the previous page behind.
            const size_t i = first + static_cast<size_t>(r);
            putarray("transport_details", "product_type_desc", r + 1, i < types.size() ? types[i].name : "");
            putarray("transport_details", "product_qty", r + 1, i < types.size() ? types[i].quantity : "");
        }
    };
    show_types();
    const bool more = types.size() > TYPE_ROWS;
    // An empty status is shown as a blank, so the field has one character to display. The value on
    // arrival is kept for F1 and for the test on leaving.
    char shown[2] = {status[0] ? status[0] : ' ', '\0'};
    const char arrived = shown[0];
    putfield("transport_details", "planning_status", shown, "planning_status_desc", tplan_level_text(shown[0]));
    // Without a details row there is no plan whose status could be changed, so the screen only
    // shows, even in order entry.
    const bool editable = !view && exists;
    for (;;) {
        fkeys(fmsg(editable ? (more ? "tplan_details_keys_f6" : "tplan_details_keys")
                            : (more ? "tplan_details_view_f6" : "tplan_details_view")));
        int key = 0;
        if (editable) {
            usefield(1, "planning_status", 0, shown, "S1");
            allowkey(more ? std::initializer_list<int>{1, 6, 9, 0} : std::initializer_list<int>{1, 9, 0});
            newget(1, 0);
            key = fnkey;
        } else {
            allowkey(more ? std::initializer_list<int>{1, 6, 9, 0} : std::initializer_list<int>{1, 9, 0});
            key = getkey();
        }
        if (key == 6 && more) {
            // Moves on one page and returns to the first after the last. Twelve types start at 0,
            // 5, 10 and then 0 again; ten types go 0, 5, 0, with no empty third page.
            first = first + TYPE_ROWS < types.size() ? first + TYPE_ROWS : 0;
            show_types();
            continue;
        }
        // When only viewing, any allowed key other than a paging F6 closes the screen.
        if (!editable) break;
        if (key == 1) {
            set_status(status, arrived);
            break;
        }
        // A plan that arrived as '2' cannot be set back to '0' or '1'. The old value is put back
        // and the screen stays open, even if F9 was the key pressed.
        const bool refused = arrived == '2' && (shown[0] == '0' || shown[0] == '1');
        if (refused) {
            fpopmsg("only_changeto_replan");
            shown[0] = arrived;
        }
        putfield("transport_details", "planning_status", shown, "planning_status_desc", tplan_level_text(shown[0]));
        if (key == 9 && !refused) {
            set_status(status, shown[0]);
            break;
        }
    }
    allowkey({0});
    closform("transport_details");
}

// ---------------------------------------------------------------- demand records

bool tplan_demand_works_order(const char* stock_key, const char* line_key, const char* customer,
                              tplan_works_order* out) {
    // Null arguments count as empty text. Both sides of each comparison are cut at the right, so
    // blank padding never decides a match.
    const std::string want_stock(rtrim(stock_key ? stock_key : ""));
    const std::string want_line(rtrim(line_key ? line_key : ""));
    const std::string want_customer(rtrim(customer ? customer : ""));
    bmwoh_row row{};
    bmwoh_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    // Each read takes the extension columns marked for it.
    const auto next = [&](char mode) {
        FXMarkColumns(BMWOH_FILE, -1);
        return FileReadx(BMWOH_FILE, WORKS_SLOT, -1, mode, 2, key, 0, &row, &x, 0, sizeof row, sizeof x) != 0;
    };
    // Mode 'F' takes the first row and 'N' each one after it. Rows are compared one by one until
    // the first match, so a search that finds nothing costs a read of every row. In that case out
    // is left untouched.
    for (char mode = 'F'; next(mode); mode = 'N') {
        const char* r = reinterpret_cast<const char*>(&row);
        if (text_of(r + 12, 22) != want_stock || text_of(x.sales_order_line, sizeof x.sales_order_line) != want_line ||
            text_of(row.customer, sizeof row.customer) != want_customer)
            continue;
        std::snprintf(out->reference, sizeof out->reference, "%.31s", r);
        out->quantity = static_cast<int>(row.quantity_required);
        std::snprintf(out->text_468, sizeof out->text_468, "%.13s", r + 468);
        out->date = datchk(text_of(row.date_required, sizeof row.date_required));
        return true;
    }
    return false;
}

bool tplan_demand_applies(const ophead_row& header, const opdet_row& line) {
    const char order_flag = upper(header.back_to_back[0]);
    // Either the line alone, with 'C', or the whole order, with 'Y' or 'C', can bring demand
    // records into play. Letter case does not matter.
    return upper(line.works_order_flag[0]) == 'C' || order_flag == 'Y' || order_flag == 'C';
}

// Builds the record field by field at fixed offsets. The unnamed quantity argument is not used;
// the ordered quantity comes from the line itself. change is stored as given, 3 or 4 from
// tplan_order_changed. Answers -1 when written and 0 when not.
int tplan_demand_write(const ophead_row& header, const ophead_x& header_x, const opdet_row& line, double,
                       int change) {
    // The zeros end every text field and stand as the values of the works order fields when no
    // works order is found.
    char r[TPLAN_DEMAND_ROW] = {};
    std::snprintf(r + 0, 5, "%-4.4s", "1");
    const std::string line_key = tplan_line_key_of(line);
    std::snprintf(r + 4, 31, "%-30.30s", line_key.c_str());
    const std::string customer = text_of(header.customer, 9).substr(0, 11);
    std::snprintf(r + 36, 12, "%s", customer.c_str());
    put_int(r, 48, static_cast<int32_t>(static_cast<double>(line.ordered_qty)));
    std::snprintf(r + 52, 14, "%.13s", text_of(line.unit, sizeof line.unit).c_str());
    // The line's own ship date counts only when planning is by line and the OPSHIPDATE system key
    // is on. Otherwise all lines take the date required of the header.
    const bool by_ship_date = header_x.planning_level[0] == '1' && syskey_yes("OPSHIPDATE", "00");
    const long required = by_ship_date ? datchk(text_of(line.ship_date, sizeof line.ship_date))
                                       : datchk(text_of(header.date_required, sizeof header.date_required));
    put_int(r, 66, static_cast<int32_t>(required));
    std::snprintf(r + 70, 6, "1");
    std::snprintf(r + 108, 12, "supp a/c");
    // Room for two characters of warehouse, twenty of product and the NUL.
    char stock_key[23];
    std::snprintf(stock_key, sizeof stock_key, "%s%s", text_of(line.warehouse, 2).c_str(),
                  text_of(line.product, 20).c_str());
    std::snprintf(r + 120, 23, "%.22s", stock_key);
    std::snprintf(r + 144, 22, "%.21s", text_of(line.description, sizeof line.description).c_str());
    tplan_works_order wo{};
    const bool supplied = tplan_demand_works_order(stock_key, line_key.c_str(), customer.c_str(), &wo);
    if (supplied) {
        std::snprintf(r + 76, 32, "%.31s", wo.reference);
        put_int(r, 166, wo.quantity);
        std::snprintf(r + 170, 14, "%.13s", wo.text_468);
        put_int(r, 184, static_cast<int32_t>(wo.date));
    }
    put_int(r, 188, change);
    put_int(r, 192, static_cast<int32_t>(today()));
    // Must run just before the copy, because gettime refreshes systime. Five bytes are taken, and
    // the zero already at 201 ends the text.
    gettime();
    std::memcpy(r + 196, systime, 5);
    std::snprintf(r + 202, 10, "%.9s", ch_getuser().c_str());
    // 'N' says a works order already supplies this line, 'Y' that none was found.
    std::snprintf(r + 212, 2, "%s", supplied ? "N" : "Y");
    return FileWrite(OPDMSUP_FILE, LOCK_SLOT, r, 1) ? -1 : 0;
}

// ---------------------------------------------------------------- removal and replanning

int tplan_line_delete(const char* plan_key, char* status) {
    char k14[TPLAN_KEY_LENGTH + 1];
    std::snprintf(k14, sizeof k14, "%-14.14s", plan_key ? plan_key : "");
    int result = -1;
    row_buffer row{};
    if (requirements_read_locked(k14, row.data())) {
        if (!FileErase(OPORDTP_FILE, LOCK_SLOT)) result = 0;
        unlock(OPORDTP_FILE);
    }
    row_buffer detail{};
    if (read_retry(OPTRNSD_FILE, k14, detail.data())) {
        // For status '2' or '3' the details row stays, marked 'D', so its batch and load can still
        // be found by tplan_mark_replan. For the other statuses it is erased.
        if (status[0] == '2' || status[0] == '3') {
            detail[TPLAN_D_STATUS] = 'D';
            detail[TPLAN_D_STATUS + 1] = '\0';
            if (!FileRewrite(OPTRNSD_FILE, LOCK_SLOT, detail.data())) result = 0;
        } else if (!FileErase(OPTRNSD_FILE, LOCK_SLOT)) {
            result = 0;
        }
        unlock(OPTRNSD_FILE);
    }
    // Has to come last, because the choice between marking and erasing above depends on the old
    // status. A '2' leaves as '3', a '1' only when OPTPLNLOCK is on, anything else unchanged.
    if (tplan_needs_replan(status[0])) set_status(status, '3');
    return result;
}

void tplan_replan_forget() {
    last_replan_batch.clear();
    replan_shown = false;
}

void tplan_mark_replan(const char* plan_key) {
    char k14[TPLAN_KEY_LENGTH + 1];
    std::snprintf(k14, sizeof k14, "%-14.14s", plan_key ? plan_key : "");
    row_buffer detail{};
    // Without a details row there is no reference to follow, so neither batch nor load is touched.
    if (!read_plain(OPTRNSD_FILE, k14, detail.data())) return;
    const std::string batch = batch_of(detail.data());
    row_buffer batch_row{};
    if (read_retry(TPEXPB_FILE, batch, batch_row.data())) {
        batch_row[BATCH_STATUS] = '3';
        FileRewrite(TPEXPB_FILE, LOCK_SLOT, batch_row.data());
        // The batch is released before the pop-up, so no other user is held up while the message
        // waits to be read.
        unlock(TPEXPB_FILE);
        // The message comes once for a run of keys in the same batch, so an order of many lines
        // does not repeat it. Batches A, A, B, A show it at the first, third and fourth call.
        if (!replan_shown || batch != last_replan_batch) {
            fpopmsg("replan_batch", std::string(rtrim(batch)));
            replan_shown = true;
            last_replan_batch = batch;
        }
    }
    row_buffer load{};
    // A load is keyed by batch and load together, the first 16 characters of the reference.
    if (read_retry(OPLDHD_FILE, std::string(detail.data() + TPLAN_D_REFERENCE, 16), load.data())) {
        load[LOAD_STATUS] = '3';
        FileRewrite(OPLDHD_FILE, LOCK_SLOT, load.data());
        unlock(OPLDHD_FILE);
    }
}

// Moves the requirements only; the details row stays under the old key. Answers 0 when the erase
// or the write fails, and -1 otherwise, also when there was nothing to move.
int tplan_requirements_move(const char* from_key, const char* to_key) {
    row_buffer row{};
    if (!requirements_read_locked(from_key, row.data())) return -1;
    const bool erased = FileErase(OPORDTP_FILE, LOCK_SLOT) != 0;
    unlock(OPORDTP_FILE);
    if (!erased) return 0;
    row_buffer existing{};
    // A row already stored under the new key wins and is not overwritten. The old row has been
    // erased by then, so its contents are dropped.
    if (read_plain(OPORDTP_FILE, to_key, existing.data())) return -1;
    put_text(row.data(), TPLAN_R_KEY, 16, to_key);
    return FileWrite(OPORDTP_FILE, LOCK_SLOT, row.data(), 0) ? -1 : 0;
}

namespace {

// Removes one plan key of a deleted order; a plan the planner still holds
// stays as deleted and is replanned. replan_in_progress: a plan in
// progress is replanned too.
void delete_plan_key(const std::string& key, char* status, bool replan_in_progress) {
    // Noted first because tplan_line_delete may change the status, and the decision to replan
    // needs both the old and the new value.
    const char before = status[0];
    tplan_line_delete(key.c_str(), status);
    if (!(before == '2' || before == '3' || (replan_in_progress && before == '1' && status[0] == '3'))) return;
    row_buffer detail{};
    record_key k(key);
    if (FileReadRetry(OPTRNSD_FILE, LOCK_SLOT, k.text, detail.data(), nullptr, 2, 0)) {
        detail[TPLAN_D_STATUS] = 'D';
        detail[TPLAN_D_STATUS + 1] = '\0';
        FileRewrite(OPTRNSD_FILE, LOCK_SLOT, detail.data());
        unlock(OPTRNSD_FILE);
    }
    tplan_mark_replan(key.c_str());
}

}  // namespace

void tplan_order_delete(const char* order, ophead_x& header_x) {
    const bool lock = syskey_yes("OPTPLNLOCK", "00") != 0;
    if (header_x.planning_level[0] == '0') {
        delete_plan_key(tplan_order_key(order), header_x.planning_status, true);
        return;
    }
    // At any other level the order has no plans of its own to remove.
    if (header_x.planning_level[0] != '1') return;
    int after = 0;
    opdet_row line{};
    opdet_x x{};
    while (opdet_next(-1, order, after, line, x)) {
        after = opdet_line_number(line);
        if (line_type(line) == 'C') continue;
        // The new status goes only into x, which is not written back here.
        delete_plan_key(tplan_line_key_of(line), x.planning_status, lock);
    }
}

bool tplan_in_progress(const char* order, char level, int lines) {
    const errcode_kept kept;
    // A plan is worked on while its batch is out with the planner ('1').
    const auto batch_out = [](const std::string& key) {
        row_buffer detail{};
        row_buffer batch{};
        // Both rows must be found. A plan whose details or batch row is missing counts as not in
        // progress.
        return read_plain(OPTRNSD_FILE, key, detail.data()) &&
               read_plain(TPEXPB_FILE, batch_of(detail.data()), batch.data()) && batch[BATCH_STATUS] == '1';
    };
    if (level == '0') return batch_out(tplan_order_key(order));
    // A caller that passes 0 for lines gets no answer about line plans, and no line is read.
    if (level != '1' || !lines) return false;
    int after = 0;
    opdet_row line{};
    opdet_x lx{};
    while (opdet_next(-1, order, after, line, lx)) {
        after = opdet_line_number(line);
        if (batch_out(tplan_line_key_of(line))) return true;
    }
    return false;
}

// ---------------------------------------------------------------- planning level

namespace {

// Level '0' to '1' or '2'.
void from_order_level(const char* order, const ophead_row& header, ophead_x& hx) {
    const std::string order_key = tplan_order_key(order);
    row_buffer requirements{};
    // The requirements are copied out before they are erased, since each planned line gets its own
    // copy further down. tplan_line_delete then finds only the details row left to deal with.
    const bool had_requirements = requirements_read_locked(order_key, requirements.data());
    if (had_requirements) {
        FileErase(OPORDTP_FILE, LOCK_SLOT);
        unlock(OPORDTP_FILE);
    }
    row_buffer detail{};
    std::string batch(8, ' ');
    // The batch has to be fetched before tplan_line_delete, which may erase the details row
    // holding it. Without one, eight blanks stand for no batch.
    if (read_plain(OPTRNSD_FILE, order_key, detail.data())) batch = batch_of(detail.data());
    tplan_line_delete(order_key.c_str(), hx.planning_status);
    if (hx.planning_status[0] == '3') tplan_mark_replan(order_key.c_str());
    const char level = hx.planning_level[0];
    const char header_status = hx.planning_status[0];
    (void)header;
    each_line(order, [&](opdet_row& line, opdet_x& x) {
        // Going to level '2' fails the last test for every line, so all lines end with
        // planning_required 'N'. At level '1' only unplanned lines and lines of type 'C' do.
        if (line_type(line) != 'C' && planned_flag(x) && level == '1') {
            set_status(x.planning_status, tplan_needs_replan(header_status) ? '3' : header_status);
            const std::string key = tplan_line_key_of(line);
            if (had_requirements) {
                // Only the key is changed in the copy. Priority, times, zone, vehicle types and
                // reference carry over from the order to the line.
                row_buffer copy = requirements;
                put_text(copy.data(), TPLAN_R_KEY, 16, key);
                write_or_rewrite(OPORDTP_FILE, key, copy.data());
            }
            const char s = x.planning_status[0];
            row_buffer line_detail{};
            // Lines in another status get no details row, and neither do lines for which
            // tplan_weight_vol answers zero. It fills the row first; tplan_details_fill then works
            // on the same row with the old batch.
            if ((s == '1' || s == '3') && tplan_weight_vol(line, line_detail.data(), 1, 0)) {
                tplan_details_fill("A", order, hx, &line, batch.c_str(), line_detail.data());
                write_or_rewrite(OPTRNSD_FILE, key, line_detail.data());
            }
        } else {
            set_status(x.planning_required, 'N');
        }
        return true;
    });
}

// Level '1' to '0': false when the lines' plans do not go together.
bool to_order_level(const char* order, const char* customer, ophead_x& hx) {
    std::string common_batch;
    // This first pass only looks, so a refusal leaves every line as it was. Planned lines must
    // each have a details row and all share one batch.
    bool batch_seen = false, planned = false, unplanned = false, mixed = false;
    {
        int after = 0;
        opdet_row line{};
        opdet_x x{};
        while (opdet_next(-1, order, after, line, x)) {
            after = opdet_line_number(line);
            if (!planned_flag(x) || line_type(line) == 'C') continue;
            const char s = x.planning_status[0];
            // Status '3' counts as unplanned here, just like '0'. One line at '1' and another at
            // '3' are therefore refused as a mix.
            if (s == '1' || s == '2') {
                planned = true;
                row_buffer detail{};
                if (!read_plain(OPTRNSD_FILE, tplan_line_key_of(line), detail.data())) {
                    mixed = true;
                    continue;
                }
                const std::string b = batch_of(detail.data());
                if (batch_seen && b != common_batch) mixed = true;
                common_batch = b;
                batch_seen = true;
            } else {
                unplanned = true;
            }
        }
    }
    // Lines that are all unplanned may go together; only a blend of planned and unplanned, or
    // differing batches, is refused.
    if (mixed || (planned && unplanned)) {
        fpopmsg("mix_of_lines");
        return false;
    }
    bool any_details = false;
    double totals[2] = {0, 0};
    char last_status = hx.planning_status[0];
    each_line(order, [&](opdet_row& line, opdet_x& x) {
        if (!planned_flag(x)) return false;
        const std::string key = tplan_line_key_of(line);
        row_buffer detail{};
        // Must be read before tplan_line_delete below, which may erase the row.
        if (read_plain(OPTRNSD_FILE, key, detail.data())) any_details = true;
        if (product_line(line)) {
            row_buffer figures{};
            // The figures are worked out from the line itself and not taken from its details row,
            // so lines without details add to the totals too.
            if (tplan_weight_vol(line, figures.data(), 0, 0)) {
                totals[0] += quantity_at(figures.data(), 0);
                totals[1] += quantity_at(figures.data(), 1);
            }
        }
        tplan_line_delete(key.c_str(), x.planning_status);
        // Taken after the delete, so it includes a change from '2' to '3'. The last planned line
        // decides the status that the header may receive below.
        last_status = x.planning_status[0];
        return true;
    });
    const std::string order_key = tplan_order_key(order);
    slcust_row c{};
    slcust_x cx{};
    if (customer_read(customer, c, cx)) {
        row_buffer old{};
        // An earlier requirements row under the order key is cleared first, so the write that
        // follows starts fresh from the customer's defaults.
        if (requirements_read_locked(order_key, old.data())) {
            FileErase(OPORDTP_FILE, LOCK_SLOT);
            unlock(OPORDTP_FILE);
        }
        row_buffer requirements{};
        put_text(requirements.data(), TPLAN_R_KEY, 16, order_key);
        put_text(requirements.data(), TPLAN_R_REFERENCE, 9, common_batch);
        requirements_from_customer(cx, requirements.data());
        FileWrite(OPORDTP_FILE, LOCK_SLOT, requirements.data(), 0);
    }
    // The order gets a details row only if at least one line had one. Otherwise its status stays
    // as it was and nothing is marked for replanning.
    if (any_details) {
        row_buffer detail{};
        tplan_details_fill("A", order, hx, nullptr, common_batch.c_str(), detail.data());
        quantity_put(detail.data(), 0, pellround(totals[0], 0, 0));
        quantity_put(detail.data(), 1, pellround(totals[1], 0, 0));
        write_or_rewrite(OPTRNSD_FILE, order_key, detail.data());
        set_status(hx.planning_status, last_status);
        // Comes after the write above, because the batch to mark is found through the order's new
        // details row.
        tplan_mark_replan(order_key.c_str());
    }
    return true;
}

}  // namespace

// Carries out a change of planning level already entered in header_x, with old_level as the level
// before. Answers 0 only when going from lines to order is refused for a mix of plans; the lines
// are then unchanged. Pairs of levels not named here, equal ones included, do nothing and answer
// -1.
int tplan_order_update(const char* order, const ophead_row& header, ophead_x& header_x, const char* customer,
                       char old_level) {
    const char level = header_x.planning_level[0];
    if (old_level == '0' && (level == '1' || level == '2')) {
        from_order_level(order, header, header_x);
    } else if (old_level == '1' && level == '0') {
        if (!to_order_level(order, customer, header_x)) return 0;
    } else if (old_level == '1' && level == '2') {
        each_line(order, [](opdet_row& line, opdet_x& x) {
            // The delete needs the line's old status to choose between marking and erasing, so '0'
            // is set only afterwards and replaces whatever the delete left.
            tplan_line_delete(tplan_line_key_of(line).c_str(), x.planning_status);
            set_status(x.planning_required, 'N');
            set_status(x.planning_status, '0');
            return true;
        });
    } else if (old_level == '2' && (level == '0' || level == '1')) {
        each_line(order, [](opdet_row& line, opdet_x& x) {
            // Planning is switched on for product lines only; lines of type 'C' and 'S' are not
            // rewritten.
            if (!product_line(line)) return false;
            set_status(x.planning_required, 'Y');
            set_status(x.planning_status, '0');
            return true;
        });
        set_status(header_x.planning_status, '0');
    }
    return -1;
}

void tplan_order_changed(const ophead_row& old_header, const ophead_x& old_x, const ophead_row& header,
                         ophead_x& header_x) {
    bool moved = text_of(old_x.postcode, ADDRESS_WIDTH) != text_of(header_x.postcode, ADDRESS_WIDTH);
    const char* old_lines = reinterpret_cast<const char*>(&old_header) + offsetof(ophead_row, address1);
    const char* new_lines = reinterpret_cast<const char*>(&header) + offsetof(ophead_row, address1);
    // The address lines follow one another, 33 characters and a NUL each, hence the step of 34.
    // Blanks at the end do not count as a change.
    for (int i = 0; i < ADDRESS_LINES; ++i)
        if (text_of(old_lines + 34 * i, ADDRESS_WIDTH) != text_of(new_lines + 34 * i, ADDRESS_WIDTH)) moved = true;
    const long old_date = datchk(text_of(old_header.date_required, sizeof old_header.date_required));
    const long new_date = datchk(text_of(header.date_required, sizeof header.date_required));
    const bool date_changed = old_date != new_date;
    if (!moved && !date_changed) return;
    const std::string order = text_of(header.order_number, sizeof header.order_number);
    const char level = header_x.planning_level[0];
    each_line(order.c_str(), [&](opdet_row& line, opdet_x& x) {
        if (date_changed && tplan_demand_applies(header, line)) {
            // Code 3 stands for a date set for the first time or brought forward, code 4 for one
            // put back or removed. From the 20th to the 10th gives 3, from the 10th to the 20th
            // gives 4, and a date cleared to 0 gives 4.
            const int code = (old_date == 0 && new_date != 0) || (new_date != 0 && new_date < old_date) ? 3 : 4;
            tplan_demand_write(header, header_x, line, static_cast<double>(line.ordered_qty), code);
        }
        // Runs for a changed address as well as a changed date, while demand records above are
        // written only for a date. Since '3' needs no replan, a line already marked is not marked
        // twice.
        if (tplan_needs_replan(x.planning_status[0])) {
            set_status(x.planning_status, '3');
            // Line plans exist only at level '1'. At level '0' the batch is reached through the
            // order's own key after the loop.
            if (level == '1') tplan_mark_replan(tplan_line_key_of(line).c_str());
        }
        return true;
    });
    if (tplan_needs_replan(header_x.planning_status[0])) {
        set_status(header_x.planning_status, '3');
        if (level == '0') tplan_mark_replan(tplan_order_key(order.c_str()).c_str());
    }
}

// ---------------------------------------------------------------- menus

void tplan_line_menu(int order_entry, const char* customer, const char* plan_key, char* status) {
    const app_context_scope app("op", "dps_interface", 0);
    openform("transport_browse");
    char options[2][21];
    std::snprintf(options[0], sizeof options[0], "%-20.20s", fmsg("transport_planning").c_str());
    std::snprintf(options[1], sizeof options[1], "%-20.20s", fmsg("transport_details").c_str());
    int start = 1;
    for (;;) {
        usefield(1, "menu_option", 1, options[0], "-S20");
        usefield(2, "menu_option", 2, options[1], "-S20");
        fkeys(fmsg("tplan_menu_keys"));
        allowkey({1, 9});
        const int key = menu(2, start, 0);
        if (key != 9) break;
        start = fieldnum;
        if (fieldnum == 1) {
            if (order_entry) tplan_line_entry(customer, plan_key);
            else tplan_plan_view(plan_key);
        } else {
            // A new line may arrive without a status. In order entry it becomes '0' before the
            // details screen notes the value on arrival, which is what F1 there restores.
            if (order_entry && (status[0] == ' ' || status[0] == '\0')) set_status(status, '0');
            tplan_details_screen(customer, status, plan_key, order_entry ? 0 : 1);
        }
        // The option screens open forms of their own, so the menu's form has to be made current
        // again before the next round.
        useform("transport_browse");
    }
    allowkey({0});
    closform("transport_browse");
}

void tplan_order_menu(const char* order, const ophead_row& header, ophead_x& header_x) {
    const std::string customer = text_of(header.customer, sizeof header.customer);
    const char level = header_x.planning_level[0];
    if (level == '0') {
        // The first argument is 0 here and below, so this menu shows plans and does not edit them.
        tplan_line_menu(0, customer.c_str(), tplan_order_key(order).c_str(), header_x.planning_status);
        return;
    }
    if (level != '1') {
        fpopmsg("no_planning");
        return;
    }
    std::vector<std::string> texts;
    std::vector<int> numbers;
    int after = 0;
    opdet_row line{};
    opdet_x x{};
    while (opdet_next(-1, order, after, line, x)) {
        after = opdet_line_number(line);
        char text[64];
        std::snprintf(text, sizeof text, "%-4.4s %-2.2s %-20.20s", line.line_key + 10,
                      text_of(line.warehouse, 2).c_str(), text_of(line.product, 20).c_str());
        texts.push_back(text);
        // numbers runs in step with texts, so the place of a chosen entry also gives its line
        // number.
        numbers.push_back(after);
    }
    if (texts.empty()) {
        fpopmsg("no_planning");
        return;
    }
    const app_context_scope app("op", "dps_interface", 0);
    // The entries are views into texts, so texts must not be changed or go away while the list is
    // in use.
    std::vector<std::string_view> entries(texts.begin(), texts.end());
    const int chosen = pcselbrw_list(entries);
    // The first entry is answered as 2, so a result below 2 means no choice and 3 picks
    // numbers[1].
    if (chosen < 2) return;
    // The loop left line and x on the last line read, so the chosen line is read again before its
    // key and status are used.
    if (!opdet_read(-1, order, numbers[static_cast<size_t>(chosen - 2)], 0, line, x)) return;
    tplan_line_menu(0, customer.c_str(), tplan_line_key_of(line).c_str(), x.planning_status);
}
