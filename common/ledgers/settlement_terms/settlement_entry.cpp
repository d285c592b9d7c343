// The terms entry: derivation of the steps from a category, the terms and
// the amounts-and-dates forms, and the test of the terms.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/settlement_terms/settlement_terms.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/settlement_terms.h"

namespace {

// A null pointer counts as blank, like an empty text or one of blanks.
bool blank(const char* text) { return rtrim(text ? text : "").empty(); }
bool is(const char* ledger, const char* code) { return ledger && std::strcmp(ledger, code) == 0; }
// Amounts and rates are results of floating-point arithmetic, so a remainder such as 0.0000004 has
// to count as zero.
bool zero6(double x) { return pellround(x, 6) == 0; }

// The category's steps.
struct category_steps {
    int32_t days[SETDISC_STEPS] = {};
    double rate[SETDISC_STEPS] = {};
};
// Without a row the steps are all zero; amounts_dates relies on this when it derives with a null
// row.
category_steps steps_of(const void* row) {
    category_steps c;
    if (!row) return c;
    cesett_row r;
    std::memcpy(&r, row, sizeof r);
    c.days[0] = r.days1, c.days[1] = r.days2, c.days[2] = r.days3, c.days[3] = r.days4;
    c.rate[0] = r.rate1, c.rate[1] = r.rate2, c.rate[2] = r.rate3, c.rate[3] = r.rate4;
    return c;
}

// The category compared as the key compares it ("%-2.2s").
bool same_category(const char* a, const char* b) {
    // Padding to two characters makes null, "" and two blanks equal, and "A" equal to "A ";
    // characters after the second are ignored.
    char x[4], y[4];
    std::snprintf(x, sizeof x, "%-2.2s", a ? a : "");
    std::snprintf(y, sizeof y, "%-2.2s", b ? b : "");
    return std::strcmp(x, y) == 0;
}

void set_date(char (&out)[10], long day) { std::snprintf(out, sizeof out, "%s", day > 0 ? datconv(day).c_str() : ""); }

// The date of a step days after the document date: blank when it is the
// document date itself or no date.
void step_date_from_days(setdisc_terms* t, int s, long doc) {
    const long d = doc + t->days[s];
    set_date(t->step_date[s], d == doc ? 0 : d);
}

// The texts of the step stay as they were until format_texts runs.
void empty_step(setdisc_terms* t, int s) {
    t->days[s] = 0;
    t->rate[s] = 0;
    t->amount[s] = 0;
    t->step_date[s][0] = '\0';
}

// The texts shown for the numbers: "0" for zero values.
void format_texts(setdisc_terms* t) {
    // With a category, setdisc_check reads rates and days back from these texts. The rate is
    // therefore cut to two decimals on its way through the form: 33.3333 is shown, and read again,
    // as 33.33.
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        if (zero6(t->rate[s]))
            std::snprintf(t->rate_text[s], sizeof t->rate_text[s], "0");
        else
            std::snprintf(t->rate_text[s], sizeof t->rate_text[s], "%-2.2f", t->rate[s]);
        if (t->days[s] == 0)
            std::snprintf(t->days_text[s], sizeof t->days_text[s], "0");
        else
            std::snprintf(t->days_text[s], sizeof t->days_text[s], "%-2.0d", t->days[s]);
        if (zero6(t->amount[s]))
            std::snprintf(t->amount_text[s], sizeof t->amount_text[s], "0");
        else
            std::snprintf(t->amount_text[s], sizeof t->amount_text[s], "%-20.*f", t->decimals, t->amount[s]);
    }
}

// The cursor may be null when the caller wants just the message. The occurrence is the step
// counted from 1.
void refuse(setdisc_field* cursor, const char* message, const char* field, int occurrence) {
    fpopmsg(message);
    if (cursor) {
        std::snprintf(cursor->name, sizeof cursor->name, "%s", field);
        cursor->occurrence = occurrence;
    }
}

// The field number a form binds to a field and occurrence: the first named
// field of a step is 2 x step - 1, the second 2 x step.
int field_number(const setdisc_field& f, const char* first) {
    // An occurrence outside the steps is pulled to the nearest one. For step 3 the first field is
    // number 5 and the second is 6; a name other than first selects the second.
    const int step = f.occurrence < 1 ? 1 : f.occurrence > SETDISC_STEPS ? SETDISC_STEPS : f.occurrence;
    return 2 * step - (std::strcmp(f.name, first) == 0 ? 1 : 0);
}

