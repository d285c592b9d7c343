/*
 * Turns the binary numbers and unit codes of contract-billing rows into the texts that edit forms
 * show. Each public function takes one kind of row and reads it at fixed byte offsets, with a
 * number's unit or blank flag in the bytes right after its eight. Quantities take their decimals
 * from the row's usage type, periods and percentages from common formats. With numbers_only set,
 * the unit texts are left as they were. Price categories carry no usage type, so theirs comes from
 * the charge, which is remembered between calls.
 */
#include "common/contracts/billing/edit_texts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/period_units/period_units.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"

namespace {

// Rows are packed without regard to alignment, so the bytes are copied into a double instead of
// being read in place.
double number_at(const char* row, int offset) {
    double value = 0;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}

std::string text_at(const char* row, int offset, int width) { return std::string(rtrim(field_text(row + offset, width))); }

// A zero normally leaves the field empty; show_zero is for numbers where a typed 0 means
// something.
void put_number(char (&out)[RB_NUMBER_TEXT], const char* format, double value, bool show_zero) {
    std::snprintf(out, sizeof out, "%s", rb_fmt_or_blank(format, value, show_zero ? 0 : 1));
}

void put_unit(char (&out)[RB_UNIT_TEXT], const char* row, int offset) {
    std::snprintf(out, sizeof out, "%s", period_unit_text(text_at(row, offset, 3).c_str()));
}

// 'N' in the flag means not blank. A discount of 0 with 'N' was typed and shows as a zero; with
// any other flag the field stays empty.
bool entered(const char* row, int blank_flag_offset) { return row[blank_flag_offset] == 'N'; }

// Without a usage type a number keeps the decimals it has.
std::string usage_format(const std::string& usage_type) {
    return usage_type.empty() ? "%-20f" : rb_utype_printfmt(usage_type.c_str());
}

// The charge whose usage type the price categories take: read again only
// for another charge.
struct remembered_charge {
    std::string key;
    std::string usage_type;
    long reads = 0;
} last_charge;

}  // namespace

void RBChargeTexts(const char* row, rb_charge_texts* t, int numbers_only) {
    const char* whole = rb_multunit_printfmt();
    const std::string usage_type = text_at(row, 155, 10);
    const std::string quantities = usage_format(usage_type);
    put_number(t->charge_lag, whole, number_at(row, 87), false);
    put_number(t->charge_term, whole, number_at(row, 99), false);
    put_number(t->charge_period, whole, number_at(row, 111), false);
    put_number(t->price_period, whole, number_at(row, 172), false);
    put_number(t->invoice_lag, whole, number_at(row, 220), false);
    if (!numbers_only) {
        put_unit(t->charge_lag_mess, row, 95);
        put_unit(t->charge_term_mess, row, 107);
        put_unit(t->charge_period_mess, row, 119);
        put_unit(t->price_period_mess, row, 180);
        put_unit(t->invoice_lag_mess, row, 228);
    }
    // The charge quantity and the discount have a blank flag and can show a typed zero. The
    // minimum and maximum have none, so 0 there reads as no limit and shows empty.
    put_number(t->charge_quantity, quantities.c_str(), number_at(row, 129), entered(row, 137));
    put_number(t->minimum_quantity, quantities.c_str(), number_at(row, 139), false);
    put_number(t->maximum_quantity, quantities.c_str(), number_at(row, 147), false);
    put_number(t->discount_percent, rb_perc_printfmt(), number_at(row, 195), entered(row, 203));
}

void RBPriceCatTexts(const char* row, rb_price_cat_texts* t, const char* usage_type, int numbers_only) {
    std::string type;
    // A null usage_type means the caller does not know it, and the charge is looked up. An empty
    // string is an answer in itself: no usage type, and no read.
    if (usage_type) {
        type = usage_type;
    } else {
        const std::string key = RBKey15_10_10(text_at(row, 0, 15).c_str(), text_at(row, 15, 10).c_str(),
                                              text_at(row, 25, 10).c_str());
        // Price categories of one charge share its 35-character key, so a list of them costs one
        // read. A charge that is not found is remembered too, with an empty type, and the type is
        // kept until a row of another charge comes.
        if (key != last_charge.key) {
            char charge[RB_CHARGE_ROW + 1] = {};
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", key.c_str());
            ++last_charge.reads;
            last_charge.key = key;
            last_charge.usage_type = FileRead(RB_CHARGE, 1, 'D', 1, k, 0, charge, 0) ? text_at(charge, 155, 10) : "";
        }
        type = last_charge.usage_type;
    }
    put_number(t->free_allowance, usage_format(type).c_str(), number_at(row, 97), false);
    put_number(t->allow_period, rb_multunit_printfmt(), number_at(row, 107), false);
    if (!numbers_only) put_unit(t->allow_period_mess, row, 115);
}

