/*
 * Reads and writes order rows by byte offset for the order screens, and numbers, counts and splits
 * orders on top of that. The longest path creates a back order: it picks a number, then in one
 * transaction writes the source header, inserts the new header, moves lines, adds a closing
 * comment line and shares the discount. Series numbers are taken in their own discrete
 * transaction. Database handles have a current row that later steps rely on, and errcode carries
 * the last status to the caller, so the order of calls matters and much of the screen work runs
 * under errcode_kept.
 */
#include "common/orders/order_extras/order_extras.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/document_numbers/document_series.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"
#include "tables/system.h"

namespace {

constexpr int FILE_OPDET = 45;
constexpr char AUDIT_OPHEAD = ',';  // ophead.m, file 44
constexpr int BACK_ORDER_ATTEMPTS = 100;
constexpr int COMMENT_ROW = 292;
// The texts begin at 40 and lie 42 apart, so six of them end at 40 + 6 * 42 = 292, exactly
// COMMENT_ROW. These values have to change together.
constexpr int COMMENT_LINES = 6;
constexpr int COMMENT_LINE_AT = 40;
constexpr int COMMENT_LINE_WIDTH = 42;

// Header offsets.
constexpr int H_STATUS = 338;
constexpr int H_HOLD = 340;
constexpr int H_ACK = 342;
constexpr int H_DISCOUNT = 374;
constexpr int H_LABELS = 426;
// Line offsets.
constexpr int L_TYPE = 16;
constexpr int L_WAREHOUSE = 18;
constexpr int L_PRODUCT = 22;
constexpr int L_STATE = 78;
constexpr int L_COMMENT = 92;
constexpr int L_ORDERED = 202;
constexpr int L_ALLOCATED = 210;
constexpr int L_PRICE = 234;
constexpr int L_VALUE = 250;
// This offset and the next are odd, so the doubles there are unaligned and must go through
// get_double and put_double, not through a cast pointer.
constexpr int L_SELL_ORDERED = 507;
constexpr int L_SELL_ALLOCATED = 515;

// The most candidates one series search tries. It is process-wide: a value set through
// opplus_series_cycle_set stays in force for later searches until it is set again.
int extras_cycle = SERIES_LAST;

double get_double(const char* row, int offset) { return field_double(row + offset); }
void put_double(char* row, int offset, double d) { field_put_double(row + offset, d); }

// The trimmed text of a field of width characters.
std::string text_at(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}

// The order number of a line key (its first 10 characters), trailing
// blanks kept.
bool same_order(const char* key, const char* order10) { return std::memcmp(key, order10, 10) == 0; }

// The line number of a line key ("%4d" after the order number).
int line_number_of(const char* line) { return std::atoi(std::string(field_text(line + 10, 4)).c_str()); }

// The series key and pop-ups of a kind of number.
struct series_names {
    const char* key;
    const char* locked;
    const char* missing;
};
series_names series_of(const char* kind) {
    // Only the first character decides, and a null kind falls through to the OPLASTORD series.
    const char k = kind ? kind[0] : ' ';
    if (k == 'Q') return {"OPLASTQUOT", "lastquot_locked", "lastquot_not_found"};
    if (k == 'S') return {"OPLASTSORD", "lastsord_locked", "lastsord_not_found"};
    return {"OPLASTORD", "lastord_locked", "lastord_not_found"};
}

// True when the header table holds an order with that key.
bool order_exists(int header_handle, const char* number) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number);
    const errcode_kept kept;
    // No buffer and no lock are asked for, because only the status counts. The guard above keeps
    // this probe from replacing the errcode of the operation it serves.
    return ARead(header_handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// The candidate after number in the suffix scheme: the suffix raised
// while it is below limit; "" when the series is to be used instead.
std::string raised_suffix(const std::string& number, int limit) {
    const int len = order_suffix_len(number.c_str());
    // An empty result is the signal to go on with the series. It also comes back for a limit of 0
    // or less and for a suffix that is not all digits.
    if (limit <= 0 || number.size() <= 2 || len == 0) return "";
    const std::string digits = number.substr(number.size() - static_cast<size_t>(len));
    for (const char c : digits)
        if (c < '0' || c > '9') return "";
    const int suffix = std::atoi(digits.c_str());
    if (suffix >= limit) return "";
    // With limit 9, "001234/1" gives "001234/2", while "001234/9" has reached the limit and gives
    // "". The text before the suffix, slash included, is kept as it is.
    return number.substr(0, number.size() - static_cast<size_t>(len)) + std::to_string(suffix + 1);
}

// The next number of the OPLASTORD series, trimmed; "" when none.
std::string series_number(int header_handle) {
    char number[16] = {};
    if (opplus_next_order_number(header_handle, "O", number) != 0) return "";
    // The blanks that pad the number are cut, so that callers testing size() count only the number
    // itself: "001235    " becomes "001235", six characters.
    return std::string(rtrim(number));
}

// Writes a line row; false (errcode kept) when the write failed.
bool write_line(int line_handle, const char* line) {
    return AWrite(line_handle, line, OPPLUS_LINE_ROW, 0) >= 0;
}

// Positions the line handle on the first line after key.
void position_after(int line_handle, const char* key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key, 14);
    const errcode_kept kept;
    // The row itself is not wanted, only the place from which the next DBI_NEXT continues. The
    // status is ignored because the line may just have been erased, and the callers count on the
    // place being set in that case too.
    ARead(line_handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
}

// The message shown when the back order cannot go on, with failure set:
// once the back order's transaction has gone back, when one is open.
void back_order_refused(opplus_back_order_result& result, const char* message, const std::string& arg = "",
                        const std::string& arg2 = "") {
    // The popup may run database and screen calls, so the status that caused the refusal is kept
    // for the caller.
    const errcode_kept kept;
    if (arg2.empty()) fpopmsg_after_end(message, {arg});
    else fpopmsg_after_end(message, {arg, arg2});
    result.failure = -1;
}

}  // namespace

