/*
 * Shares a purchase line's non-recoverable VAT out over its coding rows, works out the ledger
 * values each row gives rise to, and shows both on screen. Rows being edited come from a linked
 * list in memory that ends at the first row without an account; stored records are read from
 * PONL_FILE by key prefix. Both kinds end up in the same display function, but rows are calculated
 * at the VAT code's rates while stored records show the amounts saved with them. The public
 * functions that read records or open forms save errcode on entry and put it back before they
 * return.
 */
#include "common/purchasing/po_coding_vat/po_coding_vat.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/vat.h"

namespace {

constexpr int VAT_FILE = 3;
constexpr int CODING_SLOT = 1;
constexpr int AMOUNT_WIDTH = 20;

bool blank(const char* s) { return rtrim(s ? s : "").empty(); }

// A null row gives false too, so the loops below can use this alone as their end test.
bool has_account(const ponl_row* r) { return r && !blank(r->account); }

bool shares_computed(char letter) { return letter == 'O' || letter == 'R' || letter == 'S' || letter == 'T'; }

// The code itself, or POVATCODE for a blank one (written back into code).
void code_or_default(char* code) {
    // Four bytes are written, three padded characters and the terminator, so "S" becomes "S  " and
    // the caller's buffer must hold four. A code that is already filled in is not padded.
    if (blank(code)) std::snprintf(code, 4, "%-3.3s", syskey_value("POVATCODE"));
}

// The VAT code's row and extension columns; zeroes when it cannot be read.
void vat_code_read(const char* code, cevat_row* row, cevat_ext* x) {
    char key[8];
    std::snprintf(key, sizeof key, "%-3.3s", code);
    *row = cevat_row{};
    *x = cevat_ext{};
    FXMarkColumns(VAT_FILE, -1);
    // Both structures are cleared again on failure because the read may have filled them in part.
    // Callers then find no debit account and post no debit or credit.
    if (!FileReadx(VAT_FILE, 1, -1, 'D', 1, key, 0, row, x, 0, sizeof *row, sizeof *x) || errcode != 0) {
        *row = cevat_row{};
        *x = cevat_ext{};
    }
}

std::string amount_text(double v, int decimals) {
    char text[64];
    // Amounts are right-aligned in a fixed width so that they line up: 66 with 2 decimals is
    // "66.00" after 15 spaces.
    std::snprintf(text, sizeof text, "%*.*f", AMOUNT_WIDTH, decimals, v);
    return text;
}

// Callers may hold a row in the middle of the list. Null gives null.
const ponl_row* list_head(const ponl_row* row) {
    while (row && row->prev) row = row->prev;
    return row;
}

// One stored record of a line as the VAT GL codes screen shows it.
struct stored_record {
    std::string account;
    double value;
    double non_recov_vat;
    double recovvat;
};

std::vector<stored_record> stored_records(const char* prefix) {
    std::vector<stored_record> out;
    const size_t length = std::strlen(prefix);
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", prefix);
    ponlcode_row row{};
    ponlcode_ext x{};
    // Positioned at the prefix (no record has exactly that key), then read on.
    FXMarkColumns(PONL_FILE, -1);
    bool have = FileReadx(PONL_FILE, CODING_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) &&
                errcode == 0;
    // On the first pass have is normally false, as the prefix alone matches no record, and the
    // loop goes straight to the 'N' read, which goes on from the position the 'D' read left.
    for (;;) {
        if (have) {
            // Keys come in order, so the first one with another prefix ends the line's records.
            // Without this test the next line's records would be added as well.
            if (std::strncmp(row.coding_key, prefix, length) != 0) break;
            out.push_back({std::string(field_text(row.account)), row.value, x.non_recov_vat, x.recovvat});
        }
        char next[64] = {};
        FXMarkColumns(PONL_FILE, -1);
        if (!FileReadx(PONL_FILE, CODING_SLOT, -1, 'N', 1, next, 0, &row, &x, 0, sizeof row, sizeof x) ||
            errcode < 0)
            break;
        have = true;
    }
    return out;
}

void show_gl(const std::string& account, const ponl_gl_values& v, const cevat_row& code, const cevat_ext& x,
             int decimals) {
    putfield("vat_glcodes", "goods_account", account);
    putfield("vat_glcodes", "goods_acc_value", amount_text(v.goods, decimals));
    putfield("vat_glcodes", "vat_account", field_text(code.nominal_account));
    putfield("vat_glcodes", "vat_acc_value", amount_text(v.vat, decimals));
    putfield("vat_glcodes", "debit_account", field_text(x.podebit));
    putfield("vat_glcodes", "debit_acc_value", amount_text(v.debit, decimals));
    putfield("vat_glcodes", "credit_account", field_text(x.pocredit));
    putfield("vat_glcodes", "credit_acc_value", amount_text(v.credit, decimals));
    flushscr();
}

}  // namespace

