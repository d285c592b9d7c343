// The price categories that price a charge: per category and effective
// date a version with its free allowance and its price bands, a band a
// minimum quantity with a price per quantity.
#pragma once

#include <string>
#include <vector>

#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/maint_context.h"

constexpr int RB_MAX_PRICE_BANDS = 999;

// The bands of the version on the screen, as the texts the clerk edits.
struct rb_band_text {
    char minimum_quantity[RB_NUMBER_TEXT];
    char price[RB_NUMBER_TEXT];
    char price_per[RB_NUMBER_TEXT];
};
struct rb_band_table {
    std::vector<rb_band_text> rows;  // at most RB_MAX_PRICE_BANDS
    int last_used() const { return static_cast<int>(rows.size()) - 1; }
};

// Band columns, for the checks' answers.
enum rb_band_column : int { RB_BAND_MINIMUM = 0, RB_BAND_PRICE = 1, RB_BAND_PRICE_PER = 2 };

// An empty row after row (-1: at the top); false after
// "too_many_price_bands" when the table is full.
bool RBInsertPriceBand(rb_band_table* table, int row);
// Deletes the row: the first band only when the second starts at zero
// ("must_be_zero"), never the only one ("no_prices_left"), nothing beyond
// the last ("no_price_band_to_del"). true when deleted.
bool RBDeletePriceBand(rb_band_table* table, int row);
// Drops the rows whose minimum quantity and price are both blank, then
// checks the rest in order. -1 when valid; else the failing row, with its
// column in *column, after the pop-up. Decimals: of the minimum quantity,
// of the price, of the price per.
int RBValidatePriceBands(rb_band_table* table, int minimum_decimals, int price_decimals, int per_decimals,
                         int* column);

// Key screen of a new version of a price category for the context's
// charge: runs the price-category screen on a valid key. gotkey 1.
void RBEnterPriceCategoryKey(rb_maint_context* context);
// The screen of the context's price category and effective date with its
// bands; form "" opens "enter_price_category". gotkey 9 after a save,
// else 1.
void RBEnterPriceCategory(const char* form, rb_maint_context* context);
// Shows the version on form (when named), asks for confirmation and
// deletes it unless charges depend on it: 1 when deleted.
int RBDeletePriceCat(const char* form, rb_maint_context* context);
// Erases the version's bands and then the version; the key goes to the
// price-category key store. false when an erase failed.
bool RBErasePriceCat(const char* coverage_contract, const char* group, const char* charge, const char* category,
                     long date);
// A period of a quantity and unit that fits a charge period: the same
// unit, not shorter, and a whole multiple of it (whole parts compared).
bool RBPeriodFits(double period, const char* unit, double charge_period, const char* charge_unit);
// True when the allowance period of the version is 0, or is in the unit
// of the context's charge period, not shorter and a whole multiple of it.
bool RBPriceCatPeriodFits(const rb_maint_context* context, const char* price_cat_row);
// The check of a new version's date against the previous version of the
// same category: 1 when it may start on date, else 0 after
// "before_last_eff_to" with the previous version's end.
int RBCheckPriceCatVersionDate(const rb_maint_context* context, const char* category, long date);