void opplus_series_cycle_set(int numbers) {
    // Values of SERIES_LAST or more also give the whole range, so the search never tries more
    // candidates than there are numbers.
    extras_cycle = numbers > 0 && numbers < SERIES_LAST ? numbers : SERIES_LAST;
}

int opplus_label_qty(int mode, int header_handle, char* header_row) {
    const app_context_scope app("op", "order_extras", 0);
    openform("label_form");
    char quantity[8] = {};
    if (mode == -1) std::snprintf(quantity, sizeof quantity, "%s", text_at(header_row, H_LABELS, 3).c_str());
    // Every key ends the read, so that any but F9 is answered here.
    allowkey({0});
    fkeys(fmsg("f9_accept"));
    putfield("label_form", "label_prompt", fmsg("label_quantity"));
    // The first pass differs by mode. After a refused entry the field is read with mode 0 as well,
    // the one used when it starts from the header's quantity.
    int field_mode = mode == -1 ? 0 : 1;
    for (;;) {
        const int key = getfield("label_form", field_mode, {{"label_no", "", field_ref(quantity)}});
        field_mode = 0;
        if (key != 9) {
            bell();
            fpopmsg("invalid_fkey");
            continue;
        }
        const double value = numval(quantity);
        // Zero is accepted; only a negative value sends the user back to the field.
        if (value < 0) {
            fpopmsg("invalid_label_qty", std::string(trim(quantity)));
            continue;
        }
        break;
    }
    fkeys("");
    char stored[4] = {};
    // The quantity is right-aligned in three characters, so "7" is stored as "  7". Just those
    // three bytes are copied into the row, without the terminator, which would overwrite the byte
    // after the field.
    std::snprintf(stored, sizeof stored, "%3.3s", std::string(trim(quantity)).c_str());
    std::memcpy(header_row + H_LABELS, stored, 3);
    const int written = ARewrite(header_handle, header_row, OPPLUS_HEADER_ROW, 0);
    if (written < 0) {
        fpopmsg("label_write_failed", text_at(header_row, 0, 10), written);
    } else {
        audit_sop_amend(0, AUDIT_OPHEAD, header_row);
    }
    {
        const errcode_kept kept;
        closform("label_form");
    }
    // Set last, because the popup, the audit and the form calls above may have changed errcode
    // since the rewrite.
    errcode = written;
    return written < 0 ? -1 : 0;
}