void ponl_nonrec_vat_apportion(int mode, double line_value, char* vat_code, ponl_row* page, int rows_per_page,
                               int decimals, char letter) {
    const int saved = errcode;
    code_or_default(vat_code);
    // Worked example: at 20 % VAT, half of it not recoverable, a line of 100 has 10 to share. By
    // value a row of 60 gets 10 * 60 / 100 = 6; by percent a row holding 50 gets 5.
    const double line_nonrec = ponl_vat_amount(vat_code, line_value, nullptr);
    int n = 0;
    // Rows without an account are skipped but still counted, since they take up a place on the
    // page. With two rows per page the third row is untouched even when the second has no account.
    for (ponl_row* r = page; r && n < rows_per_page; r = r->next, ++n) {
        if (!has_account(r)) continue;
        if (shares_computed(letter)) {
            if (mode == PONL_BY_PERCENT) r->non_recov_vat = line_nonrec * r->value / 100;
            else r->non_recov_vat = line_value == 0 ? 0 : line_nonrec * r->value / line_value;
        }
        // Each row is rounded on its own and no difference is carried over: 10 shared by 33.33,
        // 33.33 and 33.34 percent gives 3.33 three times. An 'I' row is rounded too, from 1.234 to
        // 1.23.
        r->non_recov_vat = pellround(r->non_recov_vat, decimals, 0);
    }
    errcode = saved;
}

int ponl_nonrec_vat_screen(ponl_row* page, int rows_per_page, char letter, int decimals) {
    const int saved = errcode;
    const app_context_scope app("po", "line_nl_code", 1);
    if (openform("apport_nonrecvat") < 0) {
        errcode = saved;
        return 0;
    }
    int written = 0;
    if (letter == 'I') {
        // Editing works on a copy, so leaving with F1 keeps the rows as they were.
        std::vector<double> values;
        for (ponl_row* r = page; has_account(r) && static_cast<int>(values.size()) < rows_per_page; r = r->next)
            values.push_back(r->non_recov_vat);
        // The fields are given the addresses of the vector's elements, so it must be complete
        // before this loop; a later push_back could move them.
        for (size_t i = 0; i < values.size(); ++i)
            AccessScreen(6, static_cast<int>(i) + 1, "nonrecvat", static_cast<int>(i) + 1, &values[i]);
        fkeys(fmsg("f1_f9"));
        allowkey({KEY_F1, KEY_F9, 0});
        const int k = values.empty() ? getkey() : newget(1, 0);
        allowkey({0});
        if (k == KEY_F9) {
            ponl_row* r = page;
            // This walks the rows just as the copying loop did, so each value returns to the row
            // it came from.
            for (size_t i = 0; i < values.size() && has_account(r); ++i, r = r->next)
                r->non_recov_vat = pellround(values[i], decimals, 0);
            written = -1;
        }
    } else {
        int n = 0;
        // Unlike the 'I' branch this starts at the head of the list, whichever row was passed in.
        for (const ponl_row* r = list_head(page); has_account(r) && n < rows_per_page; r = r->next)
            putarray("apport_nonrecvat", "nonrecvat", ++n, amount_text(r->non_recov_vat, decimals));
        flushscr();
        fkeys(fmsg("f1"));
        allowkey({KEY_F1, 0});
        getkey();
        allowkey({0});
    }
    closform("apport_nonrecvat");
    errcode = saved;
    return written;
}

