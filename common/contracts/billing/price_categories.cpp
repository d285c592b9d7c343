/*
 * Lets a clerk key, change, page through and delete the dated versions of a charge's price
 * category, each with its table of quantity bands. RBEnterPriceCategoryKey settles category and
 * date and hands over to RBEnterPriceCategory, which loads the version into a category_screen and
 * loops over the function keys. Typed text travels from page_rows into the band table through
 * take_page and back through give_page; validation sits between the two, and save_version writes
 * the result in one transaction. Callers learn the outcome from gotkey and fnkey, the key stores
 * and the context's stop flag.
 */
#include "common/contracts/billing/price_categories.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/period_units/period_units.h"
#include "common/contracts/billing/allowed_price_cats.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_erase.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/tables/generic.h"

namespace {

constexpr const char* kForm = "enter_price_category";
constexpr const char* kCategoryType = "032";
// The version is read and rewritten through this slot; walks over the bands use kBandSlot, so they
// do not move the row held here.
constexpr int kWriteSlot = 2;
constexpr int kBandSlot = 4;
constexpr int kMaxPageRows = 24;

// Offsets of rbprcat.m and rbprban.m.
constexpr int kEffectiveTo = 52, kDescription = 56, kFreeAllowance = 97, kAllowanceType = 105, kAllowPeriod = 107,
              kAllowUnit = 115, kBandType = 119, kPriceBasis = 121;
constexpr int kBandMinimum = 55, kBandPrice = 63, kBandPer = 71;
// Offsets of rbcharg.m read here.
constexpr int kChargeEffectiveFrom = 77, kChargePeriod = 111, kChargePeriodUnit = 119, kChargeUsageType = 155,
              kChargeDefCategory = 184;

// Field numbers of the category fields; the band rows follow.
enum : int {
    F_ALLOW_PERIOD = 1,
    F_ALLOW_PERIOD_MESS,
    F_EFFECTIVE_TO,
    F_DESCRIPTION,
    F_ALLOWANCE_TYPE,
    F_FREE_ALLOWANCE,
    F_BAND_TYPE,
    F_PRICE_BASIS,
    F_PAGE_NO,
    // Has to stay last: band row i takes three numbers from F_FIRST_BAND + 3 * i on. With the
    // first band at 10, the price of the second row is 10 + 3 + 1 = 14.
    F_FIRST_BAND,
};

bool blank(const char* text) { return trim(text ? text : "").empty(); }

// The date is part of the key, so the same category may stand on a charge several times, once for
// each starting date.
std::string version_key(const rb_maint_context* c, const char* category, long date) {
    return RBKey15_10x3Seq(c->coverage_contract, c->coverage_group, c->charge, category, date);
}

bool read_version(const rb_maint_context* c, const char* category, long date, int slot, char* row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", version_key(c, category, date).c_str());
    return FileRead(RB_PRICE_CAT, slot, 'D', 1, key, 0, row, 0) != 0;
}

// Fills the context's charge_row, from which the period checks, the default category and the usage
// type are taken later. It has to run before any of them.
bool read_charge(rb_maint_context* c) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", RBKey15_10_10(c->coverage_contract, c->coverage_group, c->charge));
    return FileRead(RB_CHARGE, 1, 'D', 1, key, 0, c->charge_row, 0) != 0;
}

// The release comes first because take warns about a previous lock whenever a key is still
// remembered, even the same one. Taking the locks again also reads the context's rows afresh. If a
// lock is refused now, the context's stop flag is set.
void relock(rb_maint_context* c) {
    RBContractMaintLock('U', c, -1);
    RBContractMaintLock('L', c, -1);
}

// Day 0 or less means no date and gives an empty text.
std::string date_text(long day) { return day > 0 ? datconv(day) : std::string(); }

// The contract that takes the shared group on ("" none).
std::string contract_using(const char* group) {
    char contract[16] = {};
    return rb_contract_of_covgp(group, contract) ? std::string(rtrim(contract)) : std::string();
}

// Under a contract of its own, a version is in use once charges were raised from it. A shared
// group has a blank coverage contract; there the whole group counts as in use as soon as a
// contract has taken it on, whichever category is asked about.
bool version_in_use(const rb_maint_context* c, const char* category, int include_reversed) {
    if (!blank(c->coverage_contract))
        return RBHasActualCharges(c->coverage_contract, "", c->coverage_group, c->charge, category, "", "",
                                  include_reversed, 0);
    return !contract_using(c->coverage_group).empty();
}

// The versions of the category on the charge, ascending by date.
std::vector<std::pair<long, long>> versions_of(const rb_maint_context* c, const char* category) {
    std::vector<std::pair<long, long>> found;  // date, effective to
    char row[RB_PRICE_CAT_ROW + 1] = {};
    for (int first = 1; RBNextPriceCat(1, c->coverage_contract, c->coverage_group, c->charge, category, row, &first);)
        found.emplace_back(ExtractPriceCatDate(row, RB_PRICE_CAT), rb_day(row, kEffectiveTo));
    return found;
}

// The key fields come from the context, so it must still name the deleted version when this runs.
void log_deletion(const rb_maint_context* c) {
    const app_context_scope app("rb", "system", 0);
    gettime();
    sysopen();
    useprint("system_log_2");
    printfld("price_cat_deleted", "coverage_contract", std::string(rtrim(c->coverage_contract)), "coverage_group",
             std::string(rtrim(c->coverage_group)), "charge_number", std::string(rtrim(c->charge)), "price_category",
             std::string(rtrim(c->price_cat)), "effective_from", date_text(c->price_cat_date), "date",
             std::string(sysdate), "time", std::string(systime), "who", ch_getuser());
    endprint("system_log_2");
    sysclose();
}

// A number of a band as its text at decimals; "" stays blank.
bool band_number(const char* text, int decimals, double* value) {
    // Gives no message of its own. Validation and saving both parse through here with the same
    // decimals, so a text that passed the check gives the same value when it is written.
    return rb_valid_number(text, value, decimals, RB_QUIET | RB_BLANK_OK | RB_ZERO_OK, "") != 0;
}

// The price-per text is left out on purpose of the test: a row that has nothing else counts as
// blank and is dropped by validation.
bool band_blank(const rb_band_text& b) { return blank(b.minimum_quantity) && blank(b.price); }

