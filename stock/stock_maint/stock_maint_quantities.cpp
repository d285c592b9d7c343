// The defaults of a new stock record and the quantity update, on which a
// clerk corrects the stored quantities and period figures of a record
// (every correction written to the system log).
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/units/units.h"
#include "common/tax/australian_tax/australian_tax.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"

namespace {

// Form entry i (0 to 9) of the month-to-date and year-to-date figures
// shows record slot slot_of_entry[i] (the same both ways).
constexpr int slot_of_entry[10] = {0, 1, 5, 3, 4, 2, 7, 6, 8, 9};

// A number as text in width with decimals (buffer of at least width + 1).
void number_text(char* out, size_t size, double value, int width, int decimals) {
    // The width is a minimum, so short values are padded on the left: 5 with width 20 and 3
    // decimals becomes 15 blanks and "5.000". Longer text is cut at the size of the buffer.
    std::snprintf(out, size, "%*.*f", width, decimals, value);
}

// The trim takes off the padding that number_text puts before the digits.
double text_value(const char* text) { return numval(trim(text)); }

// The texts of the quantity update.
struct qty_form {
    // Each text holds the 20 characters of its format, with room left for the NUL.
    char physical[22], allocated[22], wop_allocated[22], back_order[22], fwd_order[22], on_order[22],
        uninspected[22], reserved_qty[22];
    char unit[11];
    // Index 0 is period 1. The quantities are 13 wide and the issue values 14.
    char demand[13][16], issues[13][16], issues_value[13][16];
    char month_to_date[10][14], year_to_date[10][14];
    char period_no[13][3];
};

// One quantity of the update: its stored value, the new one, its log text.
struct qty_line {
    const char* text_key;
    // The figure as the record holds it before the update; the one typed by the clerk goes into
    // now, rounded to the record's decimals.
    double stored;
    double now;
};

}  // namespace

// Resets rec, x and bin_text for st.key. The clearing has to come first, since the key and the
// zero allocations are then put into the cleared record. The other parts of the state, such as
// prex, batw and site, are not reset here.
void clear_flds(stkcr_state& st) {
    gosub(st.stack, "clear_flds", [&] {
        stock_record_clear(st.rec);
        stock_row_key_set(st.rec, st.key);
        stock_x_clear(st.x);
        spall_set_allocated(0, 0, st.rec, stkcr_qty_decimals(st));
        if (using_da0418()) aus_stock_tax(st.key, AUS_SET, "", 0);
        st.bin_text[0] = '\0';
        return gosub_return(st.stack);
    });
}

// Prints what get_qtys has queued: one header, then a detail line for each change. The pending
// flag decides, not the length of the list, so an accepted update without changes still leaves its
// header in the log. Clearing both at the end makes a second call do nothing.
void stkcr_log_quantities(stkcr_state& st) {
    if (!st.qty_log_pending) return;
    gettime();
    sysopen();
    useprint("syslog_form");
    printfld("sys_header", "date", sysdate, "time", systime, "stock_no", st.key);
    for (const stkcr_qty_change& c : st.qty_log)
        printfld("sys_detail", "stock_text", c.text, "stock_qty_1", c.first, "stock_qty_2", c.second);
    endprint("syslog_form");
    sysclose();
    st.qty_log.clear();
    st.qty_log_pending = false;
}