int order_suffix_len(const char* order_number) {
    if (!order_number) return 0;
    const std::string text(rtrim(order_number));
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) return 0;
    const size_t len = text.size() - slash - 1;
    // "001234/12" gives 2, while "001234/123" gives 0 and so counts as having no suffix. A number
    // ending in the slash also gives 0.
    return len > 2 ? 0 : static_cast<int>(len);
}

int opplus_next_order_number(int header_handle, const char* kind, char* number_out) {
    const series_names names = series_of(kind);
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    if (!sysdir.ok()) {
        fpopmsg(names.missing);
        return -1;
    }
    // The number is committed as soon as it is taken, whatever becomes of
    // the caller's transaction: no other user may be given it again. A
    // store answered LOCKED gives the row way to the writer that waits for
    // it, and the series is read again after that writer.
    char candidate[16] = {};
    const auto take = [&]() -> int {
        // Each way out of this lambda ends the discrete transaction before it returns. An added
        // early return must do the same, or the series row stays held.
        dbi_discrete_beginx();
        sysdir_row row{};
        char key[sizeof row.key_name + 1] = {};
        row_lock_policy policy;
        policy.popup = names.locked;
        policy.give_up = [&names] { runlog_write(fmsg(names.locked)); };
        const int status = wait_for_row_lock(
            [&] {
                std::snprintf(key, sizeof key, "%s", names.key);
                return ARead(sysdir.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row);
            },
            policy);
        if (status < 0) {
            // LOCKED has its own popup and log text in the policy, so the "not found" message is
            // left for the other statuses.
            if (status != LOCKED) fpopmsg(names.missing);
            dbi_discrete_commitx();
            errcode = status;
            return -1;
        }
        int counter = std::atoi(std::string(trim(field_text(row.key_value))).c_str());
        bool found = false;
        for (int tries = 0; tries < extras_cycle && !found; ++tries) {
            // The stored value is the last number given out, so the search starts one above it:
            // 999 leads to "001000", and 999999 or a negative value starts again at 1. Numbers
            // already used by a header are passed over, up to extras_cycle tries.
            counter = counter >= SERIES_LAST || counter < 0 ? 1 : counter + 1;
            std::snprintf(candidate, sizeof candidate, "%6.6d    ", counter);
            found = !order_exists(header_handle, candidate);
        }
        if (!found) {
            // The row is released and the transaction ended before the popup, so that other users
            // do not wait for the series while the message stands on the screen.
            dbi_unlock(sysdir.get(), 0);
            dbi_discrete_commitx();
            fpopmsg("numbers_exhausted", names.key);
            errcode = DBI_ERROR;
            return -1;
        }
        // The candidate is written back while the row is still locked from the read above. That
        // lock is what keeps two users from getting the same number.
        field_set(row.key_value, candidate);
        const int written = give_way_when_locked(sysdir.get(), ARewrite(sysdir.get(), &row, sizeof row, 0));
        dbi_discrete_commitx();
        // This is no failure: series_take_giving_way runs the lambda again, and the counter and
        // candidate are worked out afresh from the row as it then stands.
        if (written == SERIES_GIVEN_WAY) return SERIES_GIVEN_WAY;
        if (written < 0) {
            fpopmsg("system_key_not_written", names.key, std::to_string(written));
            errcode = written;
            return -1;
        }
        return 0;
    };
    if (series_take_giving_way(names.key, take) < 0) return -1;
    // The candidate is the one from the last run, the run that stored it. number_out needs room
    // for 11 bytes and is not touched on failure.
    std::snprintf(number_out, 11, "%s", candidate);
    return 0;
}

int opplus_qty_key_legend(char line_type, int switch1, int switch2, int switch3, int switch4, int fifth) {
    const bool product = line_type == 'P';
    const char* first = "qty_uconv_3";
    const char* second = "qty_keys_c";
    // The case with all three switches must be tested first, since the two narrower tests would
    // match it as well. A product line with switches 1 and 3 but not 2 gets "qty_uconv_4" or
    // "qty_keys_d"; the first name of a pair is used only when both switch4 and fifth are set.
    if (product && switch1 && switch2 && switch3) {
        first = "qty_uconv_1";
        second = "qty_keys";
    } else if (product && switch1 && switch3) {
        first = "qty_uconv_4";
        second = "qty_keys_d";
    } else if (product && switch1 && switch2) {
        first = "qty_uconv_2";
        second = "qty_keys_b";
    }
    fkeys(fmsg(switch4 && fifth ? first : second));
    return 0;
}