// What the screen holds of a version, to tell whether F1 loses changes.
struct version_snapshot {
    // Two snapshots are equal when all members are equal, so a field added to the screen must be
    // added here and in snapshot(), or a change to it would be abandoned without a question.
    long effective_to = 0;
    std::string description, allowance_type, band_type, price_basis, unit;
    std::string free_allowance, allow_period;
    std::vector<std::string> bands;
    bool operator==(const version_snapshot&) const = default;
};

// Brings a number to one spelling, so that retyping is not taken for a change: at 2 decimals both
// 5 and 5.00 become 5.00. A blank stays apart from 0.
std::string number_key(const char* text, int decimals) {
    double value = 0;
    if (blank(text)) return "";
    // Text that is no number is compared as typed, so it still shows up as a change.
    if (!band_number(text, decimals, &value)) return std::string(trim(text));
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals < 0 ? 6 : decimals, value);
    return out;
}

// The state of one version's screen.
struct category_screen {
    rb_maint_context* c = nullptr;
    // The stored form of the version. Validation puts the allowance, its period and unit into it,
    // and saving puts in the other category fields.
    char row[RB_PRICE_CAT_ROW + 1] = {};
    bool exists = false;
    rb_price_cat_texts texts{};
    char description[41] = {}, allowance_type[2] = {}, band_type[2] = {}, price_basis[4] = {};
    long effective_to = 0;
    // The whole table in screen order. page_rows is just the window on show, and an edit made
    // there is not in this table until take_page has run.
    rb_band_table bands;
    std::vector<rb_band_text> page_rows;  // the texts bound on the page
    // Kept at 1 or more, since the page arithmetic divides by it.
    int rows_per_page = 1;
    int page = 1;
    // A copy of page for the screen field; give_page sets it, and typing cannot change it.
    int page_no = 1;
    std::string usage_type;
    int unit_decimals = 0, value_decimals = 2, usage_decimals = 0;
    version_snapshot stored;

    // A new version or a percentage uses the percentage decimals, an amount on a stored version
    // those of the usage type. It is worked out at each call, so changing the type changes how the
    // same text is checked.
    int allowance_decimals() const {
        return (!exists || allowance_type[0] == '%') ? rb_perc_decimals() : usage_decimals;
    }
    // Index in the table of the page's top row: page 3 at 8 rows a page starts at 16.
    int first_row() const { return (page - 1) * rows_per_page; }

    // Reads the band table and not page_rows, so take_page has to come first or the edits on the
    // current page are missed.
    version_snapshot snapshot() const {
        version_snapshot s;
        s.effective_to = effective_to;
        s.description = rtrim(description);
        s.allowance_type = rtrim(allowance_type);
        s.band_type = rtrim(band_type);
        s.price_basis = rtrim(price_basis);
        char code[4] = {};
        // The unit is compared by its code, so two wordings of the same unit count as equal.
        period_unit_parse("", texts.allow_period_mess, code,
                          PERIOD_QUIET | PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK);
        s.unit = code;
        s.free_allowance = number_key(texts.free_allowance, allowance_decimals());
        s.allow_period = number_key(texts.allow_period, 0);
        for (const auto& b : bands.rows) {
            // An empty row that was inserted and left alone is not a change.
            if (band_blank(b)) continue;
            s.bands.push_back(number_key(b.minimum_quantity, unit_decimals) + "|" +
                              number_key(b.price, value_decimals) + "|" + number_key(b.price_per, usage_decimals));
        }
        return s;
    }
};

// The page's texts into the table (rows typed beyond the last used one
// extend it), then the table tidied of blank rows at its end.
void take_page(category_screen* s) {
    const int first = s->first_row();
    for (int i = 0; i < s->rows_per_page; ++i) {
        const int index = first + i;
        if (index >= RB_MAX_PRICE_BANDS) break;
        const rb_band_text& typed = s->page_rows[static_cast<size_t>(i)];
        // Inside the table the typed row replaces the old one even when it is blank; that is how
        // clearing a row's fields reaches the table.
        if (index < static_cast<int>(s->bands.rows.size())) {
            s->bands.rows[static_cast<size_t>(index)] = typed;
        } else if (!band_blank(typed)) {
            // Rows skipped by the clerk become blank rows in between: with 2 bands and text typed
            // in the fifth row, the table grows to 5 and indexes 2 and 3 stay blank until
            // validation removes them.
            s->bands.rows.resize(static_cast<size_t>(index) + 1);
            s->bands.rows[static_cast<size_t>(index)] = typed;
        }
    }
    // Unlike band_blank alone, this also looks at the price-per text, so a last row that still
    // holds one is kept for the clerk to complete.
    while (!s->bands.rows.empty() && band_blank(s->bands.rows.back()) && blank(s->bands.rows.back().price_per))
        s->bands.rows.pop_back();
}

// The way back from table to screen. It must follow each change of page or table, because the next
// take_page would otherwise write the old texts over the wrong rows.
void give_page(category_screen* s) {
    const int first = s->first_row();
    for (int i = 0; i < s->rows_per_page; ++i) {
        const int index = first + i;
        rb_band_text& shown = s->page_rows[static_cast<size_t>(i)];
        if (index < static_cast<int>(s->bands.rows.size()))
            shown = s->bands.rows[static_cast<size_t>(index)];
        else
            shown = rb_band_text{};
    }
    s->page_no = s->page;
}

