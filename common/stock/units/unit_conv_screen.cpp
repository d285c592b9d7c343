// The screen on which a clerk enters a general conversion that is missing,
// and the storing of it with its reverse.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_convert_internal.h"
#include "common/stock/units/unit_rows.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/units.h"

namespace {

constexpr int CONVERSION_FILE = 21;
constexpr int STORE_SLOT = 2;
constexpr const char* FORM = "main";

// Pads both units to six characters and adds the method, so EA and BOX without a method give "EA
// BOX    ", 13 characters. A zero method becomes a blank, because a NUL would end the string one
// character short of the full key.
std::string key_of(const stunitc_row& row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-6.6s%-6.6s%c", std::string(field_text(row.from_unit, 6)).c_str(),
                  std::string(field_text(row.to_unit, 6)).c_str(), row.method ? row.method : ' ');
    return key;
}

// Writes the row under its key, replacing one that is there ("record_exists"),
// waiting with "record_locked" while another user holds it. The status.
int store_row(const stunitc_row& row) {
    const int h = FileOpen(CONVERSION_FILE, STORE_SLOT);
    char key[16];
    std::snprintf(key, sizeof key, "%s", key_of(row).c_str());
    stunitc_row old{};
    // The policy holds only a pointer to this text and give_up refers to it, so shown must stay a
    // named string that outlives the wait.
    const std::string shown(rtrim(key));
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { runlog_write(fmsg("record_locked", shown)); };
    wait_for_row_lock([&] { return ARead(h, DBI_EQUAL, key, 1, 1, &old, sizeof old); }, policy);
    int status;
    // errcode is the outcome of the ARead above, so it is tested before another database call is
    // made. A row found is rewritten, MISSING leads to a new row, and another error is returned
    // with nothing written.
    if (errcode >= 0) {
        fpopmsg("record_exists", rtrim(key));
        status = ARewrite(h, &row, sizeof row, 0);
    } else if (errcode == MISSING) {
        status = AWrite(h, &row, sizeof row, 0);
    } else {
        status = errcode;
    }
    dbi_unlock(h, 0);
    return status;
}

// Stores the conversion and its reverse together, or neither.
void store_pair(const stunitc_row& conv) {
    stunitc_row reverse = conv;
    // Both copies read from conv, not from reverse, so the exchange needs no spare buffer. EA to
    // BOX with '/' 12 gets the reverse BOX to EA with '*' 12; the factor stays as entered.
    std::memcpy(reverse.from_unit, conv.to_unit, 6);
    std::memcpy(reverse.to_unit, conv.from_unit, 6);
    unit_op_invert(reverse.conv_method);
    // The transaction is opened before the first store_row, and each later step runs only while
    // status is not negative. A failure in the second row or in the commit therefore reaches
    // abort, which takes back the first row as well.
    dbi_transaction tx;
    int status = store_row(conv);
    if (status >= 0) status = store_row(reverse);
    if (status >= 0) status = tx.commit();
    if (status < 0) {
        tx.abort();
        fpopmsg("conv_write_failed", rtrim(key_of(conv)), status);
    }
}

}  // namespace

int unit_conv_breaks_check(int field, const stunitc_row& conv, const char* from_break, const char* to_break) {
    (void)field;
    (void)conv;
    double f = 0, t = 0;
    numchk(from_break ? from_break : "", -1, &f);
    numchk(to_break ? to_break : "", -1, &t);
    if (f < 0) {
        fpopmsg("invalid_ftot_break");
        // 3 and 4 are the numbers usefield gives the two breaks in unit_conv_enter, which uses the
        // answer as its next start field. The two places must be renumbered together.
        return 3;
    }
    if (t < 0) {
        fpopmsg("invalid_ttof_break");
        return 4;
    }
    return 0;
}

