/*
 * Gathers the texts of a legal paper into three keyed lists and fits them into print lines of
 * limited width. lp_note_comments drives the gathering: it creates the lists, has lp_note_letters
 * fill one, then walks the order's lines and hands comment codes to lp_note_comment_add and
 * package codes to lp_note_packages. The running numbers come from counters it owns and passes by
 * pointer. Pouring is a separate, later step, in which lp_comment_lines and lp_comment_line read a
 * filled list from its first entry. Gathering and pouring both cut text through lp_text_fit;
 * lp_cnpj_valid stands apart.
 */
#include "common/orders/legal_paper_screens/legal_paper_texts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

constexpr int FILE_OPCOMM = 23;
constexpr const char* PACKAGE_TYPE = "019";

// Returns an owned copy, which lp_text_fit relies on when it overwrites piece with a part of
// itself.
std::string trimmed(std::string_view s) { return std::string(trim(s)); }

// Copies text into a fixed field of N bytes, cut to fit and terminated.
template <size_t N>
void put(char (&field)[N], std::string_view text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    // Zeroes the whole tail and not just one terminator, so no stale bytes remain in a record or
    // key.
    std::memset(field + n, 0, N - n);
}

}  // namespace

// With width 10, line "ABC" and text "DE FGH IJ" the whole would need 3 + 1 + 9 = 13 characters.
// Cut at the last blank, "DE FGH" needs 3 + 1 + 6 = 10 and fits: line becomes "ABC DE FGH",
// remainder "IJ", result 0.
int lp_text_fit(std::string& line, std::string_view text, std::string& remainder, std::string_view separators,
                int width) {
    const std::string base = trimmed(line);
    std::string piece = trimmed(text);
    std::string rest;
    const auto fits = [&](const std::string& p) {
        // The joining blank takes up width only when there is text on both sides of it.
        const size_t gap = base.empty() || p.empty() ? 0 : 1;
        return static_cast<int>(base.size() + gap + p.size()) <= width;
    };
    // Cut the text at its last separator until its first part fits; a blank
    // separator is dropped, any other stays with the first part.
    while (!piece.empty() && !fits(piece)) {
        const size_t at = piece.find_last_of(separators);
        if (at == std::string::npos || at == 0) {
            rest = piece + (rest.empty() ? "" : " " + rest);
            piece.clear();
            break;
        }
        const bool blank = piece[at] == ' ';
        std::string tail = trimmed(std::string_view(piece).substr(at + 1));
        piece = trimmed(std::string_view(piece).substr(0, blank ? at : at + 1));
        rest = tail + (rest.empty() || tail.empty() ? "" : " ") + rest;
    }
    remainder = trimmed(rest);
    if (piece.empty()) {
        // An empty text gets here too: nothing is left over, so the line keeps its trimmed content
        // and the result is -1. The asterisks thus stand only for text that found no room on an
        // empty line.
        if (base.empty() && !remainder.empty()) line.assign(width > 0 ? width : 0, '*');
        else line = base;
        return remainder.empty() ? -1 : 0;
    }
    line = base.empty() ? piece : base + " " + piece;
    return remainder.empty() ? -1 : 0;
}