// Runs again before every input, since the page's rows, the locks and the allowance format may
// have changed. The fields are tied to the buffers of the screen state, so those buffers must stay
// in place while the form is read.
void bind(category_screen* s, bool protect_allowance, bool display_only) {
    const std::string lock = display_only ? "-" : "";
    // The allowance period can be shut on its own while the rest of the category stays open to
    // change.
    const std::string period_lock = (display_only || protect_allowance) ? "-" : "";
    usefield(F_ALLOW_PERIOD, "allow_period", 0, s->texts.allow_period, period_lock + "N20.0");
    usefield(F_ALLOW_PERIOD_MESS, "allow_period_mess", 0, s->texts.allow_period_mess, period_lock + "S78");
    usefield(F_EFFECTIVE_TO, "effective_to", 0, &s->effective_to, lock + "D8");
    usefield(F_DESCRIPTION, "description", 0, s->description, lock + "S40");
    usefield(F_ALLOWANCE_TYPE, "allowance_type", 0, s->allowance_type, lock + "S1");
    char format[16];
    // The number format follows allowance_decimals(), so a change of allowance type takes effect
    // here at the next round.
    std::snprintf(format, sizeof format, "%sN20.%d", lock.c_str(), s->allowance_decimals());
    usefield(F_FREE_ALLOWANCE, "free_allowance", 0, s->texts.free_allowance, format);
    usefield(F_BAND_TYPE, "band_type", 0, s->band_type, lock + "U1");
    usefield(F_PRICE_BASIS, "price_basis_code", 0, s->price_basis, lock + "U3");
    usefield(F_PAGE_NO, "page_no", 0, &s->page_no, "-N4");
    for (int i = 0; i < s->rows_per_page; ++i) {
        rb_band_text& b = s->page_rows[static_cast<size_t>(i)];
        // Rows that would reach the table's limit take nothing.
        const bool beyond = s->first_row() + i >= RB_MAX_PRICE_BANDS;
        const std::string row_lock = (display_only || beyond) ? "-" : "";
        // The inverse of the sum that turns a field number back into a band index in the key loop;
        // the two must change together.
        const int n = F_FIRST_BAND + i * 3;
        usefield(n, "minimum_quantity", i + 1, b.minimum_quantity, row_lock + "S20");
        usefield(n + 1, "price", i + 1, b.price, row_lock + "S20");
        usefield(n + 2, "price_per", i + 1, b.price_per, row_lock + "S20");
    }
}

// The checks of the category fields: -1 valid, else the field.
int validate_category(category_screen* s) {
    // Besides checking, this writes the parsed allowance, period and unit into the row.
    // save_version does not put those three itself, so it may run only after this has passed.
    rb_maint_context* c = s->c;
    if (!chk_date_range(c->price_cat_date, s->effective_to, "", "", nullptr, 0)) return F_EFFECTIVE_TO;
    // An end date of 0 leaves the version open-ended, and no later version is looked at.
    if (s->effective_to > 0) {
        for (const auto& [date, end] : versions_of(c, c->price_cat)) {
            (void)end;
            // The version itself is left out because its date is not later than its own. With a
            // next version starting on 1 July, an end on 30 June passes and one on 1 July is
            // refused, so two versions do not share a day.
            if (date > c->price_cat_date && date <= s->effective_to) {
                fpopmsg("after_next_eff_from", date_text(date));
                return F_EFFECTIVE_TO;
            }
        }
    }
    // An empty text is handed over as a blank. Only the allowance type, checked next, is given
    // RB_BLANK_OK.
    if (!rb_valid_char("BC", s->band_type[0] ? s->band_type[0] : ' ', "band_type", 0)) return F_BAND_TYPE;
    if (!rb_valid_char("%", s->allowance_type[0] ? s->allowance_type[0] : ' ', "allowance_type", RB_BLANK_OK))
        return F_ALLOWANCE_TYPE;
    double allowance = 0;
    if (!rb_valid_number(s->texts.free_allowance, &allowance, s->allowance_decimals(), RB_BLANK_OK | RB_ZERO_OK,
                         "free_allowance"))
        return F_FREE_ALLOWANCE;
    double period = 0;
    char unit[4] = {};
    // Any nonzero answer is a failure; one that does not name the unit field puts the cursor on
    // the period.
    if (const int field = period_unit_get("allow_period", "allow_period_mess", s->texts.allow_period, &period,
                                          s->texts.allow_period_mess, unit, PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK))
        return field == F_ALLOW_PERIOD_MESS ? F_ALLOW_PERIOD_MESS : F_ALLOW_PERIOD;
    // Put into the row before the next check, because RBPriceCatPeriodFits reads the period and
    // unit from there.
    rb_put_number(s->row, kFreeAllowance, allowance);
    rb_put_number(s->row, kAllowPeriod, period);
    rb_put_text(s->row, kAllowUnit, 3, unit);
    if (!RBPriceCatPeriodFits(c, s->row)) {
        fpopmsg("allow_charge_per_err");
        return F_ALLOW_PERIOD;
    }
    // A percentage allowance with a unit counts per charge period.
    if (s->allowance_type[0] == '%' && unit[0] &&
        (static_cast<long>(period) != static_cast<long>(rb_number(c->charge_row, kChargePeriod)) ||
         rtrim(unit) != rb_text(c->charge_row, kChargePeriodUnit, 3))) {
        // A percentage is stricter than an amount: for a charge period of 3 months, an allowance
        // period of 6 months passes the check above but is refused here, and only 3 months will
        // do. Without a unit the test does not apply.
        fpopmsg("allowance_type_error");
        return F_ALLOWANCE_TYPE;
    }
    return -1;
}

// The category fields and then the bands; the page moves to a failing
// band. -1 when all pass, else the field to go to.
int validate_screen(category_screen* s) {
    // The page has to be in the table first, since the bands are checked there and not on the
    // screen.
    take_page(s);
    if (const int field = validate_category(s); field != -1) {
        give_page(s);
        return field;
    }
    int column = 0;
    const int failed = RBValidatePriceBands(&s->bands, s->unit_decimals, s->value_decimals, s->usage_decimals, &column);
    if (failed >= 0) {
        // With 8 rows a page, a failure in band index 10 moves to page 2 and its third row, whose
        // first field is 10 + 2 * 3 = 16; the column is added to that.
        s->page = failed / s->rows_per_page + 1;
        give_page(s);
        return F_FIRST_BAND + (failed % s->rows_per_page) * 3 + column;
    }
    // Needed after success too: the check may have removed blank rows, and the rows below them
    // have moved up.
    give_page(s);
    return -1;
}