// The form of amounts and dates for purchase documents without a category.
void amounts_dates(const char* ledger, setdisc_terms* t) {
    // The form edits the amount texts inside t itself, so F1 has to put back the whole structure.
    const setdisc_terms saved = *t;
    // Dates are edited in a copy and reach the terms with F9, since step_date is what the
    // derivation works from.
    char dates[SETDISC_STEPS][10];
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        std::snprintf(dates[s], sizeof dates[s], "%s", t->step_date[s]);
        if (zero6(t->amount[s]))
            std::snprintf(t->amount_text[s], sizeof t->amount_text[s], "0");
        else
            std::snprintf(t->amount_text[s], sizeof t->amount_text[s], "%-20.*f", t->decimals, t->amount[s]);
    }
    char format[16];
    std::snprintf(format, sizeof format, "N15.%1d", t->decimals);
    openform("amounts_and_dates");
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        usefield(2 * s + 1, "amount", s + 1, field_ref(t->amount_text[s], sizeof t->amount_text[s]), format);
        usefield(2 * s + 2, "date", s + 1, field_ref(dates[s], sizeof dates[s]));
    }
    fkeys(fnkey_prompt({"1", "9"}));
    allowkey({1, 9, 0});
    int start = 1;
    for (;;) {
        newget(start);
        start = 1;
        if (fnkey == 1) {
            *t = saved;
            break;
        }
        if (fnkey != 9) continue;
        for (int s = 0; s < SETDISC_STEPS; ++s) {
            double amount = 0;
            // A text that numchk does not accept leaves the step's previous amount in place.
            if (numchk(rtrim(t->amount_text[s]), t->decimals, &amount) == 0) t->amount[s] = amount;
            std::snprintf(t->step_date[s], sizeof t->step_date[s], "%.9s", dates[s]);
        }
        // With a blank category this turns the dates into days after the document date and copies
        // the amounts into the rates, which is what setdisc_check compares. It has to run after
        // the typed values are stored and before the check.
        setdisc_derive_ledger(ledger, t, "", nullptr);
        format_texts(t);
        // A blank category makes setdisc_check take days and amounts from the numbers instead of
        // the rate and days texts, and name "date" and "amount" as the fields to return to.
        t->category[0] = '\0';
        setdisc_field cursor{};
        if (setdisc_check(ledger, t, &cursor) == -1) break;
        fnkey = 0;
        start = field_number(cursor, "amount");
    }
    allowkey({0});
    closform("amounts_and_dates");
}

// The terms form; 1 after an accepted F9, 0 after F1.
int terms_form(const char* ledger, setdisc_terms* t) {
    // The texts are bound to the form below, so they must hold the current numbers before it is
    // shown.
    format_texts(t);
    openform("sett_disc");
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        usefield(2 * s + 1, "rate", s + 1, field_ref(t->rate_text[s], sizeof t->rate_text[s]));
        usefield(2 * s + 2, "days", s + 1, field_ref(t->days_text[s], sizeof t->days_text[s]));
    }
    fkeys(fnkey_prompt({"1", "9"}));
    allowkey({1, 9, 0});
    int start = 1;
    int result = 0;
    for (;;) {
        // Amounts and dates are not entered here but follow from rate and days, so they are shown
        // again after each refused check, which may have recalculated them.
        for (int s = 0; s < SETDISC_STEPS; ++s) {
            const std::string n = std::to_string(s + 1);
            putfield("sett_disc", "amount" + n, t->amount_text[s]);
            putfield("sett_disc", "ddate" + n, t->step_date[s]);
        }
        newget(start);
        start = 1;
        if (fnkey == 1) break;
        if (fnkey != 9) continue;
        setdisc_field cursor{};
        if (setdisc_check(ledger, t, &cursor) == -1) {
            result = 1;
            break;
        }
        fnkey = 0;
        format_texts(t);
        start = field_number(cursor, "rate");
    }
    allowkey({0});
    closform("sett_disc");
    // The caller sees 9 for accepted terms and 0 after F1, so the F1 that left this form does not
    // also act on the caller's screen.
    fnkey = result ? 9 : 0;
    return result;
}

}  // namespace