// Copies the figures of st.rec and st.x into texts, lets the clerk edit them, and on F9 puts them
// back and queues the log lines. It changes the record in memory only; the caller writes it and
// then calls stkcr_log_quantities. Both ways out close the form and return through the context
// stack.
void get_qtys(stkcr_state& st) {
    gosub(st.stack, "get_qtys", [&] {
        const int dp = stkcr_qty_decimals(st);
        const int vdp = st.value_decimals;
        // Both the option and the clerk's access to the field are needed. When either is missing
        // the field is not bound, and the stored reserved quantity is carried through unchanged.
        const bool reserve = using_da0481() && field_enquiry_ok("quantity_update", "reserved_qty");
        openform("quantity_update");
        // The texts are static and so outlive the call; the reset below keeps those of the
        // previous record from showing.
        static qty_form q;
        q = qty_form{};
        stock_row& r = st.rec;
        const double special = spall_special_qty(r);
        // The form shows the allocation in two parts that add up to the total: a total of 5 with 2
        // special shows 3 and 2. Storing passes both parts back.
        const double ordinary = spall_allocated_total(r) - special;
        number_text(q.physical, sizeof q.physical, r.units, 20, dp);
        number_text(q.allocated, sizeof q.allocated, ordinary, 20, dp);
        number_text(q.wop_allocated, sizeof q.wop_allocated, special, 20, dp);
        number_text(q.back_order, sizeof q.back_order, r.back_order_qty, 20, dp);
        number_text(q.fwd_order, sizeof q.fwd_order, r.forward_order_qty, 20, dp);
        number_text(q.on_order, sizeof q.on_order, r.on_order_qty, 20, dp);
        number_text(q.uninspected, sizeof q.uninspected, r.uninspected, 20, dp);
        number_text(q.reserved_qty, sizeof q.reserved_qty, st.x.reserved_qty, 20, dp);
        field_set(q.unit, rtrim(field_text(r.unit_code)));
        // The widths in these formats must match those given to number_text: 20 for the
        // quantities, 13 and 14 for the period figures, 12 for month and year.
        char fmt[12], vfmt[12], afmt[12];
        std::snprintf(fmt, sizeof fmt, "N20.%d", dp);
        std::snprintf(afmt, sizeof afmt, "N13.%d", dp);
        std::snprintf(vfmt, sizeof vfmt, "N14.%d", vdp);
        char mfmt[12];
        std::snprintf(mfmt, sizeof mfmt, "N12.%d", dp);
        // Must not exceed 13, the number of elements in the period arrays. Periods beyond it are
        // neither shown nor stored back.
        const int periods = st.last_period;
        for (int p = 0; p < periods; ++p) {
            number_text(q.demand[p], sizeof q.demand[p], stock_series_get(r, stock_series::period_demand, p + 1), 13, dp);
            number_text(q.issues[p], sizeof q.issues[p], stock_series_get(r, stock_series::issues, p + 1), 13, dp);
            number_text(q.issues_value[p], sizeof q.issues_value[p],
                        stock_series_get(r, stock_series::issues_value, p + 1), 14, vdp);
            // The remainder keeps the number to two digits, which with the NUL fill the three
            // bytes.
            std::snprintf(q.period_no[p], sizeof q.period_no[p], "%2d", (p + 1) % 100);
        }
        // Slots count from 0 but the series functions count from 1, hence the added 1. Form entry
        // 3 (e = 2) takes slot 5, which is figure 6 of the record, month_to_date06.
        for (int e = 0; e < 10; ++e) {
            number_text(q.month_to_date[e], sizeof q.month_to_date[e],
                        stock_series_get(r, stock_series::month_to_date, slot_of_entry[e] + 1), 12, dp);
            number_text(q.year_to_date[e], sizeof q.year_to_date[e],
                        stock_series_get(r, stock_series::year_to_date, slot_of_entry[e] + 1), 12, dp);
        }

        // Binds the fields in form order and returns the last bind number. The numbers shift with
        // the options: 12 periods without the reserved quantity give 7 + 60 + 20 = 87 fields, and
        // the unit is then 88.
        auto bind = [&] {
            int n = 0;
            usefield(++n, "physical", 0, q.physical, fmt);
            usefield(++n, "allocated", 0, q.allocated, fmt);
            usefield(++n, "wop_allocated", 0, q.wop_allocated, fmt);
            usefield(++n, "back_order", 0, q.back_order, fmt);
            usefield(++n, "fwd_order", 0, q.fwd_order, fmt);
            usefield(++n, "on_order", 0, q.on_order, fmt);
            usefield(++n, "uninspected", 0, q.uninspected, fmt);
            if (reserve) usefield(++n, "reserved_qty", 0, q.reserved_qty, fmt);
            for (int p = 0; p < periods; ++p) {
                usefield(++n, "demand", p + 1, field_ref(q.demand[p], sizeof q.demand[p]), afmt);
                usefield(++n, "issues", p + 1, field_ref(q.issues[p], sizeof q.issues[p]), afmt);
                usefield(++n, "issues_value", p + 1, field_ref(q.issues_value[p], sizeof q.issues_value[p]), vfmt);
                usefield(++n, "period_asteroid", p + 1, static_cast<const char*>(st.s.period_asteroid[p]));
                usefield(++n, "period_no", p + 1, static_cast<const char*>(q.period_no[p]));
            }
            for (int e = 0; e < 10; ++e) {
                usefield(++n, "month_to_date", e + 1, field_ref(q.month_to_date[e], sizeof q.month_to_date[e]), mfmt);
                usefield(++n, "year_to_date", e + 1, field_ref(q.year_to_date[e], sizeof q.year_to_date[e]), mfmt);
            }
            // The unit must stay last, because the returned number is taken as its bind number.
            if (st.multi_unit) usefield(++n, "unit", 0, q.unit, "S6");
            return n;
        };
        // The key is two characters of warehouse followed by twenty of product.
        char wh[3] = {}, prod[21] = {};
        std::snprintf(wh, sizeof wh, "%.2s", st.key);
        std::snprintf(prod, sizeof prod, "%.20s", st.key + 2);
        putfield("quantity_update", "ware", wh, "prod", rtrim(prod));
        if (!st.multi_unit) putfield("quantity_update", "unit", q.unit, "unit_desc", "");

        // The unit before editing, compared after F9 to see whether it changed.
        char kept_unit[11];
        std::memcpy(kept_unit, q.unit, sizeof kept_unit);
        // Without multiple units this is the number of the last year figure, so the F2 test below
        // also asks for multi_unit.
        const int unit_field = bind();
        int start = 1;
        for (;;) {
            // Looked up on each pass, so that a unit just typed or picked shows its own
            // description.
            putfield("quantity_update", "unit_desc", unit_description(1, q.unit));
            if (st.multi_unit) {
                keys_allow_only({1, 2, 9});
                fkeys(fmsg("list_129E"));
            } else {
                keys_allow_only({1, 9});
                fkeys(fmsg("list_19"));
            }
            keys_apply();
            bind();
            WRecordSourceLocation("NEWGET", "stock_maint_quantities", __LINE__);
            const int key = newget(start, 0);
            // After a refused check or a look-up, input resumes at the field the clerk was in.
            start = fieldnum;
            // Leaves before anything is stored: the record and the log list stay as they were on
            // entry.
            if (key == 1) {
                closform("quantity_update");
                return gosub_return(st.stack);
            }
            if (key == 2) {
                if (st.multi_unit && fieldnum == unit_field) {
                    char code[8];
                    field_set(code, q.unit);
                    // Only a return of 9 counts as a choice; otherwise the typed unit stays.
                    if (unit_browse(code, nullptr) == 9) field_set(q.unit, rtrim(code));
                } else {
                    fpopmsg("invalid_browse");
                }
                // A look-up goes straight back to input, without the checks below.
                continue;
            }
            bool ok = true;
            if (reserve) {
                const double reserved = pellround(text_value(q.reserved_qty), dp);
                // The limit comes from the record, which still holds the stored figures here, not
                // from the texts on the form. With 20 units and 5 allocated it is 15, so 15 passes
                // and 16 is refused. Both sides are rounded alike, so that a binary remainder
                // cannot refuse the exact limit.
                const double limit = pellround(r.units - spall_allocated_total(r), dp);
                if (reserved < 0 || reserved > limit) {
                    fpopmsg("reserved_qty_invalid");
                    ok = false;
                }
            }
            if (ok && st.multi_unit && !stkcr_unit_known(q.unit)) {
                fpopmsg("unit_not_found", q.unit);
                ok = false;
            }
            // The checks run for other keys too, but the loop ends only on F9 with all of them
            // passed.
            if (ok && key == 9) break;
        }

        auto value_of = [&](const char* text) { return pellround(text_value(text), dp); };
        // The order matters twice: it is the order of the log lines, and the storing below picks
        // the entries by index. An unbound reserved quantity gets its stored value as the new one,
        // so it is never logged as a change.
        const qty_line lines[] = {
            {"text_phys", r.units, value_of(q.physical)},
            {"text_all", ordinary, value_of(q.allocated)},
            {"text_wop_all", special, value_of(q.wop_allocated)},
            {"text_back", r.back_order_qty, value_of(q.back_order)},
            {"text_fwd", r.forward_order_qty, value_of(q.fwd_order)},
            {"text_on_ord", r.on_order_qty, value_of(q.on_order)},
            {"text_in_insp", r.uninspected, value_of(q.uninspected)},
            {"text_on_res", st.x.reserved_qty, reserve ? value_of(q.reserved_qty) : st.x.reserved_qty},
        };
        // The corrections are logged once the record is written.
        st.qty_log.clear();
        // Set even when no line follows, so that the header is logged for an accepted update.
        st.qty_log_pending = true;
        char a[24], b[24];
        for (const qty_line& l : lines) {
            // Rounding the difference to nine decimals keeps binary noise from counting as a
            // change; 3 against 7 gives -4 and is logged.
            if (pellround(l.stored - l.now, 9) == 0) continue;
            number_text(a, sizeof a, l.stored, 20, dp);
            number_text(b, sizeof b, l.now, 20, dp);
            st.qty_log.push_back({fmsg(l.text_key), a, b});
        }
        // When the unit was not bound, both texts are still equal and no line is added.
        if (_scomp(q.unit, kept_unit) != 0) st.qty_log.push_back({fmsg("text_unit"), q.unit, kept_unit});

        spall_set_allocated(lines[1].now, lines[2].now, r, dp);
        r.units = lines[0].now;
        r.back_order_qty = lines[3].now;
        r.forward_order_qty = lines[4].now;
        r.on_order_qty = lines[5].now;
        r.uninspected = lines[6].now;
        st.x.reserved_qty = lines[7].now;
        if (st.multi_unit) field_set(r.unit_code, q.unit);
        // The period, month and year figures go into the record without log lines; the list holds
        // the eight quantities and the unit.
        for (int p = 0; p < periods; ++p) {
            stock_series_set(r, stock_series::period_demand, p + 1, value_of(q.demand[p]));
            stock_series_set(r, stock_series::issues, p + 1, value_of(q.issues[p]));
            // Values are rounded to the value decimals, which value_of does not use.
            stock_series_set(r, stock_series::issues_value, p + 1, pellround(text_value(q.issues_value[p]), vdp));
        }
        // Writing through the same slot table as reading returns each figure to its origin: a 9
        // typed in month entry 3 lands in month_to_date06, and month_to_date03 is untouched.
        for (int e = 0; e < 10; ++e) {
            stock_series_set(r, stock_series::month_to_date, slot_of_entry[e] + 1, value_of(q.month_to_date[e]));
            stock_series_set(r, stock_series::year_to_date, slot_of_entry[e] + 1, value_of(q.year_to_date[e]));
        }
        closform("quantity_update");
        return gosub_return(st.stack);
    });
}
