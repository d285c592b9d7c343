// The exchange-rate pop-up screen of purchase orders, requisitions,
// receipts and contracts, and the rate texts it shows and checks.
#include "common/ledgers/currencies/rate_screen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/screen_helpers/screen_helpers.h"

using namespace currency_detail;

namespace {

// Significant digits of a number text: from the first non-zero digit on,
// every digit; a text without a non-zero digit counts all its digits.
int significant_digits(std::string_view text) {
    // Both counts are kept because it is known only at the end whether a non-zero digit came.
    // "0.0500" gives 3 (the digits 500), while "0.00" gives 3 by counting all its zeros.
    int all = 0, significant = 0;
    bool started = false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        ++all;
        if (c != '0') started = true;
        if (started) ++significant;
    }
    return started ? significant : all;
}

}  // namespace

// Returns 0 for a usable rate, 1 for text that is not a number, 2 for a zero that is not allowed
// and 3 for a wrong count of digits. The caller's rate is changed only on 0.
int curr_rate_check(const char* text, double* rate, int digits, int popup, int zero_allowed) {
    const int saved = errcode;
    double value = 0;
    int result = 0;
    if (numchk(text ? text : "", 9, &value) < 0)
        result = 1;
    else if (value != 0 && digits != 0 && significant_digits(text) != digits)
        result = 3;
    else if (value == 0 && !zero_allowed)
        result = 2;
    if (result == 0) *rate = value;
    if (popup && result != 0) {
        if (result == 3)
            fpopmsg("wrong_rate_digits", static_cast<long>(digits));
        else
            fpopmsg(result == 1 ? "invalid_rate" : "enter_rate");
    }
    // The number check and the pop-up may change errcode, so the caller gets back the value it
    // had.
    errcode = saved;
    return result;
}

void curr_rate_text(char* buffer, double rate, int digits) {
    std::snprintf(buffer, 21, "%-20.*f", 9, rate);
    if (digits == 0) return;
    bool started = false;
    int counted = 0;
    const char* point = std::strchr(buffer, '.');
    for (char* p = buffer; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) continue;
        if (*p != '0') started = true;
        if (!started) continue;
        if (++counted == digits) {
            // A rate is never cut short of its whole part.
            char* end = p + 1;
            // For 1234.5 with 2 digits the cut would fall after "12"; it is moved to the decimal
            // point and gives "1234".
            if (point && end < point) end = const_cast<char*>(point);
            *end = '\0';
            return;
        }
    }
}

// Returns 0 when the user leaves with F1 and -1 otherwise, also when nothing could be edited. The
// record is changed only when F9 is pressed and each edited rate passes its check.
int curr_rate_screen(rate_record* record, int entry) {
    char rate1[21] = {}, rate2[21] = {};
    const bool has_cross = record->cross_rate != 0;
    curr_rate_text(rate1, record->rate, record->digits);
    if (has_cross) curr_rate_text(rate2, record->cross_rate, record->cross_digits);
    const std::string target = text_of(record->target, 4), source = text_of(record->source, 4);
    const std::string cross = text_of(record->cross_currency, 4);

    saveapp();
    setapp("ce", "currency", 0);
    openform("exchange_rates");
    // The status of opening the form is kept here and put back at the end, since the calls in
    // between may change errcode.
    const int form_status = errcode;
    putfield("", "target_currency", target, "source_currency", source, "cross_currency", cross);
    putfield("", "exchange_rate1", rate1, "operator1", text_of(record->op, 2), "fixed_indicator1",
             text_of(record->fixed, 2));
    // With a cross rate the conversion is shown in two steps: source to cross currency by the
    // first rate, then cross currency to target by the second.
    putfield("", "target1", has_cross ? cross : target);
    if (has_cross) {
        putfield("", "source2", cross, "target2", target, "exchange_rate2", rate2);
        putfield("", "operator2", text_of(record->cross_op, 2), "fixed_indicator2", text_of(record->cross_fixed, 2));
    }
    putfield("", "target_currency_desc", curr_description(target.c_str()));
    putfield("", "source_currency_desc", curr_description(source.c_str()));
    if (!blank(cross)) putfield("", "cross_currency_desc", curr_description(cross.c_str()));

    // A fixed rate is shown but cannot be changed, and the second rate is open only when a cross
    // rate exists.
    const bool edit1 = entry && text_of(record->fixed, 2) != "Y";
    const bool edit2 = entry && has_cross && text_of(record->cross_fixed, 2) != "Y";
    int result = -1;
    if (edit1 || edit2) {
        int number = 0, field1 = 0, field2 = 0;
        // Fields are numbered in the order they are set up, so the second rate is field 1 when the
        // first is fixed. The numbers are kept to send the cursor back to a rejected rate.
        if (edit1) usefield(field1 = ++number, "exchange_rate1", 0, rate1, "N20.");
        if (edit2) usefield(field2 = ++number, "exchange_rate2", 0, rate2, "N20.");
        double new1 = record->rate, new2 = record->cross_rate;
        int start = 1;
        for (;;) {
            allowkey({1, 9, 0});
            fkeys(fnkey_prompt({"1", "f9_accept"}));
            WRecordSourceLocation("NEWGET", __FILE__, __LINE__);
            newget(start, 0);
            if (fnkey == 1) {
                result = 0;
                break;
            }
            // Other keys resume the input in the field where the user was, or in the first when
            // there is no current field.
            start = fieldnum > 0 ? fieldnum : 1;
            if (fnkey != 9) continue;
            if (edit1 && curr_rate_check(rate1, &new1, record->digits, 1, 0) != 0) {
                start = field1;
                continue;
            }
            // Both rates are checked before either is stored, so a wrong second rate leaves the
            // first one in the record unchanged.
            if (edit2 && curr_rate_check(rate2, &new2, record->cross_digits, 1, 0) != 0) {
                start = field2;
                continue;
            }
            if (edit1) record->rate = new1;
            if (edit2) record->cross_rate = new2;
            // Rates the user has given make the record usable again.
            std::memset(record->message, 0, sizeof record->message);
            result = -1;
            break;
        }
        allowkey({0});
    } else {
        // With nothing to edit, the screen only waits for a key before it closes.
        allowkey({9, 0});
        fkeys(fnkey_prompt({"f9_continue"}));
        WRecordSourceLocation("GETKEY", __FILE__, __LINE__);
        getkey();
        allowkey({0});
    }
    closform("exchange_rates");
    restapp();
    errcode = form_status;
    return result;
}