// The version and its bands, in one transaction: bands renumbered from 1
// in screen order, those numbered beyond erased. false after a pop-up when
// a write failed (nothing of it is kept).
bool save_version(category_screen* s) {
    // Expects a screen that validate_screen has just passed, as the results of parsing the numbers
    // are not looked at again here.
    rb_maint_context* c = s->c;
    rb_put_day(s->row, kEffectiveTo, s->effective_to);
    rb_put_text(s->row, kDescription, 40, s->description);
    rb_put_text(s->row, kAllowanceType, 1, s->allowance_type);
    rb_put_text(s->row, kBandType, 1, s->band_type);
    rb_put_text(s->row, kPriceBasis, 3, s->price_basis);
    // Opened ahead of the first write, so that the allowed category, the version and its bands
    // stand or fall together.
    dbi_transaction transaction;
    if (!s->exists) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", RBKey15_10_10(c->coverage_contract, c->coverage_group, c->price_cat));
        // A new version may bring a category that the group does not list yet; the list entry is
        // then written along with it, under the version's description.
        if (!FileFindKey(RB_ALLOWED_PRICE_CAT, 1, 'D', 1, key)) {
            char allowed[RB_ALLOWED_PRICE_CAT_ROW + 1] = {};
            RBInitAllowedPriceCat(c->coverage_contract, c->coverage_group, c->price_cat, allowed);
            rb_put_text(allowed, 36, 40, s->description);
            if (!FileWrite(RB_ALLOWED_PRICE_CAT, kWriteSlot, allowed, 0)) {
                fpopmsg("rb_write_failed", "rballpc.m", errcode);
                transaction.abort();
                return false;
            }
            RBAPKeyStore(key, 'S', 1, nullptr);
        }
        if (!FileWrite(RB_PRICE_CAT, kWriteSlot, s->row, 0)) {
            // Kept before the abort, so that the message reports the failed write and nothing the
            // abort may have left behind.
            const int status = errcode;
            transaction.abort();
            if (status == DUPLICATE)
                fpopmsg("price_cat_exists");
            else
                fpopmsg("rb_write_failed", "rbprcat.m", status);
            return false;
        }
    } else if (!FileRewrite(RB_PRICE_CAT, kWriteSlot, s->row)) {
        fpopmsg("rb_write_failed", "rbprcat.m", errcode);
        transaction.abort();
        return false;
    }
    long number = 0;
    for (const auto& b : s->bands.rows) {
        // Skipped rows use up no number, so the stored bands run from 1 without gaps. The erasing
        // loop below depends on that.
        if (blank(b.minimum_quantity)) continue;
        ++number;
        char band_no[24];
        std::snprintf(band_no, sizeof band_no, "%ld", number);
        const std::string key = RBKey15_10x3SeqNum(c->coverage_contract, c->coverage_group, c->charge, c->price_cat,
                                                   c->price_cat_date, band_no);
        char band[RB_PRICE_BAND_ROW + 1] = {};
        char k[RECORD_KEY_MAX + 1];
        std::snprintf(k, sizeof k, "%s", key.c_str());
        // An existing band is read in full first, so that the rewrite changes its three numbers
        // and leaves the rest of the row as it was.
        const bool had = FileRead(RB_PRICE_BAND, kWriteSlot, 'D', 1, k, 1, band, 0) != 0;
        if (!had) {
            std::memset(band, 0, sizeof band);
            // In a new row the key takes the leading bytes, and zeros follow it.
            std::memcpy(band, key.data(), key.size());
        }
        double minimum = 0, price = 0, per = 0;
        band_number(b.minimum_quantity, s->unit_decimals, &minimum);
        band_number(b.price, s->value_decimals, &price);
        band_number(b.price_per, s->usage_decimals, &per);
        // A blank or zero price-per is stored as 1, which makes the price one for a single unit.
        if (per == 0) per = 1;
        rb_put_number(band, kBandMinimum, minimum);
        rb_put_number(band, kBandPrice, price);
        rb_put_number(band, kBandPer, per);
        const int ok = had ? FileRewrite(RB_PRICE_BAND, kWriteSlot, band) : FileWrite(RB_PRICE_BAND, kWriteSlot, band, 0);
        if (!ok) {
            // Taken back before the clerk reads it, so that no write of the
            // category stays open while he does.
            const int status = errcode;
            transaction.abort();
            fpopmsg("rb_write_failed", "rbprban.m", status);
            return false;
        }
        // Copied again from the string, as the read above was given this buffer to work with.
        std::snprintf(k, sizeof k, "%s", key.c_str());
        RBPBKeyStore(k, 'S', had ? 0 : 1, nullptr);
    }
    // Shortening a table from 5 bands to 3 erases 4 and 5; number 6 is then not found and ends the
    // loop.
    for (long extra = number + 1; extra <= RB_MAX_PRICE_BANDS; ++extra) {
        char band_no[24];
        std::snprintf(band_no, sizeof band_no, "%ld", extra);
        const std::string key = RBKey15_10x3SeqNum(c->coverage_contract, c->coverage_group, c->charge, c->price_cat,
                                                   c->price_cat_date, band_no);
        const int erased = RBEraseExact(RB_PRICE_BAND, key.c_str(), "rbprban.m", 1);
        if (erased == 0) break;
        if (erased < 0) {
            transaction.abort();
            return false;
        }
    }
    if (transaction.commit() < 0) {
        fpopmsg("rb_write_failed", "rbprcat.m", errcode);
        return false;
    }
    char stored[RECORD_KEY_MAX + 1];
    std::snprintf(stored, sizeof stored, "%s", version_key(c, c->price_cat, c->price_cat_date).c_str());
    // Done after the commit, so the version is not announced to the caller when the commit fails.
    // Marker 1 means new and 0 changed.
    RBPCKeyStore(stored, 'S', s->exists ? 0 : 1, nullptr);
    // A lock refused here does not undo the save: the answer is still true, and the refusal shows
    // in the context's stop flag.
    relock(c);
    return true;
}

bool is_band_field(int field) { return field >= F_FIRST_BAND; }

// The context's category is on the group's allowed list (no pop-up).
bool category_allowed(const rb_maint_context* c) {
    // Looks up the same key that save_version uses for the list entry and reads no row.
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", RBKey15_10_10(c->coverage_contract, c->coverage_group, c->price_cat));
    return FileFindKey(RB_ALLOWED_PRICE_CAT, 1, 'D', 1, key) != 0;
}

}  // namespace

// ---------------------------------------------------------------- band table