// The table's six text lines are run together in current and cut anew to width, so a piece can
// span several of them. A piece is stored when the next text no longer fits whole, and the last
// one after the loop.
int lp_note_comment_add(int comment_handle, const char* comment_code, ll_list* comment_list, int* count, int width,
                        const char* reference) {
    const int h = comment_handle >= 0 ? comment_handle : FileOpen(FILE_OPCOMM, 1);
    if (h < 0) return 0;
    opcomm_row row{};
    char key[16];
    std::snprintf(key, sizeof key, "%-6.6s", comment_code ? comment_code : "");
    if (ARead(h, DBI_EQUAL, key, 1, 0, &row, static_cast<int>(sizeof row)) < 0) return 0;
    // Wider pieces would be cut by the text field of the entry, so a width outside 1 to 241
    // becomes 241.
    if (width < 1 || width > LP_TEXT_WIDTH) width = LP_TEXT_WIDTH;

    int piece_no = 0;
    // Stores one piece; false once the comment is in the list already.
    const auto store = [&](const std::string& piece) {
        lp_comment_entry entry{};
        char k[40];
        // The parts add up to 6 + 22 + 2 = 30 characters, the key length the comment list is
        // created with. The modulo keeps the piece number at two digits.
        std::snprintf(k, sizeof k, "%-6.6s%-22.22s%02d", comment_code, reference ? reference : "", ++piece_no % 100);
        put(entry.key, k);
        char probe[sizeof entry.key];
        std::memcpy(probe, entry.key, sizeof probe);
        if (ll_read(comment_list, 'D', 0, probe, nullptr)) return false;
        char number[8];
        // Counted up only after the duplicate check, so a comment that is already listed uses up
        // no running number.
        std::snprintf(number, sizeof number, "%03d", ++*count % 1000);
        put(entry.number, number);
        put(entry.reference, reference ? reference : "");
        put(entry.text, piece);
        ll_write(comment_list, &entry);
        return true;
    };

    const char* lines[] = {row.line1, row.line2, row.line3, row.line4, row.line5, row.line6};
    std::string current;
    for (const char* text : lines) {
        std::string rest = trimmed(field_text(text, 42));
        while (!rest.empty()) {
            std::string left;
            const bool was_empty = current.empty();
            if (lp_text_fit(current, rest, left, " ", width)) {
                rest.clear();
                break;
            }
            // Tells two failures apart. If current held text, that text is stored and the same
            // rest is tried again on an empty line. If current was empty and nothing was taken, a
            // retry would fail the same way forever, so the first word has to go. With width 10,
            // "ABCDEFGHIJKLM NO" stores ten asterisks and goes on with "NO".
            const bool nothing_taken = was_empty && left == rest;
            if (!store(current)) return -1;
            current.clear();
            if (nothing_taken) {
                // A word wider than the line is shown as '*' once and
                // dropped, so that the rest of the text still goes in.
                const size_t blank = left.find(' ');
                left = blank == std::string::npos ? "" : trimmed(std::string_view(left).substr(blank + 1));
            }
            rest = left;
        }
    }
    // Stores the unfinished last piece; a duplicate needs no handling here because nothing follows
    // it.
    if (!current.empty()) store(current);
    return -1;
}

int lp_note_packages(const char* package_code, ll_list* package_list, int* count, int packs) {
    narr_code_row code{};
    if (!narr_code_read(PACKAGE_TYPE, package_code, reinterpret_cast<char*>(&code))) return 0;
    lp_package_entry entry{};
    char key[sizeof entry.code];
    std::snprintf(key, sizeof key, "%-10.10s", package_code);
    if (ll_read(package_list, 'D', 0, key, &entry)) {
        // The read has filled entry with the stored record, so the packs are added to the earlier
        // sum and the number and description stay as they were.
        entry.count += packs;
        ll_rewrite(package_list, &entry);
        return -1;
    }
    // Cleared again so that nothing from the failed lookup gets into the new record.
    entry = {};
    put(entry.code, key);
    char number[8];
    std::snprintf(number, sizeof number, "%03d", ++*count % 1000);
    put(entry.number, number);
    put(entry.description, rtrim(field_text(code.description)));
    entry.count = packs;
    ll_write(package_list, &entry);
    return -1;
}

void lp_comment_lines(std::string& line1, std::string& line2, ll_list* comment_list) {
    bool full1 = false, full2 = false;
    lp_comment_entry entry{};
    for (int ok = ll_read(comment_list, 'F', 0, nullptr, &entry); ok && !(full1 && full2);
         ok = ll_read(comment_list, 'N', 0, nullptr, &entry)) {
        std::string rest(rtrim(field_text(entry.text)));
        if (!full1) {
            std::string left;
            if (lp_text_fit(line1, rest, left, " -", LP_TEXT_WIDTH)) {
                char number[8];
                // Going through atoi drops the leading zeros: "007" is printed as 7.
                std::snprintf(number, sizeof number, "%d", std::atoi(entry.number));
                std::string none;
                lp_text_fit(line1, number, none, "", LP_TEXT_WIDTH);
                continue;
            }
            full1 = true;
            rest = left;
        }
        if (!full2 && !rest.empty()) {
            std::string left;
            if (!lp_text_fit(line2, rest, left, " -", LP_TEXT_WIDTH)) full2 = true;
        }
    }
}