int opplus_page_count(int line_handle, const char* order_key) {
    char order10[11] = {};
    // Padded to ten characters because same_order compares all ten. The blanks are what separate
    // order "001234" from its back order "001234/1".
    std::snprintf(order10, sizeof order10, "%-10.10s", order_key ? order_key : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, order10, 10);
    int count = 0;
    char line[OPPLUS_LINE_ROW];
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(line_handle, DBI_NEXT, key, 1, 0, line, sizeof line) >= 0 && same_order(line, order10)) ++count;
    // 8 lines give 7 / 8 + 1 = 1 page and 9 lines give 8 / 8 + 1 = 2. With no lines, -1 / 8 is cut
    // to 0 in C++, which leaves 1 page.
    const int pages = (count - 1) / OPPLUS_PAGE_LINES + 1;
    {
        const errcode_kept kept;
        putfield("main", "page_count", fmsg("pages", 1, pages));
    }
    return pages;
}

void opplus_insert_std_comment(char* line_row, char* comment_row, const char* order_number,
                               opplus_key_slots& key_slots, int line_handle, int comment_handle, int* current_row,
                               int last_row, int first_row, int* page_changed, int* page, int* pages, int* quiet,
                               int amend, int* last_line_number) {
    char code[RECORD_KEY_MAX + 1] = {};
    std::snprintf(code, sizeof code, "%-6s", text_at(line_row, L_PRODUCT, 20).c_str());
    if (ARead(comment_handle, DBI_EQUAL, code, 1, 0, comment_row, COMMENT_ROW) < 0) {
        fpopmsg("no_such_comment", std::string(rtrim(code)));
        *page_changed = -2;
        return;
    }
    char order10[11] = {};
    std::snprintf(order10, sizeof order10, "%-10.10s", order_number ? order_number : "");
    char warehouse[3] = {};
    // Saved before the loop, because when amending, line_row is overwritten by each stored line
    // that is read. The third byte stays zero and ends the field when it is copied back.
    std::memcpy(warehouse, line_row + L_WAREHOUSE, 2);
    // The product field held the code of the standard comment. It is cleared so that the new
    // comment lines do not carry that code as a product.
    std::memset(line_row + L_PRODUCT, 0, 21);
    bool amending = amend == -1;
    int written = 0;
    for (int n = 0; n < COMMENT_LINES; ++n) {
        const std::string text = text_at(comment_row, COMMENT_LINE_AT + n * COMMENT_LINE_WIDTH, COMMENT_LINE_WIDTH);
        // A blank text takes neither a screen row nor a line number, so the lines written follow
        // each other without gaps.
        if (text.empty()) continue;
        // The row moves on only before the second and later lines. The first line uses the row the
        // caller stands on, and at the end *current_row is the last row written.
        if (written > 0) {
            ++*current_row;
            // From row 7 of a screen with rows 1 to 8, three texts go to rows 7 and 8 and then to
            // row 1 of the next page. *page is raised, and *pages follows when the new page lies
            // beyond the known last one.
            if (*current_row > last_row) {
                *current_row = first_row;
                *page_changed = 0;
                ++*page;
                if (*page > *pages) *pages = *page;
                // A set quiet flag suppresses the clearing of the screen for one page turn only;
                // it is reset below, so the next turn clears the rows again.
                if (!*quiet) {
                    const errcode_kept kept;
                    putfield("main", "page_count", fmsg("pages", *page, *pages));
                    for (int r = first_row; r <= last_row; ++r)
                        for (const char* f : {"warehouse", "product", "quantity", "description", "description2",
                                              "value", "margin", "serial_ind", "back_ind"})
                            putarray("line_details", f, r, "");
                }
                *quiet = 0;
            }
        }
        // Screen rows count from 1 and key slots from 0. An empty slot means the row shows no
        // stored line, so there is nothing to rewrite.
        const int slot = *current_row - 1;
        bool read_ok = false;
        if (amending && slot >= 0 && slot < OPPLUS_PAGE_LINES && key_slots[slot][0] != '\0') {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", key_slots[slot]);
            read_ok = ARead(line_handle, DBI_EQUAL, key, 1, 1, line_row, OPPLUS_LINE_ROW) >= 0;
        }
        // The first row that is not a stored line of this order ends amending for good, and the
        // remaining texts are added as new lines. The order is compared after the read, because
        // the slot alone does not prove where the line belongs.
        if (!amending || !read_ok || !same_order(line_row, order10)) {
            amending = false;
            std::memcpy(line_row + L_WAREHOUSE, warehouse, 3);
            field_set(line_row + L_COMMENT, 41, text);
            ++*last_line_number;
            char key[32];
            std::snprintf(key, sizeof key, "%-10s%4d", order10, *last_line_number);
            std::memcpy(line_row, key, 15);
            line_row[L_TYPE] = 'C';
            line_row[L_TYPE + 1] = '\0';
            if (!write_line(line_handle, line_row)) {
                fpopmsg("opplus_write_failed", std::string(key), std::to_string(errcode));
                return;
            }
        } else {
            // A line of another type on this row is left unchanged and ends the whole insertion.
            // Comment lines handled before it stay as written.
            if (line_row[L_TYPE] != 'C') return;
            *last_line_number = line_number_of(line_row);
            std::memcpy(line_row + L_WAREHOUSE, warehouse, 3);
            field_set(line_row + L_COMMENT, 41, text);
            if (ARewrite(line_handle, line_row, OPPLUS_LINE_ROW, 0) < 0) {
                fpopmsg("opplus_write_failed", text_at(line_row, 0, 14), std::to_string(errcode));
                return;
            }
        }
        ++written;
        const errcode_kept kept;
        putarray("line_details", "warehouse", *current_row, text_at(line_row, L_WAREHOUSE, 3));
        putarray("line_details", "product", *current_row, "");
        putarray("line_details", "description2", *current_row, text);
    }
}