bool RBInsertPriceBand(rb_band_table* table, int row) {
    // The full table is refused before anything moves.
    if (static_cast<int>(table->rows.size()) >= RB_MAX_PRICE_BANDS) {
        fpopmsg("too_many_price_bands");
        return false;
    }
    // The new row goes below the given one, and row -1 puts it at the top. In a table of 3,
    // inserting at row 1 makes a blank row 2 and the old row 2 becomes row 3.
    const int at = row + 1 < 0 ? 0 : row + 1;
    if (at >= static_cast<int>(table->rows.size()))
        table->rows.resize(static_cast<size_t>(at) + 1);
    else
        table->rows.insert(table->rows.begin() + at, rb_band_text{});
    return true;
}

// Changes the table in memory only; the stored bands follow when the version is saved and
// renumbered.
bool RBDeletePriceBand(rb_band_table* table, int row) {
    if (row < 0 || row > table->last_used()) {
        fpopmsg("no_price_band_to_del");
        return false;
    }
    // A version keeps at least one band. This test also has to precede the next one, which reads
    // row 1.
    if (table->last_used() == 0) {
        fpopmsg("no_prices_left");
        return false;
    }
    // The first band must start at quantity 0, so it can go only if the second one starts there
    // too. With minimums 0 and 10 the deletion is refused; with 0 and 0 it is done.
    if (row == 0) {
        double second = 0;
        if (!band_number(table->rows[1].minimum_quantity, -1, &second) || blank(table->rows[1].minimum_quantity) ||
            second != 0) {
            fpopmsg("must_be_zero");
            return false;
        }
    }
    table->rows.erase(table->rows.begin() + row);
    return true;
}

// Removes blank rows for good and then checks, so the row it returns is an index into the
// shortened table. The column is set only when a check fails.
int RBValidatePriceBands(rb_band_table* table, int minimum_decimals, int price_decimals, int per_decimals,
                         int* column) {
    auto& rows = table->rows;
    for (size_t i = 0; i < rows.size();) {
        // The index stays put after an erase, because the next row has moved into its place.
        if (band_blank(rows[i]))
            rows.erase(rows.begin() + static_cast<long>(i));
        else
            ++i;
    }
    auto fail = [&](int row, int col, const char* message) {
        fpopmsg(message);
        *column = col;
        return row;
    };
    if (rows.empty()) return fail(0, RB_BAND_MINIMUM, "no_prices");
    std::vector<double> minimum(rows.size(), 0);
    // All texts are parsed before the order is checked, since that check looks one row ahead. A
    // blank price-per passes here.
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        const rb_band_text& b = rows[i];
        if (blank(b.minimum_quantity)) return fail(r, RB_BAND_MINIMUM, "quantity_not_entered");
        if (blank(b.price)) return fail(r, RB_BAND_PRICE, "price_not_entered");
        if (!band_number(b.minimum_quantity, minimum_decimals, &minimum[i]))
            return fail(r, RB_BAND_MINIMUM, "invalid_quantity");
        double value = 0;
        if (!band_number(b.price, price_decimals, &value)) return fail(r, RB_BAND_PRICE, "invalid_price");
        if (!band_number(b.price_per, per_decimals, &value)) return fail(r, RB_BAND_PRICE_PER, "invalid_price_per");
    }
    if (minimum[0] != 0) return fail(0, RB_BAND_MINIMUM, "must_be_zero");
    for (size_t i = 1; i < rows.size(); ++i) {
        const bool above_previous = minimum[i] > minimum[i - 1];
        const bool below_next = i + 1 >= rows.size() || minimum[i] < minimum[i + 1];
        // Minimums must rise strictly. For 0, 30, 20 the middle row is reported, as 30 is not
        // below its successor; for 0, 10, 10 it is the middle row as well.
        if (!above_previous || !below_next) return fail(static_cast<int>(i), RB_BAND_MINIMUM, "quantity_out_of_seq");
    }
    return -1;
}

// ---------------------------------------------------------------- versions

bool RBPeriodFits(double period, const char* unit, double charge_period, const char* charge_unit) {
    // Units are compared as codes and not converted, so periods in different units do not fit even
    // if they are equally long.
    if (rtrim(unit ? unit : "") != rtrim(charge_unit ? charge_unit : "")) return false;
    const long whole = static_cast<long>(period), charge = static_cast<long>(charge_period);
    // Also keeps the division below from meeting a zero.
    if (charge <= 0) return false;
    // Whole multiples of the charge period fit: for 3 months, 3, 6 and 9 do and 4 does not.
    // Decimals were cut off before, and the first test keeps out 0, which would divide evenly.
    return whole >= charge && whole % charge == 0;
}

bool RBPriceCatPeriodFits(const rb_maint_context* context, const char* price_cat_row) {
    const double allowance_period = rb_number(price_cat_row, kAllowPeriod);
    // No allowance period means there is nothing to fit, whatever the charge says. Otherwise
    // charge_row must have been read already.
    if (allowance_period == 0) return true;
    return RBPeriodFits(allowance_period, rb_text(price_cat_row, kAllowUnit, 3).c_str(),
                        rb_number(context->charge_row, kChargePeriod),
                        rb_text(context->charge_row, kChargePeriodUnit, 3).c_str());
}

int RBCheckPriceCatVersionDate(const rb_maint_context* context, const char* category, long date) {
    long previous_end = 0;
    bool has_previous = false;
    for (const auto& [from, end] : versions_of(context, category)) {
        // The list runs upwards by date, so on leaving the loop previous_end belongs to the
        // nearest earlier version.
        if (from >= date) break;
        has_previous = true;
        previous_end = end;
    }
    // If the previous version ends on 30 June, a start on 30 June is refused and one on 1 July is
    // accepted. An end of 0 is open and does not stand in the way.
    if (has_previous && previous_end != 0 && previous_end >= date) {
        fpopmsg("before_last_eff_to", date_text(previous_end));
        return 0;
    }
    return 1;
}