void lp_comment_line(std::string& line, ll_list* list) {
    std::string record(static_cast<size_t>(list->data_size), '\0');
    for (int ok = ll_read(list, 'F', 0, nullptr, record.data()); ok;
         ok = ll_read(list, 'N', 0, nullptr, record.data())) {
        std::string_view text;
        // The record size is the only sign of which entry type the list holds. The three structs
        // must therefore keep different sizes; a field change that made two of them equal would
        // send records to the wrong branch.
        if (list->data_size == static_cast<int>(sizeof(lp_letter_entry))) {
            const auto* e = reinterpret_cast<const lp_letter_entry*>(record.data());
            text = rtrim(field_text(e->text));
        } else if (list->data_size == static_cast<int>(sizeof(lp_package_entry))) {
            const auto* e = reinterpret_cast<const lp_package_entry*>(record.data());
            text = rtrim(field_text(e->description));
        } else if (list->data_size == static_cast<int>(sizeof(lp_comment_entry))) {
            const auto* e = reinterpret_cast<const lp_comment_entry*>(record.data());
            text = rtrim(field_text(e->text));
        } else {
            return;
        }
        std::string left;
        // The part of this text that did fit stays in line; its remainder and the entries after it
        // are dropped.
        if (!lp_text_fit(line, text, left, " -", LP_TEXT_WIDTH)) return;
    }
}

int lp_note_letters(int letters_handle, const char* key, ll_list* letters_list, int* count,
                    const char* customer_reference) {
    // Byte positions within a row of the letters table. The key length of 18 is 8 characters of
    // customer plus 10 of invoice.
    constexpr int ROW = 382, KEY_AT = 12, KEY_LENGTH = 18, TEXT_AT = 58, AMOUNT_AT = 315, DATE_AT = 44;
    char wanted[KEY_LENGTH + 1];
    std::snprintf(wanted, sizeof wanted, "%-18.18s", key ? key : "");
    int added = 0;
    const auto add = [&](std::string_view text, double amount, std::string_view date) {
        lp_letter_entry entry{};
        char number[8];
        std::snprintf(number, sizeof number, "%03d", ++*count % 1000);
        put(entry.number, number);
        put(entry.text, text);
        entry.amount = amount;
        put(entry.date, date);
        ll_write(letters_list, &entry);
        ++added;
    };
    if (letters_handle >= 0) {
        std::string row(ROW, '\0');
        char probe[64];
        std::snprintf(probe, sizeof probe, "%s", wanted);
        // Used only to set the position, so its result is ignored; the loop fetches rows and stops
        // once the key differs.
        dbi_read(letters_handle, DBI_EQUAL, probe, 2, 0, nullptr, 0);
        while (dbi_read(letters_handle, DBI_NEXT, nullptr, 2, 0, row.data(), ROW) >= 0 &&
               std::memcmp(row.data() + KEY_AT, wanted, KEY_LENGTH) == 0) {
            double amount = 0;
            // Copied bytewise because offset 315 is not aligned for a double.
            std::memcpy(&amount, row.data() + AMOUNT_AT, sizeof amount);
            if (!std::isfinite(amount)) amount = 0;
            add(rtrim(field_text(row.data() + TEXT_AT, 10)), amount, rtrim(field_text(row.data() + DATE_AT, 10)));
        }
    }
    // Reached with a closed table as well as with no matching row, so the list ends up with at
    // least one entry.
    if (added == 0) add(rtrim(customer_reference ? customer_reference : ""), 0, "");
    return -1;
}

namespace {

// Creates a keyed list of records of size with a unique key of length.
void make_list(ll_list* list, int size, int key_length) {
    // Runs on whatever the caller passes in, so the list must already be in a state that
    // ll_destroy accepts.
    ll_destroy(list);
    *list = {};
    list->data_size = size;
    list->dup_mode = 'U';
    list->key_count = 1;
    // Lengths passed in leave out the terminator: 3 of number[4], 10 of code[11], 30 of key[31].
    // In all three entry types the key is the first field.
    list->key_length[0] = key_length;
    ll_create(list);
}

// The object reference of a comment's object digit.
std::string object_reference(char digit, const opheadl_row& head, const ophead_row& order, const opdet_row& line) {
    // Warehouse and product make 2 + 20 = 22 characters, exactly what the reference field and its
    // part of the comment key can hold.
    char out[32];
    switch (digit) {
        case '1': return std::string(rtrim(field_text(head.del_state)));
        case '2': return std::string(rtrim(field_text(order.customer)));
        case '3':
            std::snprintf(out, sizeof out, "%-2.2s%-20.20s", line.warehouse, line.product);
            return out;
        default: return "";
    }
}

}  // namespace