ponl_gl_values ponl_gl_row_values(char* vat_code, double value, double non_recov_vat, char letter, int decimals) {
    const int saved = errcode;
    code_or_default(vat_code);
    cevat_row code{};
    cevat_ext x{};
    vat_code_read(vat_code, &code, &x);
    double recoverable = 0;
    const double computed = ponl_vat_amount(vat_code, value, &recoverable);
    ponl_gl_values v{};
    // Without a debit account the row's own non-recoverable VAT is added to the goods, whatever
    // the letter: 60 with 2.5 gives 62.5.
    v.goods = pellround(value + non_recov_vat, decimals, 0);
    v.vat = pellround(recoverable, decimals, 0);
    if (!blank(x.podebit)) {
        // With a debit account only an 'I' row uses its own amount; other letters use the one just
        // calculated. A row of 60 with 6 calculated and 2.5 of its own gives goods 62.5 and debit
        // 2.5 for 'I', but 66 and 6 for 'O'.
        const double charged = letter == 'I' ? non_recov_vat : computed;
        v.goods = pellround(value + charged, decimals, 0);
        v.debit = pellround(charged, decimals, 0);
        // The credit is taken from the rounded debit, so the two cancel out exactly.
        v.credit = -v.debit;
    }
    errcode = saved;
    return v;
}

int ponl_vat_glcodes(char* vat_code, ponl_row* current, int decimals, const char* prefix, int mode) {
    const int saved = errcode;
    const app_context_scope app("po", "line_nl_code", 1);
    if (openform("vat_glcodes") < 0) {
        errcode = saved;
        return 0;
    }
    code_or_default(vat_code);
    cevat_row code{};
    cevat_ext x{};
    vat_code_read(vat_code, &code, &x);
    // In PONL_GL_ROWS mode the prefix matters only for this letter. With a null prefix the rows
    // are calculated as for an order, not with an invoice row's own amounts.
    const char letter = prefix ? prefix[0] : ' ';
    const std::vector<stored_record> records =
        mode == PONL_GL_STORED && prefix ? stored_records(prefix) : std::vector<stored_record>{};

    // Rows: the list from its first row up to the first without account.
    std::vector<ponl_row*> rows;
    if (mode == PONL_GL_ROWS)
        for (ponl_row* r = const_cast<ponl_row*>(list_head(current)); has_account(r); r = r->next) rows.push_back(r);
    const size_t count = mode == PONL_GL_STORED ? records.size() : rows.size();
    // The screen stays on the first row when current is not among the collected rows, for instance
    // when it has no account itself.
    size_t at = 0;
    if (mode == PONL_GL_ROWS)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == current) at = i;

    const auto show = [&](size_t i) {
        if (i >= count) return;
        if (mode == PONL_GL_STORED) {
            const stored_record& s = records[i];
            ponl_gl_values v{};
            v.goods = pellround(s.value + s.non_recov_vat, decimals, 0);
            v.vat = pellround(s.recovvat, decimals, 0);
            if (!blank(x.podebit)) {
                v.debit = pellround(s.non_recov_vat, decimals, 0);
                v.credit = -v.debit;
            }
            show_gl(s.account, v, code, x, decimals);
        } else {
            ponl_row* r = rows[i];
            char row_code[4];
            // ponl_gl_row_values can write to the code it is given, so each row gets a copy.
            std::snprintf(row_code, sizeof row_code, "%s", vat_code);
            show_gl(std::string(field_text(r->account)),
                    ponl_gl_row_values(row_code, r->value, r->non_recov_vat, letter, decimals), code, x, decimals);
        }
    };
    show(at);
    fkeys(fmsg("1"), fmsg("f3_f6_f7_a"));
    int k = 0;
    for (;;) {
        allowkey({KEY_F1, 3, 6, 7, 0});
        k = getkey();
        if (k == KEY_F1) break;
        if (k == 3) at = 0;
        else if (k == 6) {
            // Written as at + 1 < count because count is unsigned and may be 0, where count - 1
            // would wrap round.
            if (at + 1 < count) ++at;
            else fpopmsg("last_nl_code");
        } else if (k == 7) {
            if (at > 0) --at;
            else fpopmsg("first_nl_code");
        }
        show(at);
    }
    allowkey({0});
    closform("vat_glcodes");
    errcode = saved;
    // Only F1 leaves the loop, so the result is KEY_F1 whenever the form opened.
    return k;
}

double ponl_nonrec_vat_stored_total(const char* prefix) {
    const int saved = errcode;
    double total = 0;
    if (prefix)
        for (const stored_record& s : stored_records(prefix)) total += s.non_recov_vat;
    errcode = saved;
    return total;
}

double ponl_nonrec_vat_rows_total(const ponl_row* row) {
    double total = 0;
    for (const ponl_row* r = list_head(row); has_account(r); r = r->next) total += r->non_recov_vat;
    return total;
}