// Lets a caller count the lookups: ten categories of the same charge in a row add at most one.
long RBPriceCatChargeReads() { return last_charge.reads; }

void RBCoveredEquipTexts(const char* row, rb_equipment_texts* t, int numbers_only) {
    const char* whole = rb_multunit_printfmt();
    put_number(t->discount_percent, rb_perc_printfmt(), number_at(row, 89), entered(row, 97));
    put_number(t->buy_period, whole, number_at(row, 99), false);
    put_number(t->buy_usage, usage_format(text_at(row, 119, 10)).c_str(), number_at(row, 111), false);
    put_number(t->price_term, whole, number_at(row, 185), false);
    // A count of periods is not a usage quantity, so it takes the plain format whatever usage type
    // the limits have.
    put_number(t->number_of_periods, "%-20f", number_at(row, 197), false);
    const std::string limits = usage_format(text_at(row, 221, 10));
    put_number(t->minimum_quantity, limits.c_str(), number_at(row, 205), false);
    put_number(t->maximum_quantity, limits.c_str(), number_at(row, 213), false);
    if (!numbers_only) {
        put_unit(t->buy_period_mess, row, 107);
        put_unit(t->price_unit_mess, row, 193);
    }
}

void RBSystemTexts(const char* row, rb_system_texts* t, int numbers_only) {
    put_number(t->warranty_term, rb_multunit_printfmt(), number_at(row, 245), false);
    if (!numbers_only) put_unit(t->warranty_term_mess, row, 253);
}

void RBLiveSectionTexts(const char* row, rb_section_texts* t) {
    put_number(t->discount_percent, rb_perc_printfmt(), number_at(row, 51), entered(row, 59));
}

void RBActivityTexts(const char* row, rb_activity_texts* t) {
    put_number(t->quantity, usage_format(text_at(row, 87, 10)).c_str(), number_at(row, 98), false);
}

// RB_NUMBER_TEXT bytes are copied however short the number is, so text must have at least that
// much room.
void RBFormatUsageQty(const char* row, char* text) {
    char out[RB_NUMBER_TEXT];
    put_number(out, usage_format(text_at(row, 58, 10)).c_str(), number_at(row, 50), false);
    std::memcpy(text, out, sizeof out);
}

void RBContractHeaderTexts(const char* row, rb_contract_texts* t, int new_contract, const char* form) {
    const char* whole = rb_multunit_printfmt();
    put_number(t->discount_percent, rb_perc_printfmt(), number_at(row, 348), entered(row, 356));
    put_number(t->maximum_usage, usage_format(text_at(row, 122, 10)).c_str(), number_at(row, 114), false);
    put_number(t->renewal_term, whole, number_at(row, 261), false);
    put_number(t->renewal_notice, whole, number_at(row, 273), false);
    put_number(t->effective_term, whole, number_at(row, 408), false);
    if (!new_contract) {
        put_unit(t->renewal_term_mess, row, 269);
        put_unit(t->renewal_notice_mess, row, 281);
        put_unit(t->effective_unit_mess, row, 416);
        return;
    }
    // A new contract has no stored units yet. They start empty and then take the initial values of
    // the form's fields; without a form they stay empty.
    t->renewal_term_mess[0] = t->renewal_notice_mess[0] = t->effective_unit_mess[0] = '\0';
    if (!form || !*form) return;
    // Opening and reading the form can change errcode, so the caller's value is put back
    // afterwards.
    const int kept = errcode;
    openform(form);
    useform(form);
    getinitval("renewal_term_mess", t->renewal_term_mess);
    getinitval("renewal_notice_mess", t->renewal_notice_mess);
    getinitval("effective_unit_mess", t->effective_unit_mess);
    errcode = kept;
}