// Brings days, dates, rates and amounts of a ledger document into line: stored values win while
// the category is unchanged, a new category replaces them. The new category is not stored here, so
// the caller has to do that afterwards.
void setdisc_derive_ledger(const char* ledger, setdisc_terms* t, const char* category, const void* category_row) {
    const category_steps cat = steps_of(category_row);
    const bool coded = !blank(category);
    const bool changed = !same_category(category, t->category);
    const long doc = datchk(t->doc_date);
    const long due = datchk(t->due_date);
    bool past_due = false;
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        if (coded && (blank(t->step_date[s]) || changed)) {
            t->days[s] = cat.days[s];
            step_date_from_days(t, s, doc);
        } else {
            // A stored date decides the days: document day 100 and step day 130 give 30.
            t->days[s] = blank(t->step_date[s]) ? 0 : static_cast<int32_t>(datchk(t->step_date[s]) - doc);
        }

        if (!coded) {
            // Without a category there are no percentages; the rate carries the amount so that the
            // rate tests of setdisc_check work on amounts.
            t->rate[s] = t->amount[s];
        } else if (zero6(t->amount[s]) && !zero6(t->rate[0]) && is(ledger, "PO") && !changed) {
            // The test looks at the first step's rate, so once that is set the later steps keep
            // their own rates, zero ones included, instead of taking the category's.
            t->amount[s] = pellround(t->base * t->rate[s] / 100, t->decimals);
        } else if (zero6(t->amount[s]) || changed) {
            t->rate[s] = cat.rate[s];
            // A base of 1000 at 2.5 percent gives 25.
            t->amount[s] = pellround(t->base * t->rate[s] / 100, t->decimals);
        } else {
            // A stored amount on a base of nothing has no percentage.
            t->rate[s] = t->base == 0 ? 0 : t->amount[s] / t->base * 100;
        }

        // Only a set due date can be passed; a step without a date is not.
        const long d = blank(t->step_date[s]) ? 0 : datchk(t->step_date[s]);
        if (!coded || due <= 0 || d <= 0) continue;
        // The first step beyond the due date is moved onto it and keeps its rate; later ones
        // beyond it are emptied. With document day 100, due day 130 and steps of 10, 40 and 60
        // days, the first stays, the second becomes 30 days and the third is cleared.
        if (d > due) {
            if (past_due) {
                empty_step(t, s);
            } else {
                t->days[s] = static_cast<int32_t>(due - doc);
                set_date(t->step_date[s], due);
            }
        }
        // d is still the date before the move. A step exactly on the due date counts too, so no
        // later step is moved onto the same day.
        if (d >= due) past_due = true;
    }
}

// Works from days and rates, not from stored dates and amounts: dates and amounts are calculated
// anew for each step. Unlike the ledger derivation it empties a step beyond the due date instead
// of moving it.
void setdisc_derive_order(setdisc_terms* t, const char* category, const void* category_row) {
    const category_steps cat = steps_of(category_row);
    const bool changed = !same_category(category, t->category);
    const long doc = datchk(t->doc_date);
    const long due = datchk(t->due_date);
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        // Zero stands for not set, so a single step left at zero takes the category's value even
        // when the category is unchanged.
        if (t->days[s] == 0 || changed) t->days[s] = cat.days[s];
        step_date_from_days(t, s, doc);
        if (zero6(t->rate[s]) || changed) t->rate[s] = cat.rate[s];
        t->amount[s] = t->base * t->rate[s] / 100;
        if (due > 0 && !blank(t->step_date[s]) && datchk(t->step_date[s]) > due) empty_step(t, s);
    }
}

