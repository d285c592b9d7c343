// The reader of the ASCII despatch file: lines, records and fields of one
// order at a time into the reader state and its four lists. Every field is
// checked as it is read; each rejection goes to the run log and the rest
// of the file is still read.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/shipping/ship_details.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/despatch/ascii_despatch.h"
#include "tables/stock.h"

namespace {

// A value made only of blanks counts the same as an empty one, here and in the checks below.
bool blank(std::string_view s) { return trim(s).empty(); }

// The text of a field of the state (NUL-ended within its width).
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(field_text(field, N));
}

// Copies value cut or padded with blanks to width into a fixed field of
// width + 1 bytes (NUL-ended).
void put_value(char* field, size_t width, std::string_view value) {
    // The blanks go in first, so a short value needs no padding step of its own. With width 2, "A"
    // becomes "A " and "ABC" becomes "AB", each with the NUL at field[2]; the field must therefore
    // hold width + 1 bytes.
    std::memset(field, ' ', width);
    std::memcpy(field, value.data(), std::min(width, value.size()));
    field[width] = '\0';
}

// The four characters of a line number as the file gives it, padded.
void put_line_no(char (&out)[4], std::string_view value) {
    // There is no NUL: the four bytes are compared and copied by length, and they open the key of
    // the list entries. "12" becomes "12" and two blanks, and "12345" is cut to "1234". The
    // padding is on the right only, so leading blanks or zeros in the file make a different line
    // number.
    std::memset(out, ' ', 4);
    std::memcpy(out, value.data(), std::min<size_t>(4, value.size()));
}

// The quantity decimals of the line: its own when not blank, else STQTYDEC.
int line_decimals(const opdet_row& line) {
    const std::string_view own = trim(field_text(line.stock_qty_decs));
    if (!own.empty()) return std::atoi(std::string(own).c_str());
    return syskey_int("STQTYDEC", "01");
}

// *out is written only when the value is accepted, so after a refusal the caller's variable still
// holds what it had before. numchk answers 0 for a number it accepts; the sign is tested here.
bool non_negative_number(std::string_view value, int decimals, double* out = nullptr) {
    double v = 0;
    if (numchk(value, decimals, &v) != 0 || v < 0) return false;
    if (out) *out = v;
    return true;
}

bool narrative_ok(const char* type, std::string_view value) {
    const std::string code(rtrim(value));
    return narr_code_check(type, code.c_str(), 0, 1) != 0;
}

// The equipment kind of a line in its contract-billing extension, where a
// build of equipment systems is registered; blank otherwise.
ascii_equipment_kind_fn equipment_kind_hook = nullptr;

// With no hook set the kind is blank, so equipment_line answers false and COMPONENT records are
// refused.
char equipment_kind(const opdet_row& line) { return equipment_kind_hook ? equipment_kind_hook(line) : ' '; }
bool equipment_line(const opdet_row& line) {
    const char k = equipment_kind(line);
    return k == 'S' || k == 'E';
}

// Logs a detail-level message (level 1) with the line being read, or a
// blank line before it is known.
void log_line(ascii_despatch_state& st, const std::string& text, const std::string& text2 = "") {
    // The empty row is passed in place of a null pointer because opdent_log_message prints the
    // header block for null and the detail block for a row. It is static, so one zeroed row serves
    // all calls.
    static const opdet_row none{};
    opdent_log_message(st, ASCII_LOG_LINE, st.line_known_ ? &st.line_ : &none, text, text2);
}

