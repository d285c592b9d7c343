// The tolerance screen of a purchase order line.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/tolerances/tolerances.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/order_locations/side_records.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/purchase_orders.h"

// Returns 1 when the user accepts with key 9 and every entered text passes the syntax check, 0
// when the user leaves with key 1. ext changes only on the accepting path, and only in memory, so
// saving it is left to the caller.
int poord_tolerance_screen(const podet_row& line, podet_x& ext, const po_tolerance_defaults& defaults) {
    // The receipt tolerance drops out just for a service line ('S') whose grn_required is 'N'.
    const bool receipt = !(line.line_type[0] == 'S' && line.grn_required[0] == 'N');
    const bool by_qty = line.log_inv_by_qty[0] != 'N';
    const app_context_scope app("po", "line_tolerances", 10);
    openform("tolerances");
    // defaults.text runs receipt, price, quantity, value, while texts below runs receipt,
    // quantity, price, value; keep the two orders apart when changing a field.
    if (receipt) putfield("", "receipt_qty_tol_d", std::string(field_text(defaults.text[0])));
    putfield("", "invoice_price_tol_d", std::string(field_text(defaults.text[1])));
    putfield("", "invoice_qty_tol_d", std::string(field_text(defaults.text[2])));
    putfield("", "inv_line_val_tol_d", std::string(field_text(defaults.text[3])));
    char texts[4][TOL_TEXT_LEN + 1] = {};
    std::snprintf(texts[0], sizeof texts[0], "%s", std::string(field_text(ext.delivery_qty_tol)).c_str());
    std::snprintf(texts[1], sizeof texts[1], "%s", std::string(field_text(ext.invoice_qty_tol)).c_str());
    std::snprintf(texts[2], sizeof texts[2], "%s", std::string(field_text(ext.invoice_price_tol)).c_str());
    std::snprintf(texts[3], sizeof texts[3], "%s", std::string(field_text(ext.invoice_value_tol)).c_str());
    const char* names[4] = {"receipt_qty_tol", "invoice_qty_tol", "invoice_price_tol", "inv_line_val_tol"};
    const bool entered[4] = {receipt, by_qty, by_qty, true};
    // 0 marks a field that is not entered. Numbers are given without gaps: with receipt false and
    // by_qty true, invoice quantity is 1, price 2 and line value 3, and the restart after an error
    // relies on them.
    int field_of[4] = {0, 0, 0, 0};
    int number = 0;
    for (int i = 0; i < 4; ++i)
        if (entered[i]) usefield(field_of[i] = ++number, names[i], 0, texts[i], "S30");
    int result = 0;
    int start = 1;
    for (;;) {
        allowkey({1, 9, 0});
        fkeys(fnkey_prompt({"1", "f9_accept"}));
        WRecordSourceLocation("NEWGET", __FILE__, __LINE__);
        newget(start, 0);
        if (fnkey == 1) break;
        start = fieldnum > 0 ? fieldnum : 1;
        if (fnkey != 9) continue;
        int bad = 0;
        // Stops at the first text that fails, so one message appears and entry restarts at that
        // field with the other texts kept.
        for (int i = 0; i < 4 && !bad; ++i) {
            if (!entered[i] || tol_check_syntax(texts[i])) continue;
            fpopmsg("tolerance_syntax", std::string(rtrim(texts[i])), tol_error_text(0));
            bad = field_of[i];
        }
        if (bad) {
            start = bad;
            continue;
        }
        // Fields that were not offered keep their stored value.
        if (receipt) field_set(ext.delivery_qty_tol, rtrim(texts[0]));
        if (by_qty) {
            field_set(ext.invoice_qty_tol, rtrim(texts[1]));
            field_set(ext.invoice_price_tol, rtrim(texts[2]));
        }
        field_set(ext.invoice_value_tol, rtrim(texts[3]));
        result = 1;
        break;
    }
    allowkey({0});
    closform("tolerances");
    return result;
}