int unit_conv_enter(stunitd_row& from, stunitd_row& to, stunitc_row& conv, double qty, double* result, char check_mode,
                    const char* stock_key, const char* type, int with_product) {
    app_context_scope app("st", "st_unit_conv", 10);
    *result = 0;
    if (openform(FORM) != 0) return 0;
    const std::string f(unit_lookup_code(from.unit_code)), t(unit_lookup_code(to.unit_code));
    putfield(FORM, "from_unit", f);
    putfield(FORM, "to_unit", t);
    if (with_product && stock_key) {
        putfield(FORM, "prod_msg", fmsg("product"));
        putfield(FORM, "prod_code", rtrim(field_text(stock_key + 2, 20)));
    }
    char factor[24] = "";
    char method[2] = "";
    double from_break = 0, to_break = 0;
    // The form's initial answer (a blank one is "Y"); "N" without the field.
    char write[4] = "N";
    char initial[4] = {};
    if (getinitval("write_to_file", initial) == 0)
        std::snprintf(write, sizeof write, "%s", rtrim(initial).empty() ? "Y" : std::string(rtrim(initial)).c_str());
    // Each break is entered with the decimals of its own unit: a from unit with 3 decimals gives
    // "N20.3" for from_to_to_break.
    char from_format[8], to_format[8];
    std::snprintf(from_format, sizeof from_format, "N20.%d", unit_conv_decimals_of(from));
    std::snprintf(to_format, sizeof to_format, "N20.%d", unit_conv_decimals_of(to));

    int start = 1;
    int answer = 0;
    for (;;) {
        // Set again on each pass, because the decimals question in unit_conv_checked_apply ends
        // with allowkey({0}), and an abandoned entry would come back here without F1 and F9.
        allowkey({1, 9, 0});
        fkeys(fmsg("list_19"));
        usefield(1, "conv_factor", 0, factor);
        usefield(2, "conv_method", 0, method);
        usefield(3, "from_to_to_break", 0, &from_break, from_format);
        usefield(4, "to_to_from_break", 0, &to_break, to_format);
        usefield(5, "write_to_file", 0, write);
        newget(start);
        if (fnkey == 1) break;
        if (fnkey != 9) {
            start = 1;
            continue;
        }
        double value = 0;
        const std::string factor_text(trim(factor));
        if (factor_text.empty()) {
            fpopmsg("blank_factor");
            start = 1;
            continue;
        }
        if (numchk(factor_text, 5, &value) != 0) {
            fpopmsg("bad_dec_plcs");
            start = 1;
            continue;
        }
        if (value <= 0) {
            fpopmsg("le_zero_factor");
            start = 1;
            continue;
        }
        if (method[0] != '*' && method[0] != '/' && method[0] != 'R') {
            fpopmsg("invalid_method", f, t);
            start = 2;
            continue;
        }
        const int bad_break = unit_conv_breaks_check(fieldnum, conv, encnum(from_break, 9).c_str(),
                                                     encnum(to_break, 9).c_str());
        if (bad_break) {
            start = bad_break;
            continue;
        }
        if (write[0] != 'Y' && write[0] != 'N') {
            fpopmsg("invalid_write");
            start = 5;
            continue;
        }
        // conv is filled only once the entry has passed the checks above, since both the
        // conversion and the storing read it. A missing type is kept as ' ', the same value
        // unit_convert uses for its general lookup.
        field_pad(conv.from_unit, 6, f);
        field_pad(conv.to_unit, 6, t);
        conv.method = type && *type ? *type : ' ';
        conv.conv_factor = value;
        field_set(conv.conv_method, std::string(1, method[0]));
        conv.from_to_to_break = from_break;
        conv.to_to_from_break = to_break;
        int abandoned = 0;
        double converted = 0;
        const int ok = unit_conv_checked_apply(from, to, conv, qty, &converted, check_mode, &abandoned);
        if (abandoned) {
            start = 1;
            continue;
        }
        if (ok) *result = converted;
        answer = ok;
        // The conversion is tried before it is stored, so an abandoned one has already gone back
        // to the fields and writes nothing. store_pair reports its own failure, which does not
        // change the answer.
        if (write[0] == 'Y') store_pair(conv);
        break;
    }
    allowkey({0});
    closform(FORM);
    return answer;
}