// Reads the next line of a record: a field line into line (result 1), or a
// record-type line, which becomes the current record type (0), or the end
// of the file, which leaves it empty (0).
int next_field_line(ascii_despatch_state& st, char* line) {
    // The record-type line is consumed here and survives only in st.record_type. The callers
    // decide from that field what comes next, and an empty value is their sign for the end of the
    // file.
    if (opdent_read_line(st, line) != 0) {
        st.record_type[0] = '\0';
        return 0;
    }
    if (opdent_is_record_type(line)) {
        field_set(st.record_type, line);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- header

struct header_field_def {
    const char* name;
    ascii_header_field index;
};

// Names are matched exactly, case included. The index travels with the name, so the order of the
// rows is free, but a new field also needs its case in header_value, which otherwise answers
// false.
constexpr header_field_def header_fields[] = {
    {"order_number", AH_ORDER_NUMBER},       {"split_order", AH_SPLIT_ORDER},
    {"hold_order", AH_HOLD_ORDER},           {"hold_back_order", AH_HOLD_BACK_ORDER},
    {"date_despatched", AH_DATE_DESPATCHED}, {"comment", AH_COMMENT},
    {"address1", AH_ADDRESS1},               {"address2", AH_ADDRESS2},
    {"address3", AH_ADDRESS3},               {"address4", AH_ADDRESS4},
    {"address5", AH_ADDRESS5},               {"vehicle_reference", AH_VEHICLE_REFERENCE},
    {"delivery_method", AH_DELIVERY_METHOD}, {"payer", AH_PAYER},
    {"responsibility", AH_RESPONSIBILITY},   {"shipping_note_ind", AH_SHIPPING_NOTE_IND},
    {"delivery_reason", AH_DELIVERY_REASON}, {"shipper_code1", AH_SHIPPER_CODE1},
    {"shipper_code2", AH_SHIPPER_CODE2},     {"shipper_code3", AH_SHIPPER_CODE3},
    {"shipping_text", AH_SHIPPING_TEXT},     {"appearance", AH_APPEARANCE},
    {"shipping_dept", AH_SHIPPING_DEPT},     {"total_packages", AH_TOTAL_PACKAGES},
    {"total_ship_weight", AH_TOTAL_SHIP_WEIGHT},
};

// The NUL is ruled out first because strchr also finds the end of the allowed string and would
// accept it.
bool one_of(char c, const char* allowed) { return c != '\0' && c != ' ' && std::strchr(allowed, c) != nullptr; }

// Checks and keeps one header value; false when it fails its check.
bool header_value(ascii_despatch_state& st, ascii_header_field f, std::string_view v) {
    const char first = v.empty() ? ' ' : v[0];
    switch (f) {
    // The number is padded to ten characters, the width it has at the front of the order line key
    // that check_line builds.
    case AH_ORDER_NUMBER: put_value(st.order_number, 10, rtrim(v)); return true;
    case AH_SPLIT_ORDER: st.split_order = first; return one_of(first, "SM");
    case AH_HOLD_ORDER: st.hold_order = first; return one_of(first, "YN");
    case AH_HOLD_BACK_ORDER: st.hold_back_order = first; return one_of(first, "YN");
    case AH_SHIPPING_NOTE_IND: st.shipping_note_ind = first; return one_of(first, "YN");
    case AH_DATE_DESPATCHED: {
        // A blank date means today. Any other text must give a day number above zero from datchk,
        // and the date is stored in the form datconv returns, not as the file wrote it.
        const long day = blank(v) ? today() : datchk(trim(v));
        if (day <= 0) return false;
        field_set(st.date_despatched, datconv(day));
        return true;
    }
    case AH_COMMENT: put_value(st.comment, 60, v); return true;
    case AH_ADDRESS1: case AH_ADDRESS2: case AH_ADDRESS3: case AH_ADDRESS4: case AH_ADDRESS5:
        // The subscript relies on the five address indexes being consecutive in the enum:
        // AH_ADDRESS3 minus AH_ADDRESS1 is 2, the third line.
        put_value(st.address[f - AH_ADDRESS1], 32, v);
        return true;
    case AH_VEHICLE_REFERENCE: put_value(st.vehicle_reference, 10, v); return true;
    case AH_DELIVERY_METHOD: put_value(st.delivery_method, 10, v); return narrative_ok("002", v);
    case AH_PAYER: put_value(st.payer, 10, v); return narrative_ok("017", v);
    case AH_RESPONSIBILITY: put_value(st.responsibility, 10, v); return narrative_ok("018", v);
    case AH_DELIVERY_REASON: put_value(st.delivery_reason, 10, v); return narrative_ok("004", v);
    case AH_SHIPPER_CODE1: case AH_SHIPPER_CODE2: case AH_SHIPPER_CODE3: {
        // As with the address, the three shipper indexes must stay consecutive: AH_SHIPPER_CODE2
        // gives shipper_code[1].
        char* code = st.shipper_code[f - AH_SHIPPER_CODE1];
        put_value(code, 10, v);
        // The code is read back from the state, so the lookup sees it as cut to ten characters. A
        // blank code is accepted without a lookup; any other must have an address as a supplier.
        const std::string c(rtrim(field_text(code, 11)));
        return c.empty() || pl_supplier_addr(c.c_str(), nullptr) != 0;
    }
    case AH_SHIPPING_TEXT: put_value(st.shipping_text, 60, v); return true;
    case AH_APPEARANCE: put_value(st.appearance, 60, v); return true;
    case AH_SHIPPING_DEPT: put_value(st.shipping_dept, 2, v); return true;
    case AH_TOTAL_PACKAGES: {
        double n = 0;
        // The count goes through a double because numchk delivers one. No decimals are allowed, so
        // the cast to int has no fraction to drop.
        if (!non_negative_number(v, 0, &n)) return false;
        st.total_packages = static_cast<int>(n);
        return true;
    }
    case AH_TOTAL_SHIP_WEIGHT: return non_negative_number(v, 5, &st.total_ship_weight);
    }
    return false;
}

// Handles one header field line; false when it is rejected (logged).
bool opdent_header_field(ascii_despatch_state& st, const char* name, const char* value) {
    for (const header_field_def& d : header_fields) {
        if (std::strcmp(d.name, name) != 0) continue;
        if (st.given[d.index]) {
            opdent_log_message(st, ASCII_LOG_ORDER, nullptr, fmsg("dup_header_field", name));
            return false;
        }
        // The flag is set before the value is checked: it says that the field appeared, not that
        // it was good. opdent_read_header uses the same flags to see whether the order number was
        // given.
        st.given[d.index] = 1;
        if (!header_value(st, d.index, value)) {
            opdent_log_message(st, ASCII_LOG_ORDER, nullptr, fmsg("bad_header_value", name));
            return false;
        }
        return true;
    }
    opdent_log_message(st, ASCII_LOG_ORDER, nullptr, fmsg("bad_header_field", name));
    return false;
}

// Only the first byte of each text is cleared, which is enough because the fields are read as text
// up to the NUL. Any header field added to the state has to be cleared here too.
void clear_header_values(ascii_despatch_state& st) {
    st.order_number[0] = '\0';
    st.split_order = st.hold_order = st.hold_back_order = st.shipping_note_ind = ' ';
    st.date_despatched[0] = st.comment[0] = st.vehicle_reference[0] = '\0';
    for (auto& a : st.address) a[0] = '\0';
    st.delivery_method[0] = st.payer[0] = st.responsibility[0] = st.delivery_reason[0] = '\0';
    for (auto& c : st.shipper_code) c[0] = '\0';
    st.shipping_text[0] = st.appearance[0] = st.shipping_dept[0] = '\0';
    st.total_packages = 0;
    st.total_ship_weight = 0;
    // Without this the second order of a file would have its fields refused as duplicates of the
    // first order's.
    std::memset(st.given, 0, sizeof st.given);
    st.customer_name[0] = '\0';
}

// ---------------------------------------------------------------- detail

// The line of the detail being read, checked for despatch. The message
// key of the refusal, or null when the line may be despatched.
const char* check_line(ascii_despatch_state& st, const char (&line_no)[4]) {
    char key[32];
    // The key is the order number in ten characters followed by the line number in four. Order
    // "A100" and line "0010" give "A100", six blanks and "0010", so key + 10 is the line number
    // alone, the key of the details list.
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", st.order_number, std::string(line_no, 4).c_str());
    // The list is looked at before the file, so a repeated line number is refused before its order
    // line is read. opdent_read_details then drops the line number, which also removes the entry
    // accepted earlier: neither of the two records is despatched.
    if (ll_read(&st.details, 'D', 0, key + 10, nullptr) != 0) return "detail_duplicated";
    opdet_x x{};
    opdet_row row{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    FXMarkColumns(OPDET_FILE, -1);
    if (!FileReadx(OPDET_FILE, 1, -1, 'D', 1, k, 0, &row, &x, 0, sizeof row, sizeof x)) return "detail_missing";
    // The line is kept before its type and state are tested, so that the refusals below are logged
    // with its warehouse, product and description.
    st.line_ = row;
    st.line_known_ = 1;
    const char type = row.line_type[0];
    if (type == 'C') return "detail_comment";
    if (type == 'B' || type == 'b') return "detail_bundle_header";
    // A line in state D or P is refused, so running the same file again does not despatch such a
    // line twice.
    if (row.line_state[0] == 'D' || row.line_state[0] == 'P') return "detail_despatched";
    // The value is reset for the new line and stays 'N' unless a stock record says otherwise. With
    // 'N', opdent_read_details refuses BATCH records for the line.
    st.tracking_ = 'N';
    // Without stock control no stock record is read.
    if (type == 'P' && syskey_yes("ST_INSTAL", "") != 0) {
        char skey[STOCK_KEY_LENGTH + 1];
        stock_key(skey, field_text(row.warehouse), field_text(row.product));
        stock_row stock{};
        if (!FileRead(STOCK_FILE, 1, 'D', 1, skey, 0, &stock, 0)) return "stock_missing";
        // A traceability byte that was never filled counts as 'N', the same as no tracking.
        st.tracking_ = stock.traceability[0] == '\0' ? 'N' : stock.traceability[0];
    }
    return nullptr;
}

bool opdent_detail_field(ascii_despatch_state& st, ascii_detail_entry& e, const char* name, const char* value) {
    const std::string_view v(value);
    if (std::strcmp(name, "order_line_no") != 0 && !st.order_line_no_given) {
        log_line(st, fmsg("line_no_not_first", name));
        return false;
    }
    if (std::strcmp(name, "order_line_no") == 0) {
        if (st.order_line_no_given) {
            log_line(st, fmsg("dup_detail_field", name));
            return false;
        }
        // Set even when the line is refused below, because opdent_read_details drops a refused
        // line by its number only when this flag is on.
        st.order_line_no_given = 1;
        put_line_no(e.line_no, v);
        // This copy outlives the entry: the SERIAL, BATCH and COMPONENT records that follow take
        // their line number from it, since the file does not repeat it.
        std::memcpy(st.line_no_, e.line_no, 4);
        const char* refusal = check_line(st, e.line_no);
        if (refusal) {
            const std::string shown(rtrim(std::string_view(e.line_no, 4)));
            log_line(st, fmsg(refusal, trim(shown)));
            return false;
        }
        return true;
    }
    if (std::strcmp(name, "despatched_qty") == 0) {
        if (st.despatched_qty_given) {
            log_line(st, fmsg("dup_detail_field", name));
            return false;
        }
        st.despatched_qty_given = 1;
        // The quantity is kept as the text of the file; the block below turns it into a number
        // only for comparison.
        put_value(e.qty_text, 20, v);
        if (msg_application() == "op/op_pick_by_list") {
            double qty = 0;
            char key[32];
            // The first fourteen characters of the line key are the order number (10) and the line
            // number (4).
            std::snprintf(key, sizeof key, "%.14s", st.line_.line_key);
            // The order of the two tests matters: qty is only set once the text has passed as a
            // number with the line's decimals, and only then is it compared by op_qty_matches.
            if (!non_negative_number(rtrim(v), line_decimals(st.line_), &qty) || !op_qty_matches(key, qty)) {
                log_line(st, fmsg("pick_qty_invalid", trim(v)));
                return false;
            }
        }
        return true;
    }
    if (std::strcmp(name, "no_of_labels") == 0) {
        if (e.labels_given) {
            log_line(st, fmsg("dup_detail_field", name));
            return false;
        }
        e.labels_given = 1;
        put_value(e.labels, 5, v);
        // Labels are counted in whole numbers, hence no decimals. The value itself stays as text
        // in the entry.
        if (!non_negative_number(rtrim(v), 0)) {
            log_line(st, fmsg("bad_detail_value", name));
            return false;
        }
        return true;
    }
    if (std::strcmp(name, "packaging") == 0) {
        if (e.packaging_given) {
            log_line(st, fmsg("dup_detail_field", name));
            return false;
        }
        e.packaging_given = 1;
        put_value(e.packaging, 10, v);
        if (!narrative_ok("019", v)) {
            log_line(st, fmsg("bad_detail_value", name));
            return false;
        }
        return true;
    }
    log_line(st, fmsg("bad_detail_field", name));
    return false;
}

// ---------------------------------------------------------------- serial, batch, component

bool opdent_serial_field(ascii_despatch_state& st, ascii_serial_entry& e, const char* name, const char* value) {
    if (std::strcmp(name, "serial_number") != 0) {
        log_line(st, fmsg("bad_serial_field", name, rtrim(std::string_view(e.serial, 20))));
        return false;
    }
    if (st.serial_number_given) {
        log_line(st, fmsg("dup_serial_field", name));
        return false;
    }
    st.serial_number_given = 1;
    // The serial number takes the full width of its field, blank padded and without a NUL. Readers
    // must give the length, as the string_view calls here do.
    std::memset(e.serial, ' ', sizeof e.serial);
    std::memcpy(e.serial, value, std::min(sizeof e.serial, std::strlen(value)));
    if (blank(std::string_view(e.serial, 20))) {
        log_line(st, fmsg("serial_blank"));
        return false;
    }
    // The key repeats the first 24 bytes of a serial entry: line number (4), then serial number
    // (20). The same serial number under another line number is therefore not a duplicate.
    char key[25];
    std::memcpy(key, e.line_no, 4);
    std::memcpy(key + 4, e.serial, 20);
    key[24] = '\0';
    // A repeated serial number costs the whole line, not just this record: the false result leads
    // opdent_read_details to drop the line with all its entries.
    if (ll_read(&st.serials, 'D', 0, key, nullptr) != 0) {
        log_line(st, fmsg("serial_duplicated", rtrim(std::string_view(e.serial, 20))));
        return false;
    }
    return true;
}

bool opdent_batch_field(ascii_despatch_state& st, ascii_batch_entry& e, const char* name, const char* value) {
    const std::string_view v(value);
    // Pallet and lot numbers are known fields only where this project is in use. Elsewhere their
    // names are refused like any unknown field.
    const bool pallets = using_project("DA0627", 0) != 0;
    // The pointer does two jobs. It names the flag to test and set, and its address later tells
    // which field is being read, so the names are compared only once. Null means an unknown name.
    int* given = nullptr;
    if (std::strcmp(name, "batch_number") == 0) given = &st.batch_number_given;
    else if (std::strcmp(name, "despatched_qty") == 0) given = &st.despatched_qty_given;
    else if (pallets && std::strcmp(name, "pallet_number") == 0) given = &st.pallet_number_given;
    else if (pallets && std::strcmp(name, "lot_number") == 0) given = &st.lot_number_given;
    if (!given) {
        log_line(st, fmsg("bad_batch_field", name));
        return false;
    }
    if (*given) {
        log_line(st, fmsg("dup_batch_field", name));
        return false;
    }
    *given = 1;
    bool ok = true;
    if (given == &st.batch_number_given) {
        // Ten characters, blank padded, without a NUL. The padding matters because
        // opdent_read_batch compares the whole field as part of its key.
        std::memset(e.batch, ' ', sizeof e.batch);
        std::memcpy(e.batch, v.data(), std::min(sizeof e.batch, v.size()));
        ok = !blank(std::string_view(e.batch, 10));
    } else if (given == &st.despatched_qty_given) {
        // The quantity is held to the decimals of the order line read by the DETAIL record above,
        // so 1.5 fails on a line with no decimals.
        ok = non_negative_number(rtrim(v), line_decimals(st.line_), &e.qty);
    } else if (given == &st.pallet_number_given) {
        put_value(e.pallet, 20, v);
        ok = !blank(v);
    } else {
        put_value(e.lot, 10, v);
        ok = !blank(v);
    }
    if (!ok) log_line(st, fmsg("bad_batch_value", name));
    return ok;
}

bool opdent_component_field(ascii_despatch_state& st, ascii_component_entry& e, const char* name,
                            const char* value) {
    if (std::strcmp(name, "component_number") != 0) {
        log_line(st, fmsg("bad_component_field", name));
        return false;
    }
    if (st.component_number_given) {
        log_line(st, fmsg("dup_component_field", name));
        return false;
    }
    st.component_number_given = 1;
    // The entry is cut to ten characters before the blank test, so a value with text only beyond
    // the tenth column counts as blank.
    put_value(e.component, 10, value);
    if (blank(field_text(e.component))) {
        log_line(st, fmsg("blank_component_numb"));
        return false;
    }
    return true;
}

// Reads the field lines of the current record with handle(name, value)
// while no field has failed; the remaining lines are read but not
// handled. True when no field failed.
template <class F>
bool read_fields(ascii_despatch_state& st, F handle) {
    char line[ASCII_LINE_MAX + 1];
    bool failed = false;
    while (next_field_line(st, line)) {
        // Reading on after a failure brings st.record_type to the next record, so the caller finds
        // the file in the same position whether the fields were good or not. Only the first bad
        // field of a record is logged.
        if (failed) continue;
        char name[ASCII_NAME_WIDTH + 1];
        char value[ASCII_VALUE_WIDTH + 1];
        opdent_split_field_line(line, name, value);
        if (!handle(name, value)) failed = true;
    }
    return !failed;
}

bool is_type(const ascii_despatch_state& st, const char* word) { return std::strcmp(st.record_type, word) == 0; }

}  // namespace

// Sets the hook that equipment_kind asks. A null function takes it away again, after which lines
// count as ordinary ones.
void ascii_set_equipment_kind(ascii_equipment_kind_fn fn) {
    hook_note("ascii_set_equipment_kind", fn != nullptr);
    equipment_kind_hook = fn;
}

// ---------------------------------------------------------------- state and lists

void ascii_state_clear(ascii_despatch_state& st, const char* path) {
    std::FILE* keep_closed = nullptr;
    st.file_name = path ? path : "";
    // Nothing is opened or closed here. Until the caller sets st.file, opdent_read_line answers as
    // at the end of the file.
    st.file = keep_closed;
    st.record_type[0] = '\0';
    st.order_error = 0;
    st.result = 0;
    st.counters = ascii_counters{};
    clear_header_values(st);
    auto define = [](ll_list& l, int size, char dup, int key_len) {
        // The list is overwritten, not released, so this belongs before ascii_lists_create or
        // after ascii_lists_destroy.
        l = ll_list{};
        l.data_size = size;
        l.dup_mode = dup;
        l.key_count = 1;
        // The key starts at the first byte, so the line number must stay the first member of all
        // four entry types. opdent_drop_line relies on the same layout.
        l.key_offset[0] = 0;
        l.key_length[0] = key_len;
    };
    define(st.details, sizeof(ascii_detail_entry), 'U', 4);
    // The key lengths follow the entries: 4 for the line number, here 4 + 20 with the serial
    // number, and 4 + 10 with the batch number below.
    define(st.serials, sizeof(ascii_serial_entry), 'U', 24);
    define(st.batches, sizeof(ascii_batch_entry), 'U', 14);
    // The key is the line number alone, and a line may have several components, so this list has
    // another duplicate mode than the three above.
    define(st.components, sizeof(ascii_component_entry), 'D', 4);
    st.order_line_no_given = st.despatched_qty_given = st.serial_number_given = 0;
    st.batch_number_given = st.pallet_number_given = st.lot_number_given = st.component_number_given = 0;
    st.line_known_ = 0;
    st.line_ = opdet_row{};
    st.tracking_ = 'N';
}

// Answers -1 when all four lists stand and 0 when one could not be created. Lists created before
// the failure are left for ascii_lists_destroy. A list that exists already is kept with its
// entries.
int ascii_lists_create(ascii_despatch_state& st) {
    for (ll_list* l : {&st.details, &st.serials, &st.batches, &st.components})
        if (l->state != LL_CREATED && ll_create(l) == 0) return 0;
    return -1;
}

void ascii_lists_clear(ascii_despatch_state& st) {
    for (ll_list* l : {&st.details, &st.serials, &st.batches, &st.components})
        if (l->state == LL_CREATED) ll_clear(l);
}

void ascii_lists_destroy(ascii_despatch_state& st) {
    for (ll_list* l : {&st.details, &st.serials, &st.batches, &st.components}) ll_destroy(l);
}

// ---------------------------------------------------------------- lines

int opdent_read_line(ascii_despatch_state& st, char* line) {
    // A state without a file gives the same answer as the end of a file, so callers need no test
    // of their own.
    if (!st.file) {
        errcode = -1;
        return -1;
    }
    for (;;) {
        if (!std::fgets(line, ASCII_LINE_MAX + 1, st.file)) {
            line[0] = '\0';
            errcode = -1;
            return -1;
        }
        size_t n = std::strlen(line);
        // The last line of a file may have no line end, so the character is tested before it is
        // cut.
        if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
        // A file written with CR LF line ends reads as the same lines.
        if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
        // The length is that of the line after its line end was cut. A # marks a comment only in
        // the first column; further in, it is part of the data.
        if (blank(std::string_view(line, n)) || line[0] == '#') continue;
        return 0;
    }
}

void opdent_split_field_line(const char* line, char* name, char* value) {
    const std::string_view l(line);
    put_value(name, ASCII_NAME_WIDTH, l.substr(0, std::min<size_t>(l.size(), ASCII_NAME_WIDTH)));
    // put_value has padded the name to its full width; the blanks are cut again so that the
    // handlers can compare it with strcmp.
    const std::string n(rtrim(field_text(name, ASCII_NAME_WIDTH + 1)));
    std::strcpy(name, n.c_str());
    value[0] = '\0';
    // A line that ends before the value column gives an empty value. The test also keeps substr
    // within the line, since a start beyond its end would throw.
    if (l.size() >= ASCII_VALUE_COLUMN) {
        // ASCII_VALUE_COLUMN counts from 1, hence the minus one. Trailing blanks of the value are
        // kept; the handlers cut them where they matter.
        const std::string_view v = l.substr(ASCII_VALUE_COLUMN - 1, ASCII_VALUE_WIDTH);
        std::memcpy(value, v.data(), v.size());
        value[v.size()] = '\0';
    }
}

// The whole line must equal the word. "HEADER" followed by a blank, or in lower case, is taken as
// a field line.
bool opdent_is_record_type(const char* line) {
    for (const char* w : {"HEADER", "DETAIL", "SERIAL", "BATCH", "COMPONENT"})
        if (std::strcmp(line, w) == 0) return true;
    return false;
}

// Reads on to the next line that is word or other and makes it the current record. The search
// starts with the line after the present one, so a caller already standing on a wanted record must
// not call it, or that record is lost.
void opdent_skip_to_record(ascii_despatch_state& st, const char* word, const char* other) {
    char line[ASCII_LINE_MAX + 1];
    while (opdent_read_line(st, line) == 0) {
        if (std::strcmp(line, word) == 0 || (other && std::strcmp(line, other) == 0)) {
            field_set(st.record_type, line);
            return;
        }
    }
    st.record_type[0] = '\0';
}

// Passes over the rest of the current record and over further records of the same type, and stops
// at the first record of another type or at the end of the file.
void opdent_skip_record_type(ascii_despatch_state& st, const char* word) {
    char line[ASCII_LINE_MAX + 1];
    while (opdent_read_line(st, line) == 0) {
        if (opdent_is_record_type(line) && std::strcmp(line, word) != 0) {
            field_set(st.record_type, line);
            return;
        }
    }
    st.record_type[0] = '\0';
}

// ---------------------------------------------------------------- records

bool opdent_read_header(ascii_despatch_state& st) {
    // The values of the order before are cleared with their flags, so that
    // a field this header leaves out never steers this order with what the
    // order before gave.
    clear_header_values(st);
    st.order_error = 0;
    const bool fields_ok = read_fields(st, [&](const char* name, const char* value) {
        st.order_error = 0;
        return opdent_header_field(st, name, value);
    });
    // read_fields stopped on a record-type line or at the end of the file. An order without a
    // DETAIL record straight after its header has nothing to despatch.
    if (!is_type(st, "DETAIL")) {
        opdent_log_message(st, ASCII_LOG_ORDER, nullptr, fmsg("no_detail"));
        return false;
    }
    if (!fields_ok) return false;
    // The order number is the one field a header must give, because the key of each order line is
    // built from it.
    if (!st.given[AH_ORDER_NUMBER]) {
        opdent_log_message(st, ASCII_LOG_ORDER, nullptr, fmsg("miss_header_field", "order_no"));
        return false;
    }
    return true;
}

bool opdent_read_detail(ascii_despatch_state& st) {
    // These resets must come before the first field is read. They let order_line_no be accepted
    // once more, and they keep messages from showing the previous line until check_line has read
    // the new one.
    st.order_line_no_given = 0;
    st.despatched_qty_given = 0;
    st.line_known_ = 0;
    std::memset(st.line_no_, ' ', sizeof st.line_no_);
    ascii_detail_entry e{};
    std::memset(e.line_no, ' ', sizeof e.line_no);
    if (!read_fields(st, [&](const char* n, const char* v) { return opdent_detail_field(st, e, n, v); }))
        return false;
    if (!st.order_line_no_given) {
        log_line(st, fmsg("miss_detail_field", "order_line_no"));
        return false;
    }
    if (!st.despatched_qty_given) {
        log_line(st, fmsg("miss_detail_field", "despatched_qty"));
        return false;
    }
    // The entry is written only when the record is complete. Its line number cannot be in the list
    // yet, because check_line refused it otherwise.
    ll_write(&st.details, &e);
    return true;
}

bool opdent_read_serial(ascii_despatch_state& st) {
    st.serial_number_given = 0;
    ascii_serial_entry e{};
    // The serial number belongs to the last DETAIL record read, whose line number is still in the
    // state.
    std::memcpy(e.line_no, st.line_no_, 4);
    std::memset(e.serial, ' ', sizeof e.serial);
    if (!read_fields(st, [&](const char* n, const char* v) { return opdent_serial_field(st, e, n, v); }))
        return false;
    if (!st.serial_number_given) {
        log_line(st, fmsg("miss_serial_field", "serial_number"));
        return false;
    }
    ll_write(&st.serials, &e);
    return true;
}

bool opdent_read_batch(ascii_despatch_state& st) {
    // The quantity flag is the one the DETAIL record used. It can be reused because that record
    // has been completed by the time a BATCH record is read.
    st.batch_number_given = st.despatched_qty_given = st.pallet_number_given = st.lot_number_given = 0;
    ascii_batch_entry e{};
    std::memcpy(e.line_no, st.line_no_, 4);
    std::memset(e.batch, ' ', sizeof e.batch);
    if (!read_fields(st, [&](const char* n, const char* v) { return opdent_batch_field(st, e, n, v); }))
        return false;
    if (!st.batch_number_given) {
        log_line(st, fmsg("miss_batch_field", "batch_number"));
        return false;
    }
    if (!st.despatched_qty_given) {
        log_line(st, fmsg("miss_batch_field", "despatched_qty"));
        return false;
    }
    // The key is the line number (4) and the batch number (10), the first 14 bytes of a batch
    // entry.
    char key[15];
    std::memcpy(key, e.line_no, 4);
    std::memcpy(key + 4, e.batch, 10);
    key[14] = '\0';
    ascii_batch_entry held{};
    if (ll_read(&st.batches, 'D', 0, key, &held) != 0) {
        // A second record of the same batch adds its quantity; the pallet
        // and lot numbers of the first stay.
        held.qty += e.qty;
        ll_rewrite(&st.batches, &held);
    } else {
        ll_write(&st.batches, &e);
    }
    return true;
}

bool opdent_read_component(ascii_despatch_state& st) {
    // Only one component_number is taken per record, so a line with three components needs three
    // COMPONENT records.
    st.component_number_given = 0;
    ascii_component_entry e{};
    std::memcpy(e.line_no, st.line_no_, 4);
    if (!read_fields(st, [&](const char* n, const char* v) { return opdent_component_field(st, e, n, v); }))
        return false;
    if (!st.component_number_given) {
        log_line(st, fmsg("miss_component_field", "component_number"));
        return false;
    }
    ll_write(&st.components, &e);
    return true;
}

bool opdent_read_details(ascii_despatch_state& st) {
    bool line_ok = false;  // the current line so far
    // The loop ends on the next HEADER without reading its fields, so that opdent_read_header can
    // take them for the following order. Each pass moves the file to another record, which is what
    // brings the loop to an end.
    while (!is_type(st, "HEADER") && !is_type(st, "")) {
        bool rejected = false;
        if (is_type(st, "DETAIL")) {
            // Counts each DETAIL record read, including those that are refused.
            ++st.counters.details_processed;
            line_ok = opdent_read_detail(st);
            rejected = !line_ok;
        } else if (is_type(st, "SERIAL")) {
            if (st.line_.serial_indicator[0] == 'S') {
                rejected = !opdent_read_serial(st);
            } else {
                log_line(st, fmsg("detail_not_serial"));
                rejected = true;
            }
        } else if (is_type(st, "BATCH")) {
            // Batches are taken only for product lines that are not serial numbered and whose
            // stock record has tracking. A line refused here is dropped like one with a bad field.
            if (st.line_.serial_indicator[0] != 'S' && st.line_.line_type[0] == 'P' && st.tracking_ != 'N' &&
                st.tracking_ != ' ') {
                rejected = !opdent_read_batch(st);
            } else {
                log_line(st, fmsg("detail_not_batch"));
                rejected = true;
            }
        } else {  // COMPONENT
            // Once the order is in error its components no longer matter, so they are passed over
            // without further messages.
            if (st.order_error) {
                opdent_skip_record_type(st, "COMPONENT");
            } else if (equipment_line(st.line_)) {
                if (!opdent_read_component(st)) st.order_error = 1;
            } else {
                log_line(st, fmsg("detail_not_component"));
                st.order_error = 1;
                opdent_skip_record_type(st, "COMPONENT");
            }
            // A bad component marks the whole order and leaves the line in the list, so the code
            // below, which drops a single line, is not for it.
            continue;
        }
        if (!rejected) continue;
        line_ok = false;
        // The SERIAL, BATCH and COMPONENT records that follow belong to the refused line and are
        // passed over. If the reader already stands on DETAIL or HEADER, skipping would lose that
        // record.
        if (!is_type(st, "DETAIL") && !is_type(st, "HEADER") && !is_type(st, "")) {
            opdent_skip_to_record(st, "DETAIL", "HEADER");
        }
        // Removes what was gathered for the line so far. If its third serial number is bad, the
        // detail entry and the first two serial numbers go as well.
        if (st.order_line_no_given) opdent_drop_line(st, st.line_no_);
        // Equipment is not despatched with a line missing: one refused equipment line puts the
        // whole order in error.
        if (st.line_known_ && equipment_line(st.line_)) st.order_error = 1;
    }
    // A line accepted before may have been dropped since by a later record
    // of the same line number: what counts is a line still in the list.
    return st.details.count > 0;
}

void opdent_drop_line(ascii_despatch_state& st, const char* line_no) {
    for (ll_list* l : {&st.details, &st.serials, &st.batches, &st.components}) {
        if (l->state != LL_CREATED) continue;
        char* rec = nullptr;
        // The walk covers the whole list, since serial numbers, batches and components may hold
        // several entries for one line.
        for (int found = ll_read0(l, 'F', nullptr); found; found = ll_read0(l, 'N', nullptr)) {
            rec = ll_current_data(l);
            // The line number has no NUL, so four bytes are compared. They are the first member of
            // each entry type.
            if (rec && std::memcmp(rec, line_no, 4) == 0) ll_erase(l);
        }
    }
}