void opplus_status_display(const char* header_row, const char* status_texts, int* status_number) {
    const char status = header_row[H_STATUS];
    int n = status >= '0' && status <= '9' ? status - '0' : 0;
    // 'S' and 'Q' take the entries after the nine digits. '0' and unknown characters stay at 0,
    // which shows an empty status text.
    if (n == 0 && status == 'S') n = 10;
    if (n == 0 && status == 'Q') n = 11;
    *status_number = n;
    const errcode_kept kept;
    putfield("main", "hold_message", header_row[H_HOLD] == 'H' ? fmsg("order_held").substr(0, 29) : "");
    std::string text;
    // Entry n starts at (n - 1) * 80, so status '3' is read at 160 and 'S' at 720. status_texts
    // must therefore hold eleven entries if 'Q' can occur; a null pointer gives an empty text.
    if (status_texts && n >= 1) text = text_at(status_texts, (n - 1) * OPPLUS_STATUS_TEXT, OPPLUS_STATUS_TEXT);
    putfield("main", "status_message", text);
}

namespace {

// The first number to try for the back order of number (trimmed); ""
// after the refusal shown.
std::string first_back_order_number(const std::string& number, int header_handle, int long_numbers, int limit,
                                    opplus_back_order_result& result) {
    if (limit > 0) {
        // A number that already has a suffix gets the next one; when that is refused by
        // raised_suffix, control falls out of this block to the series below.
        if (number.size() > 2 && order_suffix_len(number.c_str()) > 0) {
            const std::string raised = raised_suffix(number, limit);
            if (!raised.empty()) return raised;
        } else {
            if (number.size() > 8 && !long_numbers) {
                back_order_refused(result, "ord_no_too_big", number);
                return "";
            }
            // The base is held to eight characters so that "/1" still fits the ten of the key:
            // "00123456" gives "00123456/1".
            return number.substr(0, 8) + "/1";
        }
    }
    const std::string next = series_number(header_handle);
    // The reason for the failed search has been shown by opplus_next_order_number; this message
    // tells that the back order itself ends, and sets failure.
    if (next.empty()) back_order_refused(result, "no_more_numbers");
    return next;
}

// Reads the line of key (14 characters) locked into row, waiting while
// another user holds it; false when it cannot be had (errcode: the status).
bool line_locked(int line_handle, const char* key14, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, key14, 14);
    // Taken from the first 14 characters before the wait begins. policy.popup_text points into it,
    // so it has to live as long as the wait.
    const std::string shown(key, 14);
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = shown.c_str();
    policy.give_up = [shown] { runlog_write(fmsg("order_locked", shown)); };
    return wait_for_row_lock([&] { return ARead(line_handle, DBI_EQUAL, key, 1, 1, row, OPPLUS_LINE_ROW); },
                             policy) >= 0;
}