// Returns -1 for accepted terms, 0 for refused ones with the cursor at the field to correct. It
// also updates the terms step by step, so after a refusal the earlier steps already hold their new
// values.
int setdisc_check(const char* ledger, setdisc_terms* t, setdisc_field* cursor) {
    // The messages are the terms' own, whoever asks.
    app_context_scope app("sy", "settlement_discount", 0);
    const bool coded = !blank(t->category);
    const long doc = datchk(t->doc_date);
    const long due = datchk(t->due_date);
    const bool has_due = due > 0;
    const long span = due - doc;
    const char* days_field = coded ? "days" : "date";
    const char* value_field = coded ? "rate" : "amount";
    for (int i = 0; i < SETDISC_STEPS; ++i) {
        const int n = i + 1;
        if (coded) {
            // Text without a leading number gives 0 days, which the next test refuses when the
            // step has a rate.
            t->days[i] = std::atoi(t->days_text[i]);
            t->rate[i] = numval(rtrim(t->rate_text[i]));
            t->amount[i] = pellround(t->base * t->rate[i] / 100, t->decimals);
        }
        // Without a category, 0 days means a blank date or the document date itself, so an amount
        // on either is refused.
        if (t->days[i] == 0 && t->rate[i] != 0) {
            refuse(cursor, "enter_details", days_field, n);
            return 0;
        }
        // Without a category a step's date must lie from the document date
        // up to the due date (when there is one).
        if (!coded && (t->days[i] < 0 || (has_due && t->days[i] > span))) {
            refuse(cursor, "invalid_date", "date", n);
            return 0;
        }
        // Typed days count forwards from the document date.
        if (coded && t->days[i] < 0) {
            refuse(cursor, "invalid_days", "days", n);
            return 0;
        }
        // For this ledger a first step beyond the due date is a question: key 1 goes back to the
        // days, another key accepts. Later steps with a rate must lie after the first and within
        // the span, so accepting leaves no room for them.
        if (i == 0 && is(ledger, "OP") && t->rate[0] != 0 && t->days[0] != 0 && has_due && t->days[0] > span) {
            allowkey({1, 9, 0});
            const int key = poplist({fmsg("blank_days"), fmsg("list_19c")});
            allowkey({0});
            if (key == 1) {
                if (cursor) {
                    std::snprintf(cursor->name, sizeof cursor->name, "%s", "days");
                    cursor->occurrence = 1;
                }
                return 0;
            }
        }
        if (i > 0) {
            // Steps that carry a value need strictly rising days: 10, 20, 30 passes, 10, 10 does
            // not.
            if (t->rate[i] != 0 && t->days[i] != 0 &&
                (t->days[i] <= t->days[i - 1] || (has_due && t->days[i] > span))) {
                refuse(cursor, coded ? "invalid_days" : "invalid_date", days_field, n);
                return 0;
            }
            // The value may stay level or fall in size from step to step: 5, 3, 3 passes, while 3,
            // 5 puts the cursor on the 3. A zero step before one with a value is refused too, so
            // unused steps come last.
            if (std::fabs(t->rate[i - 1]) < std::fabs(t->rate[i]) || (t->rate[i] > 0 && t->rate[i - 1] < 0)) {
                refuse(cursor, coded ? "invalid_rate" : "invalid_amount", value_field, n - 1);
                return 0;
            }
        }
        // For a negative base the limits are mirrored: on -100 an amount of -120 is too large, and
        // the test after this one refuses +20.
        if ((t->base >= 0 && t->amount[i] > t->base) || (t->base < 0 && t->amount[i] < t->base)) {
            refuse(cursor, "invalid_discount1", value_field, n);
            return 0;
        }
        if ((t->base > 0 && t->amount[i] < 0) || (t->base < 0 && t->amount[i] > 0)) {
            refuse(cursor, "invalid_discount2", value_field, n);
            return 0;
        }
        if (blank(t->step_date[i]) && t->amount[i] != 0)
            std::snprintf(t->step_date[i], sizeof t->step_date[i], "%s", t->doc_date);
        else if (!blank(t->step_date[i]) && datchk(rtrim(t->step_date[i])) < 0) {
            refuse(cursor, "disc_date_invalid", value_field, n);
            return 0;
        }
        // The days decide the final date, and a step of 0 days ends with a blank one.
        set_date(t->step_date[i], t->days[i] == 0 ? 0 : doc + t->days[i]);
    }
    return -1;
}

// Returns -1 when the terms were settled without the terms form, 1 when that form was accepted,
// and 0 when it was left with F1 or the category does not exist.
int setdisc_entry(const char* ledger, setdisc_terms* t, const char* category) {
    app_context_scope app("sy", "settlement_discount", 0);
    const int asked = fnkey;
    cesett_row row{};
    if (blank(category)) {
        // Purchase documents can hold amounts and dates of their own without a category, so these
        // are kept; for other ledgers the terms are cleared.
        if (is(ledger, "PL") || is(ledger, "PO")) {
            t->category[0] = '\0';
            if (asked == 10) amounts_dates(ledger, t);
        } else {
            setdisc_clear(t);
        }
        return -1;
    }
    if (!setdisc_cat_read(category, t->category_handle, &row)) {
        fpopmsg("invalid_setdisc", std::string(rtrim(category)));
        return 0;
    }
    const bool order = is(ledger, "OP") || is(ledger, "SO");
    const bool ledger_doc = is(ledger, "PL") || is(ledger, "SL") || is(ledger, "PO");
    if (ledger_doc) setdisc_derive_ledger(ledger, t, category, &row);
    if (order) setdisc_derive_order(t, category, &row);

    // Key 3 asks for the form on orders and key 10 on ledger documents; a ledger in neither group
    // gets the form without a derivation.
    const bool show = order ? asked == 3 : ledger_doc ? asked == 10 : true;
    // Stored after the derivations, which compare it with the new category; stored earlier, a
    // change would go unnoticed and the old steps would stay.
    std::snprintf(t->category, sizeof t->category, "%.2s", category);
    if (!show) return -1;
    return terms_form(ledger, t);
}