// Asks for category and date until they hold up, runs the version screen once and returns. It
// leaves gotkey and fnkey at 1 on each way out, so callers cannot tell a save from an abandon by
// them.
void RBEnterPriceCategoryKey(rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    const bool read_only = context->group_read_only != 0;
    if (read_only) {
        // A read-only group is not locked by the screens around this one, so its lock is wanted
        // just for this entry and given back at the end.
        context->group_lock.wanted = 1;
        if (!RBContractMaintLock('L', context, RB_COVERAGE_GROUP) && context->lock_failure == -2) {
            context->group_lock.wanted = 0;
            // Clearing the stop flag confines the refusal to this entry; otherwise the screens
            // above would unwind as well.
            context->stop = 0;
            gotkey = fnkey = 1;
            return;
        }
    }
    read_charge(context);
    const std::string default_category = rb_text(context->charge_row, kChargeDefCategory, 10);
    const long charge_from = rb_day(context->charge_row, kChargeEffectiveFrom);
    if (blank(context->price_cat)) {
        std::snprintf(context->price_cat, sizeof context->price_cat, "%s", default_category.c_str());
        context->price_cat_date = charge_from;
    }
    bool accept_at_once = false;
    // A charge whose default category has no version yet gets one straight away: the first round
    // of the loop acts as if F9 had been pressed. Without a charge date to start from, the clerk
    // is asked as usual.
    if (!default_category.empty() && RBCountPriceCats('N', context->coverage_contract, context->coverage_group,
                                                      context->charge, default_category.c_str()) == 0) {
        std::snprintf(context->price_cat, sizeof context->price_cat, "%s", default_category.c_str());
        context->price_cat_date = charge_from;
        accept_at_once = charge_from > 0;
    }
    // Under a read-only group only a category not yet on the allowed list can be entered, so the
    // default is withdrawn and the clerk must choose.
    if (read_only) std::memset(context->price_cat, 0, sizeof context->price_cat), accept_at_once = false;
    openform(kForm);
    RBShowKeyFields(kForm, context);
    for (;;) {
        int key = 9;
        if (!accept_at_once) {
            fkeys(fnkey_prompt({"f1_abandon", "2", "f9_accept"}));
            allowkey({1, 2, 9, 0});
            usefield(1, "price_category", 0, field_ref(context->price_cat, sizeof context->price_cat), "U10");
            usefield(2, "effective_from", 0, &context->price_cat_date, "D8");
            key = newget(1, 0);
            allowkey({0});
        }
        // Used up in the first round: if a later check refuses the default, the next round prompts
        // the clerk instead of looping.
        accept_at_once = false;
        if (key == 1) {
            // F1 is refused while the charge has no version at all, unless a lost lock has already
            // set the stop flag.
            if (RBCountPriceCats('N', context->coverage_contract, context->coverage_group, context->charge, "") == 0 &&
                !context->stop) {
                fpopmsg("must_enter_price_cat");
                context->price_cat_date = charge_from;
                continue;
            }
            break;
        }
        if (key == 2) {
            if (fieldnum == 1) {
                const int choice = pcselbrw_list({"br_narr_codes_file", "br_alld_pr_cats_file"});
                // The browses work on a copy, and the context changes only when one of them
                // answers -1.
                char category[11] = {};
                std::snprintf(category, sizeof category, "%s", context->price_cat);
                if ((choice == 2 && RBNarrativeCode(category, kCategoryType) == -1) ||
                    (choice == 3 && RBPriceCatBrowse(context->coverage_contract, context->coverage_group, category) == -1))
                    std::snprintf(context->price_cat, sizeof context->price_cat, "%s", category);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (key != 9) continue;
        if (read_only && !blank(context->price_cat) && category_allowed(context)) {
            fpopmsg("cat_already_allowed", std::string(rtrim(context->price_cat)));
            continue;
        }
        if (blank(context->price_cat)) {
            fpopmsg("price_category_blank");
            continue;
        }
        if (context->price_cat_date <= 0) {
            fpopmsg("date_not_entered");
            continue;
        }
        // The context's category must also pass this check; -1 sends the clerk back to the prompt.
        if (RBCheckPriceCatAllowed(context, 1) == -1) continue;
        char existing[RB_PRICE_CAT_ROW + 1] = {};
        // A version that exists is opened for change without the date check; that check is for a
        // new one, which must start after its predecessor ends.
        if (!read_version(context, context->price_cat, context->price_cat_date, 1, existing) &&
            !RBCheckPriceCatVersionDate(context, context->price_cat, context->price_cat_date))
            continue;
        RBEnterPriceCategory(kForm, context);
        // With the date at 0, a later entry does not pass until a date is keyed or the default
        // supplies one.
        context->price_cat_date = 0;
        break;
    }
    closform(kForm);
    if (read_only) {
        // Saving or deleting takes the locks again, and the group's may be refused then; that
        // alone does not unwind the callers.
        if (context->stop && context->lock_failure == -2) context->stop = 0;
        if (!context->stop) {
            // Called only with stop at 0, since a release resets the flag and would hide a refused
            // contract or system lock from the callers.
            RBContractMaintLock('U', context, RB_COVERAGE_GROUP);
            context->group_lock.wanted = 0;
        }
    }
    gotkey = fnkey = 1;
}

void RBEnterPriceCategory(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    // Without a form name the screen opens and closes its own form; with one it draws on the
    // caller's open form and leaves it open.
    const bool own_form = !form || rtrim(form).empty();
    const std::string shown = own_form ? kForm : form;
    if (own_form) openform(kForm);
    category_screen s;
    s.c = context;
    read_charge(context);
    // The number of quantity fields on the form sets the page size, and the two other columns are
    // given the same number.
    s.rows_per_page = RBArrayRows(shown.c_str(), "minimum_quantity", kMaxPageRows, -1);
    RBArrayRows(shown.c_str(), "price", kMaxPageRows, s.rows_per_page);
    RBArrayRows(shown.c_str(), "price_per", kMaxPageRows, s.rows_per_page);
    if (s.rows_per_page < 1) s.rows_per_page = 1;
    // Sized once, before the first bind, and not resized afterwards, as the form fields point into
    // it.
    s.page_rows.assign(static_cast<size_t>(s.rows_per_page), rb_band_text{});
    RBShowKeyFields(shown.c_str(), context);
    putfield(shown, "currency", rb_covgp_currency(context->coverage_contract, context->coverage_group, 0));
    s.usage_type = rb_text(context->charge_row, kChargeUsageType, 10);
    s.unit_decimals = rb_unit_decimals(s.usage_type.c_str());
    s.value_decimals = rb_value_decimals();
    s.usage_decimals = rb_utype_decimals(s.usage_type.c_str());
    // Read through the write slot, the one save_version later rewrites through.
    s.exists = read_version(context, context->price_cat, context->price_cat_date, kWriteSlot, s.row);
    if (!s.exists) {
        RBInitPriceCat(context->coverage_contract, context->coverage_group, context->charge, context->price_cat,
                       context->price_cat_date, s.row, shown.c_str());
        if (rb_text(s.row, kDescription, 40).empty())
            rb_put_text(s.row, kDescription, 40, narr_code_desc(kCategoryType, context->price_cat));
    }
    RBPriceCatTexts(s.row, &s.texts, s.usage_type.c_str(), 0);
    // The form's own initial period text is used just for a new version whose row brought no unit
    // along.
    if (!s.exists && rb_text(s.row, kAllowUnit, 3).empty()) {
        useform(shown);
        getinitval("allow_period_mess", s.texts.allow_period_mess);
    }
    s.effective_to = rb_day(s.row, kEffectiveTo);
    std::snprintf(s.description, sizeof s.description, "%s", rb_text(s.row, kDescription, 40).c_str());
    std::snprintf(s.allowance_type, sizeof s.allowance_type, "%s", rb_text(s.row, kAllowanceType, 1).c_str());
    std::snprintf(s.band_type, sizeof s.band_type, "%s", rb_text(s.row, kBandType, 1).c_str());
    std::snprintf(s.price_basis, sizeof s.price_basis, "%s", rb_text(s.row, kPriceBasis, 3).c_str());
    if (s.exists) {
        char band[RB_PRICE_BAND_ROW + 1] = {};
        for (int first = 1; RBNextPriceBand(kBandSlot, context->coverage_contract, context->coverage_group,
                                            context->charge, context->price_cat, context->price_cat_date, band,
                                            &first);) {
            rb_band_text b{};
            std::snprintf(b.minimum_quantity, sizeof b.minimum_quantity, "%s",
                          std::string(rtrim(rb_fmt_or_blank(rb_unit_printfmt(s.usage_type.c_str()),
                                                            rb_number(band, kBandMinimum), 0)))
                              .c_str());
            std::snprintf(b.price, sizeof b.price, "%s",
                          std::string(rtrim(rb_fmt_or_blank(rb_value_printfmt(), rb_number(band, kBandPrice), 0))).c_str());
            std::snprintf(b.price_per, sizeof b.price_per, "%s",
                          std::string(rtrim(rb_fmt_or_blank(rb_utype_printfmt(s.usage_type.c_str()),
                                                            rb_number(band, kBandPer), 0)))
                              .c_str());
            // Bands are appended in the order of the walk, so the screen order matches the stored
            // numbers.
            if (static_cast<int>(s.bands.rows.size()) < RB_MAX_PRICE_BANDS) s.bands.rows.push_back(b);
        }
    }
    // Taken after the defaults are in, so leaving a new version untouched asks no question.
    s.stored = s.snapshot();
    const int others = RBCountPriceCats('M', context->coverage_contract, context->coverage_group, context->charge,
                                        context->price_cat);
    const bool protect_allowance =
        (s.exists && version_in_use(context, context->price_cat, 0)) || others >= (s.exists ? 2 : 1);
    const bool display_only = s.exists && context->group_read_only;
    // The exact opposite of display_only: a read-only group still lets a new version be entered.
    const bool may_change = !s.exists || !context->group_read_only;
    RBShowNotesFlag('A', shown.c_str(), RB_PRICE_CAT, kWriteSlot, s.row);
    give_page(&s);
    int start = F_ALLOW_PERIOD, key = 0;
    bool saved = false;
    for (;;) {
        useform(shown);
        bind(&s, protect_allowance, display_only);
        fkeys(fnkey_prompt({"f3_f6_f7", may_change ? "f8_bands" : "", context->show_actuals ? "f12_show_actuals" : "",
                            NotesInUse() ? "f14_notes" : ""}),
              fnkey_prompt({"f1_abandon", may_change ? "2" : "", may_change ? "f9_accept" : "",
                            may_change ? "f4_add_band" : "", may_change ? (s.exists ? "f5_delete_pc" : "f5_delete_band") : ""}));
        if (display_only) {
            allowkey({1, 3, 6, 7, 12, 14, 0});
            newput();
            key = getkey();
        } else {
            allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 14, 0});
            key = newget(start, 0);
            // Remembers where the cursor was, as the key handling below and the next input both
            // start from it.
            start = fieldnum > 0 ? fieldnum : F_ALLOW_PERIOD;
        }
        allowkey({0});
        // A lock refused elsewhere ends the screen at once, without saving.
        if (context->stop) break;
        if (key == 1) {
            take_page(&s);
            // The page was just taken into the table, so the comparison sees the latest typing.
            // Any answer but F9 returns to the screen with nothing lost.
            if (!display_only && !(s.snapshot() == s.stored)) {
                allowkey({1, 9, 0});
                const int answer = poplist({fmsg("changes_made"), fmsg("confirm_abandon")});
                allowkey({0});
                give_page(&s);
                if (answer != 9) continue;
            }
            break;
        }
        if (key == 12 && context->show_actuals) {
            RBChargeEnquiry(1, 0, nullptr, "", "C", "", context->contract, "", context->coverage_group, context->charge,
                            context->price_cat, "", "");
            continue;
        }
        if (key == 14) continue;
        if (key == 8) {
            start = F_FIRST_BAND;
            continue;
        }
        if (key == 2) {
            // The unit is the only field here with a list to choose from.
            if (start == F_ALLOW_PERIOD_MESS) {
                char code[4] = {};
                period_unit_parse("", s.texts.allow_period_mess, code,
                                  PERIOD_QUIET | PERIOD_BLANK_OK | PERIOD_UNLIMITED_OK);
                if (period_unit_choose(code, 1))
                    std::snprintf(s.texts.allow_period_mess, sizeof s.texts.allow_period_mess, "%s",
                                  period_unit_text(code));
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        // Turns the field into an index over all pages: on page 2 at 8 rows, field 17 gives 8 +
        // (17 - 10) / 3 = 10. Outside the bands it is -1.
        const int band_index = is_band_field(start) ? s.first_row() + (start - F_FIRST_BAND) / 3 : -1;
        if (key == 4) {
            if (band_index < 0) {
                fpopmsg("not_price_band_field");
                continue;
            }
            take_page(&s);
            const bool last_on_page = (start - F_FIRST_BAND) / 3 == s.rows_per_page - 1;
            // The new row will be on the next page, so this page must pass its checks before it is
            // left.
            if (last_on_page) {
                if (const int field = validate_screen(&s); field != -1) {
                    start = field;
                    continue;
                }
            }
            if (static_cast<int>(s.bands.rows.size()) <= band_index)
                s.bands.rows.resize(static_cast<size_t>(band_index) + 1);
            if (RBInsertPriceBand(&s.bands, band_index)) {
                if (last_on_page) {
                    ++s.page;
                    start = F_FIRST_BAND;
                } else {
                    // Moves to the first column of the next row, where the new band is: from field
                    // 17 by 3 - 1 to 19.
                    start += 3 - (start - F_FIRST_BAND) % 3;
                }
            }
            give_page(&s);
            continue;
        }
        if (key == 5) {
            if (band_index >= 0) {
                take_page(&s);
                // If the deletion emptied the last page, the one before it is shown.
                if (RBDeletePriceBand(&s.bands, band_index) && s.page > 1 &&
                    s.first_row() > s.bands.last_used())
                    --s.page;
                give_page(&s);
                continue;
            }
            // A new version has nothing stored to delete.
            if (!s.exists) {
                bell();
                continue;
            }
            // A blank form name keeps the confirmation on the present screen. Once deleted, the
            // version is left without a save.
            if (RBDeletePriceCat("", context)) break;
            continue;
        }
        // F3, F6, F7 and F9 check what is on the screen first.
        if (const int field = validate_screen(&s); field != -1) {
            start = field;
            continue;
        }
        if (key == 3) {
            s.page = 1;
        } else if (key == 6) {
            // F6 goes on only from a page filled to its last row, so no gap can arise between
            // pages: at 8 rows, page 1 is left once index 7 is used.
            if (s.bands.last_used() >= s.first_row() + s.rows_per_page - 1 &&
                s.first_row() + s.rows_per_page < RB_MAX_PRICE_BANDS)
                ++s.page;
        } else if (key == 7) {
            if (s.page > 1) --s.page;
        } else if (key == 9) {
            // A failed save leaves the screen too; saved stays false, and the caller then sees key
            // 1 as after an abandon.
            if (may_change) saved = save_version(&s);
            break;
        }
        give_page(&s);
        start = F_FIRST_BAND;
    }
    // The form may belong to the caller and stay open, so the description of this version is wiped
    // from it.
    putfield(shown, "description", "");
    if (own_form) closform(kForm);
    gotkey = fnkey = saved ? 9 : 1;
}

// Returns 1 once the deletion is committed, even if a lock is refused afterwards; a caller has to
// look at the stop flag for that.
int RBDeletePriceCat(const char* form, rb_maint_context* context) {
    const app_context_scope app("rb", "system", 0);
    const bool with_form = form && !rtrim(form).empty();
    char row[RB_PRICE_CAT_ROW + 1] = {};
    if (with_form) {
        openform(form);
        RBShowKeyFields(form, context);
        if (read_version(context, context->price_cat, context->price_cat_date, 1, row))
            putfield(form, "description", rb_text(row, kDescription, 40));
    }
    int deleted = 0;
    const int handle = FileOpen(RB_PRICE_CAT, kWriteSlot);
    if (AConfirmErase(handle, 0, 0)) {
        // Read only after the clerk has confirmed, since the version may have been deleted while
        // the question stood.
        if (!read_version(context, context->price_cat, context->price_cat_date, kWriteSlot, row)) {
            fpopmsg("record_gone");
        } else if (!blank(context->coverage_contract) && version_in_use(context, context->price_cat, 1)) {
            fpopmsg("nd_charges_raised_pc");
        } else if (blank(context->coverage_contract) && !contract_using(context->coverage_group).empty()) {
            fpopmsg("nd_attached", contract_using(context->coverage_group));
        } else {
            pop_a(fmsg("deleting_price_cat"));
            // Bands and version go together; a failed erase or commit takes both back.
            dbi_transaction transaction;
            if (RBErasePriceCat(context->coverage_contract, context->coverage_group, context->charge,
                                context->price_cat, context->price_cat_date) &&
                transaction.commit() >= 0) {
                relock(context);
                // Logged after the commit, so that the log does not name a deletion that was taken
                // back.
                log_deletion(context);
                deleted = 1;
            } else {
                transaction.abort();
            }
        }
    }
    if (with_form) closform(form);
    return deleted;
}

// Opens no transaction of its own. The caller must have one open and abort it on false, or some
// bands could be gone while the version remains.
bool RBErasePriceCat(const char* coverage_contract, const char* group, const char* charge, const char* category,
                     long date) {
    std::vector<std::string> band_keys;
    char band[RB_PRICE_BAND_ROW + 1] = {};
    // The keys are collected before anything is erased, so the walk is not disturbed by its own
    // deletions. The first 54 bytes of a band row are its key.
    for (int first = 1; RBNextPriceBand(kBandSlot, coverage_contract, group, charge, category, date, band, &first);)
        band_keys.emplace_back(band, 54);
    for (const auto& key : band_keys)
        if (RBEraseExact(RB_PRICE_BAND, key.c_str(), "rbprban.m", 1) < 0) return false;
    const std::string key = RBKey15_10x3Seq(coverage_contract, group, charge, category, date);
    // The version goes last, after its bands, which are found through its key.
    if (RBEraseExact(RB_PRICE_CAT, key.c_str(), "rbprcat.m", 0) < 0) return false;
    char stored[RECORD_KEY_MAX + 1];
    std::snprintf(stored, sizeof stored, "%s", key.c_str());
    // Marker 0 tells the caller that the record was changed or erased, unless a save of a new one
    // is still waiting to be fetched.
    RBPCKeyStore(stored, 'S', 0, nullptr);
    return true;
}