// Moves the back-ordered lines of the source order (order10) to the back
// order (back10). False when a write failed (errcode: its status).
bool move_lines(const char* order10, const char* back10, char* line_row, int line_handle, int with_comments,
                int value_decimals, opplus_back_order_result& result) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, order10, 10);
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        // The next row is looked at without lock: a row of another order
        // is not ours to hold, and another user may be moving it.
        if (ARead(line_handle, DBI_NEXT, key, 1, 0, line_row, OPPLUS_LINE_ROW) < 0) {
            // Running out of rows is the normal end when the order is the last in the table. Other
            // statuses are real failures and reach the caller through errcode.
            if (errcode == ENDFILE || errcode == MISSING) break;
            return false;
        }
        if (!same_order(line_row, order10)) break;
        // The source key is kept apart because line_row gets the back order's key below, while the
        // erase and the repositioning still need the old one.
        char source_key[16] = {};
        std::memcpy(source_key, line_row, 14);
        // The row is read again under lock, and the tests and sums below use that copy, since
        // another user may have changed the line after the unlocked look.
        if (!line_locked(line_handle, source_key, line_row)) return false;
        result.last_line_number = line_number_of(line_row);
        // Summed for every line of the order, moved or not, and before any value is changed. The
        // discount is later shared against this total.
        result.order_value += get_double(line_row, L_VALUE);
        const bool comment = line_row[L_TYPE] == 'C';
        // Comment lines go along only when with_comments is set; other lines only in state 'B'. A
        // line that stays is unlocked at once, so that locks do not build up over a long order.
        if (!(comment ? with_comments : line_row[L_STATE] == 'B')) {
            dbi_unlock(line_handle, 0);
            continue;
        }
        const double price = get_double(line_row, L_PRICE);
        const double allocated = get_double(line_row, L_ALLOCATED);
        const double ordered = get_double(line_row, L_ORDERED);
        if (!comment) {
            if (allocated > 0) {
                // What is allocated stays on the order as a complete line.
                char kept[OPPLUS_LINE_ROW];
                std::memcpy(kept, line_row, sizeof kept);
                // With 10 ordered, 4 allocated and a price of 2.50, the line left here has 4
                // ordered and a value of 10.00. The change is made on a copy, because line_row
                // must keep the original quantities for the back order's line.
                kept[L_STATE] = ' ';
                kept[L_STATE + 1] = '\0';
                put_double(kept, L_ORDERED, allocated);
                put_double(kept, L_SELL_ORDERED, get_double(kept, L_SELL_ALLOCATED));
                put_double(kept, L_VALUE, pellround(allocated * price, value_decimals));
                if (ARewrite(line_handle, kept, OPPLUS_LINE_ROW, 0) < 0) return false;
            } else {
                // Nothing is allocated, so the whole line moves and its source row goes. The erase
                // of the accompanying record is done with errcode kept, and its result does not
                // stop the move.
                if (FileErasex(FILE_OPDET, 0, line_handle, source_key, 1) < 0) return false;
                const errcode_kept kept;
                lp_record_erase(1, source_key, 9);
            }
        } else {
            // A comment is copied, not moved: the source row stays as it is and only its lock is
            // given up.
            dbi_unlock(line_handle, 0);
        }
        char back_key[32];
        std::snprintf(back_key, sizeof back_key, "%-10s%4s", back10, std::string(field_text(source_key + 10, 4)).c_str());
        std::memcpy(line_row, back_key, 15);
        if (!comment) {
            // In the same example 6 remain, with a value of 15.00. allocated and ordered were read
            // before the row was changed, so the order of the stores does not affect them.
            const double remaining = ordered - allocated;
            put_double(line_row, L_ORDERED, remaining);
            put_double(line_row, L_ALLOCATED, 0);
            // This must come before the allocated quantity is zeroed in the next statement, or
            // nothing would be subtracted.
            put_double(line_row, L_SELL_ORDERED,
                       get_double(line_row, L_SELL_ORDERED) - get_double(line_row, L_SELL_ALLOCATED));
            put_double(line_row, L_SELL_ALLOCATED, 0);
            const double value = pellround(remaining * price, value_decimals);
            put_double(line_row, L_VALUE, value);
            result.back_order_value += value;
            line_row[L_STATE] = 'B';
            line_row[L_STATE + 1] = '\0';
        }
        if (!write_line(line_handle, line_row)) return false;
        // The write above used the same handle, so the place in the source order has to be found
        // again. Without it DBI_NEXT could go on from the back order's line and end the loop
        // early.
        position_after(line_handle, source_key);
        std::memcpy(key, source_key, 14);
    }
    return true;
}