int lp_note_comments(const char* order_number, int letters_handle, ll_list* comment_list, ll_list* package_list,
                     ll_list* letters_list, int width) {
    // The reference is part of the comment key. With references, one comment on two products gives
    // two entries; without them both lines build the same key and it is listed once.
    const bool references = !syskey_yes("LPOBJCOMMS", "00");
    // The lists are created before anything can fail, so a caller that gets 0 still has three
    // valid, empty lists.
    make_list(letters_list, sizeof(lp_letter_entry), 3);
    make_list(package_list, sizeof(lp_package_entry), 10);
    make_list(comment_list, sizeof(lp_comment_entry), 30);
    constexpr int FILE_OPHEAD = 44, FILE_OPDET = 45;
    const int heads = FileOpen(FILE_OPHEAD, 1), lines = FileOpen(FILE_OPDET, 1);
    if (heads < 0 || lines < 0) return 0;
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s", order_number ? order_number : "");
    ophead_row order{};
    if (ARead(heads, DBI_EQUAL, key, 1, 0, &order, static_cast<int>(sizeof order)) < 0) return 0;
    opheadl_row head{};
    // The result is not tested: an order without this record still goes on to its letters and
    // lines.
    lp_record_read(LP_READ_EQUAL, 0, key, 0, &head, LP_ORDER_HEAD);
    int letters = 0, comments = 0, packages = 0;
    char letter_key[32];
    std::snprintf(letter_key, sizeof letter_key, "%-8.8s%-10.10s", order.customer, order.reserved_354);
    lp_note_letters(letters_handle, letter_key, letters_list, &letters, rtrim(field_text(order.due_date)).data());

    opdet_row line{};
    char line_key[32];
    std::snprintf(line_key, sizeof line_key, "%-10.10s", order_number);
    ARead(lines, DBI_EQUAL, line_key, 1, 0, nullptr, 0);
    while (ARead(lines, DBI_NEXT, nullptr, 1, 0, &line, static_cast<int>(sizeof line)) >= 0 &&
           std::memcmp(line.line_key, key, 10) == 0) {
        const char type = line.line_type[0];
        if (type == 'C' || type == 'c' || type == 'b' || line.bundle_link[0] == 'B') continue;
        opdetl_row legal{};
        char legal_key[32];
        std::snprintf(legal_key, sizeof legal_key, "%-14.14s", line.line_key);
        if (!lp_record_read(LP_READ_EQUAL, 0, legal_key, 0, &legal, LP_ORDER_LINE)) continue;
        if (head.save_mark) {
            // Repeated for each line that gets this far, yet listed once, because the second
            // attempt meets its own key in the list.
            for (const char* c : {head.comment1, head.comment2})
                if (!trim(field_text(c, 7)).empty()) lp_note_comment_add(-1, c, comment_list, &comments, width, "");
        } else {
            const struct {
                const char* code;
                char object;
            } taxes[] = {{legal.icms_exempt, legal.icms_object[0]}, {legal.ipi_exempt, legal.ipi_object[0]}};
            // The array order puts ICMS before IPI, and with it the running numbers.
            for (const auto& t : taxes) {
                if (trim(field_text(t.code, 7)).empty()) continue;
                const std::string ref = references ? object_reference(t.object, head, order, line) : "";
                lp_note_comment_add(-1, std::string(rtrim(field_text(t.code, 7))).c_str(), comment_list, &comments,
                                    width, ref.c_str());
            }
        }
        // Comes after the comments on purpose of order: a line of type S, or one without a package
        // code, has added its comments already and just counts no packs.
        if (type == 'S' || type == 's' || trim(field_text(line.package_code)).empty()) continue;
        if (legal.pack_size <= 0) continue;  // no packs to count without a pack size
        // A started pack counts as a whole one: 25 / 10 = 2.5 gives 3. The small deduction keeps
        // rounding noise from adding a pack, as 3.0000000000000004 would otherwise become 4.
        const int packs = static_cast<int>(std::ceil(line.sell_despatched_qty / legal.pack_size - 1e-9));
        lp_note_packages(std::string(rtrim(field_text(line.package_code))).c_str(), package_list, &packages, packs);
    }
    return -1;
}

int lp_cnpj_valid(std::string_view text) {
    int digits[14];
    int n = 0;
    // 18 characters are 14 digits and four punctuation marks. Other characters are skipped
    // wherever they stand, and a fifteenth digit fails the check.
    for (char c : text.substr(0, 18)) {
        if (c < '0' || c > '9') continue;
        if (n == 14) return 0;
        digits[n++] = c - '0';
    }
    if (n != 14) return 0;
    const auto check = [&](int count) {
        int sum = 0;
        // Weights run 2 to 9 from the right and then start again at 2. For 112223330001 the sum is
        // 102, 102 % 11 = 3, and the check digit is 11 - 3 = 8.
        for (int i = 0; i < count; ++i) sum += digits[i] * (2 + (count - 1 - i) % 8);
        const int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    // The second check digit also covers the first, so its sum runs over 13 digits.
    return check(12) == digits[12] && check(13) == digits[13] ? -1 : 0;
}