// Adds the "back order to follow" comment as the source order's last line.
bool add_follow_comment(const char* order10, const std::string& back_number, int line_handle,
                        opplus_back_order_result& result) {
    char line[OPPLUS_LINE_ROW] = {};
    ++result.last_line_number;
    char key[32];
    std::snprintf(key, sizeof key, "%-10s%4d", order10, result.last_line_number);
    std::memcpy(line, key, 15);
    std::memcpy(line + L_TYPE, "C", 2);
    std::memcpy(line + L_WAREHOUSE, "di", 3);
    std::memcpy(line + L_STATE, " ", 2);
    char text[41];
    std::snprintf(text, sizeof text, "%-40.40s", fmsg("back_order_to_follow", back_number).c_str());
    std::memcpy(line + L_COMMENT, text, 41);
    return write_line(line_handle, line);
}

// Reads a header locked by its number into row; false when it cannot be
// had (errcode: the status).
bool header_locked(int header_handle, const char* number10, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number10);
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = number10;
    policy.give_up = [number10] { runlog_write(fmsg("order_locked", std::string(number10))); };
    return wait_for_row_lock([&] { return ARead(header_handle, DBI_EQUAL, key, 1, 1, row, OPPLUS_HEADER_ROW); },
                             policy) >= 0;
}

}  // namespace

void opplus_back_order_suffix(char* header_row, char* line_row, const char* order_number, const char* status_texts,
                              int header_handle, int line_handle, int long_numbers, int suffix_limit,
                              int with_comments, int value_decimals, opplus_back_order_result& result) {
    // Cleared first, so that a refusal at any later point leaves no figures from an earlier call.
    result = opplus_back_order_result{};
    const std::string source(rtrim(field_text(order_number ? order_number : "", 10)));
    char order10[11] = {};
    std::snprintf(order10, sizeof order10, "%-10.10s", source.c_str());
    result.suffix_length = order_suffix_len(source.c_str());

    // The first number is had before the transaction writes anything, so
    // that a series number is committed at once and its key released for
    // other users straight away.
    std::string number = first_back_order_number(source, header_handle, long_numbers, suffix_limit, result);
    if (number.empty()) return;

    dbi_transaction transaction;
    // The number search read other headers through the handle: the source
    // header becomes its current row again.
    char scratch[OPPLUS_HEADER_ROW];
    // The row read here is thrown away; the read is for the lock and the current row. What gets
    // stored is the caller's header_row with its own changes.
    if (!header_locked(header_handle, order10, scratch) ||
        ARewrite(header_handle, header_row, OPPLUS_HEADER_ROW, 0) < 0) {
        back_order_refused(result, "opplus_write_failed", source, std::to_string(errcode));
        return;
    }
    audit_sop_amend(0, AUDIT_OPHEAD, header_row);
    result.acknowledgement = header_row[H_ACK];
    char back10[11] = {};
    char back_header[OPPLUS_HEADER_ROW];
    for (int attempt = 1;; ++attempt) {
        // Raising can lengthen a number: "12345678/9" becomes "12345678/10", eleven characters,
        // which would be cut in the key. It is refused unless long_numbers is set.
        if (number.size() > 10 && !long_numbers) {
            back_order_refused(result, "ord_no_too_big", number);
            return;
        }
        std::snprintf(back10, sizeof back10, "%-10.10s", number.c_str());
        // Built afresh from the source header on each attempt, with only the number, the
        // acknowledgement and the hold flag different. The discount is still the full one here and
        // is replaced once the lines have been moved.
        std::memcpy(back_header, header_row, sizeof back_header);
        std::memcpy(back_header, back10, 10);
        back_header[10] = '\0';
        back_header[H_ACK] = ' ';
        back_header[H_HOLD] = ' ';
        // Suffixed numbers are not looked up beforehand. The insert itself tells whether the
        // number is taken: "001234/1" answered with DUPLICATE leads to "001234/2", and past
        // suffix_limit to the series.
        if (AWrite(header_handle, back_header, OPPLUS_HEADER_ROW, 0) >= 0) {
            audit_sop_create(AUDIT_OPHEAD, back_header);
            break;
        }
        if (errcode != DUPLICATE) {
            back_order_refused(result, "opplus_write_failed", number, std::to_string(errcode));
            return;
        }
        if (attempt >= BACK_ORDER_ATTEMPTS) {
            back_order_refused(result, "no_more_numbers");
            return;
        }
        std::string next = raised_suffix(number, suffix_limit);
        if (next.empty()) next = series_number(header_handle);
        if (next.empty()) {
            back_order_refused(result, "no_more_numbers");
            return;
        }
        number = next;
    }

    const std::string back_number(rtrim(back10));
    // The comment must follow the move, which supplies last_line_number. If the move fails, the
    // comment is not tried and errcode still holds the status of the failed step.
    if (!move_lines(order10, back10, line_row, line_handle, with_comments, value_decimals, result) ||
        !add_follow_comment(order10, back_number, line_handle, result)) {
        back_order_refused(result, "opplus_write_failed", back_number, std::to_string(errcode));
        return;
    }

    const double discount = get_double(header_row, H_DISCOUNT);
    // An order worth nothing would divide by zero, so its share is 0. With a discount of 10 on 200
    // and lines worth 50 moved, percent is 5 and the share 2.50.
    const double percent =
        pellround(result.order_value, 6) == 0 ? 0 : discount * 100 / result.order_value;
    result.discount_share = percent * result.back_order_value / 100;
    if (!header_locked(header_handle, back10, back_header)) {
        back_order_refused(result, "order_locked", back_number);
        return;
    }
    // The row is handed to the audit before the discount changes, and again after the rewrite.
    // Slot 1 is used for the back order and slot 0 for the source header, so the two do not mix.
    audit_sop_keep(1, AUDIT_OPHEAD, back_header);
    put_double(back_header, H_DISCOUNT, result.discount_share);
    if (ARewrite(header_handle, back_header, OPPLUS_HEADER_ROW, 0) < 0) {
        back_order_refused(result, "opplus_write_failed", back_number, std::to_string(errcode));
        return;
    }
    audit_sop_amend(1, AUDIT_OPHEAD, back_header);
    dbi_unlock(header_handle, 0);
    char source_row[OPPLUS_HEADER_ROW];
    // The handle still stands on the back order's header. The source header is read again so that
    // it is the current row when the caller rewrites it.
    if (!header_locked(header_handle, order10, source_row)) {
        back_order_refused(result, "order_locked", source);
        return;
    }
    if (transaction.commit() < 0) {
        back_order_refused(result, "opplus_write_failed", back_number, std::to_string(errcode));
        return;
    }
    // Copied only after the commit, so a failure before this point leaves the caller's header_row
    // as it was passed in.
    std::memcpy(header_row, source_row, OPPLUS_HEADER_ROW);
    audit_sop_keep(0, AUDIT_OPHEAD, header_row);
    header_row[H_ACK] = result.acknowledgement;
    // The source keeps the rest, 7.50 in the example, so the two discounts add up to the original.
    // This changes only the row in memory.
    put_double(header_row, H_DISCOUNT, discount - result.discount_share);

    fkeys("");
    fpopmsg("back_order_created", back_number);
    flushscr();
    opplus_status_display(header_row, status_texts, &result.status_number);
}
