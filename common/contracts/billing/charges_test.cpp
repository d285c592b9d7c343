// The charges of coverage groups and their price categories and bands, on
// a temporary company with contract billing installed: the checks of a
// charge, credit charges, deletion with its log line, the bands of a
// version and the date rules of versions, through the scripted screen.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/contracts/billing/charges.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/price_categories.h"
#include "common/contracts/billing/records.h"
#include "common/screens/testing/idle_check_scope.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/screen_state.h"
#include "records/access/change_faults.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

std::string narrative(const char* type, const char* code, const char* description) {
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", type, code);
    std::string r = row_of(75, key);
    put_text(r, 14, description);
    return r;
}
std::string narrative_type(const char* type) {
    std::string r = row_of(20, type);
    r[4] = ' ';
    return r;
}
std::string usage_type(const char* code, const char* decimals, char record_against) {
    std::string r = row_of(77, code);
    put_text(r, 11, "Hours");
    put_text(r, 59, decimals);
    r[61] = record_against;
    return r;
}

// A fixed monthly debit charge of shared group G1 priced by GOLD.
std::string charge(const char* number, const char* usage = "", const char* credits = "") {
    std::string r = row_of(310, RBKey15_10_10("", "G1", number));
    put_text(r, 36, "Monthly fee");
    put_day(r, 77, 100);
    r[85] = 'D';
    put_double(r, 111, 1);
    put_text(r, 119, "003");
    r[123] = 'S';
    r[137] = 'Y';
    put_text(r, 155, usage);
    r[166] = 'N';
    r[168] = 'N';
    put_text(r, 184, "GOLD");
    r[203] = 'Y';
    r[234] = 'N';
    put_text(r, 269, credits);
    r[291] = 'N';
    return r;
}
std::string price_cat(const char* number, const char* category, int32_t from, int32_t to, double allow_period) {
    std::string r = row_of(125, RBKey15_10x3Seq("", "G1", number, category, from));
    put_day(r, 52, to);
    put_text(r, 56, "Gold service");
    put_double(r, 107, allow_period);
    if (allow_period > 0) put_text(r, 115, "003");
    r[119] = 'B';
    return r;
}
std::string band(const char* number, const char* category, int32_t from, int n, double minimum, double price) {
    char no[8];
    std::snprintf(no, sizeof no, "%d", n);
    std::string r = row_of(79, RBKey15_10x3SeqNum("", "G1", number, category, from, no));
    put_double(r, 55, minimum);
    put_double(r, 63, price);
    put_double(r, 71, 1);
    return r;
}

rb_maint_context group_context(const char* charge_number) {
    rb_maint_context c;
    RBClearMaintContext(&c);
    std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
    std::snprintf(c.charge, sizeof c.charge, "%s", charge_number);
    return c;
}

std::string stored(int file, const std::string& key, int length) {
    std::string row(static_cast<size_t>(length) + 1, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, 1, 'D', 1, k, 0, row.data(), 0) ? row : std::string();
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Charges : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        put_rows("c1", "ce/cenatype.m", {narrative_type("032")});
        put_rows("c1", "ce/cenacode.m",
                 {narrative("032", "GOLD", "Gold service"), narrative("032", "SILVER", "Silver service")});
        put_rows("c1", "rb/rbutype.m", {usage_type("HOURS", "2", 'S')});
    }

    // The charge row (stored, or built) with its texts, changed by edit
    // and validated in a child: the field it answered and its pop-ups.
    struct outcome {
        std::string field;
        std::string transcript;
    };
    outcome validate(const std::string& row, int is_new, const std::function<void(char*, rb_charge_texts*)>& edit,
                     const char* crediting = "") {
        const std::string r = row;
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = group_context(std::string(rtrim(field_text(r.data() + 25, 10))).c_str());
                std::memcpy(c.charge_row, r.data(), r.size());
                rb_charge_texts texts{};
                RBChargeTexts(c.charge_row, &texts, 0);
                edit(c.charge_row, &texts);
                const std::string stored_type(rtrim(field_text(r.data() + 155, 10)));
                note("field",
                     RBValidateCharge(is_new, &c, stored_type.c_str(), c.charge_row, &texts, crediting));
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(run.status, 0) << run.out << run.transcript;
        return {child_value(run.out, "field"), run.transcript};
    }
};

std::string downs(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "DOWN\n";
    return keys;
}

void set(char* text, const char* value) { std::snprintf(text, RB_NUMBER_TEXT, "%s", value); }

// The rules between quantities, usage types and periods, one case each:
// the message and the field it sends the clerk back to.
TEST_F(Charges, TheChecksOfAChargeNameTheirFieldAndMessage) {
    struct check {
        const char* name;
        std::function<void(char*, rb_charge_texts*)> edit;
        const char* message;  // "" valid
        int field;
    };
    const std::vector<check> cases = {
        {"fixed charge", [](char*, rb_charge_texts*) {}, "", -1},
        {"quantity without usage type", [](char*, rb_charge_texts* t) { set(t->charge_quantity, "5"); },
         "invalid_usage_comb", RB_CH_CHARGE_QUANTITY},
        {"price period in another unit",
         [](char*, rb_charge_texts* t) {
             set(t->price_period, "1");
             std::snprintf(t->price_period_mess, RB_UNIT_TEXT, "Weeks");
         },
         "price_charge_per_err", RB_CH_PRICE_PERIOD},
        {"price 2 against charge 3",
         [](char*, rb_charge_texts* t) {
             set(t->charge_period, "3");
             set(t->price_period, "2");
             std::snprintf(t->price_period_mess, RB_UNIT_TEXT, "Months");
         },
         "pr_per_chg_per_err", RB_CH_PRICE_PERIOD},
        {"price 3 against charge 2",
         [](char*, rb_charge_texts* t) {
             set(t->charge_period, "2");
             set(t->price_period, "3");
             std::snprintf(t->price_period_mess, RB_UNIT_TEXT, "Months");
         },
         "pr_per_chg_per_err", RB_CH_PRICE_PERIOD},
        {"price 3 against charge 1",
         [](char*, rb_charge_texts* t) {
             set(t->price_period, "3");
             std::snprintf(t->price_period_mess, RB_UNIT_TEXT, "Months");
         },
         "", -1},
        {"pooled without min/max and action 2",
         [](char* r, rb_charge_texts*) {
             r[168] = 'Y';
             r[166] = 'Y';
             r[293] = 'N';
             r[295] = '2';
             r[297] = 'N';
         },
         "pool_act_must_be_1", RB_CH_POOL_MIN_MAX_ACT},
        {"pooled fixed charge without S",
         [](char* r, rb_charge_texts*) {
             r[168] = 'Y';
             r[166] = 'Y';
             r[293] = 'N';
             r[295] = '1';
             r[297] = 'N';
         },
         "pool_min_max_S", RB_CH_POOL_MIN_MAX},
        {"credit of itself",
         [](char* r, rb_charge_texts*) {
             std::memcpy(r + 155, "HOURS", 5);
             std::memcpy(r + 269, "NEW", 3);
         },
         "cannot_credit_self", RB_CH_CREDIT_CHARGE_NO},
        {"credit of a variable charge",
         [](char* r, rb_charge_texts*) {
             std::memcpy(r + 155, "HOURS", 5);
             std::memcpy(r + 269, "VAR", 3);
         },
         "actual_variable", RB_CH_CREDIT_CHARGE_NO},
        {"second credit of a charge",
         [](char* r, rb_charge_texts*) {
             std::memcpy(r + 155, "HOURS", 5);
             std::memcpy(r + 269, "FIX", 3);
         },
         "already_credited", RB_CH_CREDIT_CHARGE_NO},
    };
    put_rows("c1", "rb/rbcharg.m", {charge("FIX"), charge("VAR", "HOURS"), charge("CR1", "HOURS", "FIX")});
    for (const auto& k : cases) {
        const outcome o = validate(charge("NEW"), 1, k.edit);
        EXPECT_EQ(o.field, std::to_string(k.field)) << k.name << o.transcript;
        if (*k.message)
            EXPECT_NE(o.transcript.find(std::string("POPUP ") + k.message), std::string::npos) << k.name << o.transcript;
        else
            EXPECT_EQ(o.transcript.find("POPUP"), std::string::npos) << k.name << o.transcript;
    }
    const outcome second = validate(charge("NEW"), 1, cases.back().edit);
    EXPECT_NE(second.transcript.find("already_credited (\"FIX\", \"CR1\")"), std::string::npos) << second.transcript;
}

// A charge credited by another keeps its sign and stays fixed.
TEST_F(Charges, ACreditedChargeStaysAFixedDebit) {
    const outcome credit = validate(charge("FIX"), 0, [](char* r, rb_charge_texts*) { r[85] = 'C'; }, "CR1");
    EXPECT_EQ(credit.field, std::to_string(RB_CH_DEBIT_OR_CREDIT));
    EXPECT_NE(credit.transcript.find("POPUP rev_charge_debit"), std::string::npos) << credit.transcript;
}

// The allowance periods of the price categories hold the charge period to
// their multiples: period 1 with an allowance of 2 may become 2, not 3.
TEST_F(Charges, AChangedChargePeriodMustDivideTheAllowancePeriods) {
    put_rows("c1", "rb/rbcharg.m", {charge("CH")});
    put_rows("c1", "rb/rbprcat.m", {price_cat("CH", "GOLD", 100, 0, 2)});
    const outcome three = validate(charge("CH"), 0, [](char*, rb_charge_texts* t) { set(t->charge_period, "3"); });
    EXPECT_EQ(three.field, std::to_string(RB_CH_CHARGE_PERIOD));
    EXPECT_NE(three.transcript.find("POPUP all_not_mult_charge (\"GOLD\")"), std::string::npos) << three.transcript;
    const outcome two = validate(charge("CH"), 0, [](char*, rb_charge_texts* t) { set(t->charge_period, "2"); });
    EXPECT_EQ(two.field, "-1") << two.transcript;
}

// F1 on the key screen leaves it, a group without charges as well (its
// entry does not keep such a group); a typed number opens the full screen
// of a new charge.
TEST_F(Charges, TheKeyScreenIsLeftWithF1OrOpensANewCharge) {
    struct probe {
        const char* keys;
        const char* gotkey;
        bool charge_screen;
    } probes[] = {{"F1\n", "1", false}, {"=C1\nF9\nF1\n", "4", true}};
    for (const probe& p : probes) {
        SCOPED_TRACE(p.keys);
        const child_run run = in_process(
            [] {
                open_company("c1");
                rb_maint_context c = group_context("");
                RBEnterChargeKey(&c);
                note("key", gotkey);
            },
            p.keys);
        ASSERT_EQ(run.status, 0) << run.out << run.transcript;
        EXPECT_EQ(child_value(run.out, "key"), p.gotkey) << run.transcript;
        EXPECT_EQ(run.transcript.find("enter_charge_full") != std::string::npos, p.charge_screen) << run.transcript;
    }
}

// The charge number of a new group is asked on its own: the group's form,
// on screen until then, is not shown beside the key fields.
std::string visible_forms;
void note_visible_forms(int) {
    visible_forms.clear();
    for (const auto& f : scr().forms)
        if (f->visible) visible_forms += f->def->name + ";";
}
TEST_F(Charges, TheChargeKeyIsAskedAlone) {
    put_rows("c1", "rb/rbcharg.m", {charge("FIX")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            setapp("rb", "system", 0);
            openform("enter_cg_mix");
            putfield("enter_cg_mix", "description", "Copier cover");
            const field_left_scope watch(note_visible_forms);
            rb_maint_context c = group_context("");
            RBEnterChargeKey(&c);
            note("shown", visible_forms);
        },
        "=X\nENTER\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "shown"), "enter_charge_key;") << run.transcript;
}

// A charge credited by another is not deleted; the credit charge is, with
// its price categories and bands, and leaves one line on the system log.
TEST_F(Charges, DeletingAChargeCreditedByAnotherIsRefused) {
    put_rows("c1", "rb/rbcharg.m", {charge("FIX"), charge("CR1", "HOURS", "FIX")});
    put_rows("c1", "rb/rbprcat.m", {price_cat("CR1", "GOLD", 100, 0, 0)});
    put_rows("c1", "rb/rbprban.m", {band("CR1", "GOLD", 100, 1, 0, 5), band("CR1", "GOLD", 100, 2, 10, 4)});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context fixed = group_context("FIX");
            note("fixed", RBDeleteCharge("delete_charge", &fixed));
            rb_maint_context credit = group_context("CR1");
            note("credit", RBDeleteCharge("", &credit));
            note("fix_row", stored(RB_CHARGE, RBKey15_10_10("", "G1", "FIX"), 310).empty() ? 0 : 1);
            note("cr_row", stored(RB_CHARGE, RBKey15_10_10("", "G1", "CR1"), 310).empty() ? 0 : 1);
            note("cats", RBCountPriceCats('A', "", "G1", "CR1", ""));
            note("bands", RBCountPriceBands('A', "", "G1", "CR1", "GOLD", 100));
            const std::string log = slurp(runlog_path());
            note("log_lines", count_lines(log, "Charge deleted"));
        },
        "F9\nENTER\nF9\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "fixed"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_credited (\"CR1\")"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "credit"), "1");
    EXPECT_EQ(child_value(run.out, "fix_row"), "1");
    EXPECT_EQ(child_value(run.out, "cr_row"), "0");
    EXPECT_EQ(child_value(run.out, "cats"), "0");
    EXPECT_EQ(child_value(run.out, "bands"), "0");
    EXPECT_EQ(child_value(run.out, "log_lines"), "1") << run.out;
}

// ---------------------------------------------------------------- bands

rb_band_table bands_of(const std::vector<const char*>& minimums) {
    rb_band_table t;
    for (const char* m : minimums) {
        rb_band_text b{};
        std::snprintf(b.minimum_quantity, sizeof b.minimum_quantity, "%s", m);
        std::snprintf(b.price, sizeof b.price, "1.00");
        t.rows.push_back(b);
    }
    return t;
}

// The first band starts at zero and every band above the one before and
// below the one after; the failing row is named.
TEST_F(Charges, PriceBandsStartAtZeroAndRise) {
    struct check {
        std::vector<const char*> minimums;
        const char* message;
        int row;
    };
    const std::vector<check> cases = {
        {{"5", "10"}, "must_be_zero", 0},
        {{"0", "10", "10"}, "quantity_out_of_seq", 1},
        {{"0", "10", "5"}, "quantity_out_of_seq", 1},
        {{"0", "10", "20"}, "", -1},
    };
    for (const auto& k : cases) {
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_band_table t = bands_of(k.minimums);
                int column = -1;
                note("row", RBValidatePriceBands(&t, 0, 2, 0, &column));
                note("column", column);
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(child_value(run.out, "row"), std::to_string(k.row)) << k.message << run.transcript;
        if (*k.message) {
            EXPECT_EQ(child_value(run.out, "column"), std::to_string(RB_BAND_MINIMUM));
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.message), std::string::npos) << run.transcript;
        }
    }
}

// A full table takes no further band; the first band goes only when the
// second starts at zero.
TEST_F(Charges, TheBandTableHasItsLimits) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_band_table full;
            full.rows.resize(RB_MAX_PRICE_BANDS);
            note("insert", RBInsertPriceBand(&full, 10) ? 1 : 0);
            note("size", static_cast<long>(full.rows.size()));
            rb_band_table two = bands_of({"0", "10"});
            note("first", RBDeletePriceBand(&two, 0) ? 1 : 0);
            rb_band_table one = bands_of({"0"});
            note("only", RBDeletePriceBand(&one, 0) ? 1 : 0);
        },
        "ENTER\nENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "insert"), "0");
    EXPECT_EQ(child_value(run.out, "size"), std::to_string(RB_MAX_PRICE_BANDS));
    EXPECT_NE(run.transcript.find("POPUP too_many_price_bands"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "first"), "0");
    EXPECT_NE(run.transcript.find("POPUP must_be_zero"), std::string::npos);
    EXPECT_EQ(child_value(run.out, "only"), "0");
    EXPECT_NE(run.transcript.find("POPUP no_prices_left"), std::string::npos);
}

// Deleting band 2 of five on the screen and saving renumbers the rest 1 to
// 4 and erases band 5; a price per of 0 is stored as 1.
TEST_F(Charges, SavingBandsRenumbersThemAndErasesTheRest) {
    put_rows("c1", "rb/rbcharg.m", {charge("CH")});
    put_rows("c1", "rb/rbprcat.m", {price_cat("CH", "GOLD", 100, 0, 0)});
    std::vector<std::string> five;
    for (int n = 1; n <= 5; ++n) five.push_back(band("CH", "GOLD", 100, n, (n - 1) * 10.0, 10.0 - n));
    put_rows("c1", "rb/rbprban.m", five);
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("CH");
            std::snprintf(c.price_cat, sizeof c.price_cat, "GOLD");
            c.price_cat_date = 100;
            RBEnterPriceCategory("", &c);
            note("key", gotkey);
            std::string minimums;
            for (int n = 1; n <= 5; ++n) {
                char no[4];
                std::snprintf(no, sizeof no, "%d", n);
                const std::string r = stored(RB_PRICE_BAND, RBKey15_10x3SeqNum("", "G1", "CH", "GOLD", 100, no), 79);
                double minimum = -1, per = -1;
                if (!r.empty()) std::memcpy(&minimum, r.data() + 55, 8), std::memcpy(&per, r.data() + 71, 8);
                minimums += r.empty() ? std::string("-") : std::to_string(static_cast<int>(minimum)) + "/" +
                                                               std::to_string(static_cast<int>(per));
                minimums += " ";
            }
            note("bands", minimums);
        },
        // To the second band's minimum quantity: F8, then down three
        // fields; F5 deletes it; the price per of the new second row is
        // blanked; F9 saves.
        "F8\nDOWN\nDOWN\nDOWN\nF5\nDOWN\nDOWN\n=0\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "key"), "9") << run.transcript;
    EXPECT_EQ(child_value(run.out, "bands"), "0/1 20/1 30/1 40/1 - ") << run.transcript;
}

// The date rules of versions against the version before: 100 to 200
// blocks 150 and lets 201 pass; an open-ended one blocks nothing.
TEST_F(Charges, AVersionStartsAfterThePreviousEnds) {
    struct check {
        int32_t previous_end;
        long date;
        int valid;
    };
    const std::vector<check> cases = {{200, 150, 0}, {200, 201, 1}, {0, 150, 1}};
    int n = 0;
    for (const auto& k : cases) {
        const std::string number = "CH" + std::to_string(++n);
        put_rows("c1", "rb/rbprcat.m", {price_cat(number.c_str(), "GOLD", 100, k.previous_end, 0)});
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = group_context(number.c_str());
                note("valid", RBCheckPriceCatVersionDate(&c, "GOLD", k.date));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(child_value(run.out, "valid"), std::to_string(k.valid)) << k.date << run.transcript;
        EXPECT_EQ(run.transcript.find("POPUP before_last_eff_to") != std::string::npos, k.valid == 0) << run.transcript;
    }
}

// On a charge of period 2 months an allowance of 3 months is refused and
// 4 passes; a percentage allowance of 4 months is refused, as it must
// count per charge period.
TEST_F(Charges, TheAllowancePeriodFitsTheChargePeriod) {
    std::string two_monthly = charge("CH");
    put_double(two_monthly, 111, 2);
    put_rows("c1", "rb/rbcharg.m", {two_monthly});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("CH");
            std::snprintf(c.price_cat, sizeof c.price_cat, "GOLD");
            c.price_cat_date = 100;
            RBEnterPriceCategory("", &c);
            note("key", gotkey);
        },
        // 3 months: refused. 4 months: the category passes and the empty
        // band table is refused. Then "%" on the allowance type: refused.
        // F1 and F9 abandon.
        "=3\nDOWN\n=Months\nF9\nENTER\n=4\nF9\nENTER\nUP\nUP\nUP\nUP\n=%\nF9\nENTER\nF1\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP allow_charge_per_err"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP no_prices"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP allowance_type_error"), 1) << run.transcript;
    EXPECT_EQ(child_value(run.out, "key"), "1");
    EXPECT_EQ(count_lines(run.transcript, "Changes have been made"), 1) << run.transcript;
}

// A charge without price categories cannot be left from the key screen;
// a typed key opens the new version.
TEST_F(Charges, LeavingAChargeWithoutCategoriesIsRefused) {
    std::string undated = charge("CH");
    put_day(undated, 77, 0);
    put_rows("c1", "rb/rbcharg.m", {undated});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("CH");
            RBEnterPriceCategoryKey(&c);
            note("key", gotkey);
        },
        "F1\nENTER\nDOWN\n=10/04/00\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP must_enter_price_cat"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("READ enter_price_category.allow_period"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "key"), "1");
}

// A band that cannot be written on saving keeps the version and its bands
// as they were.
TEST_F(Charges, AFailedBandWriteKeepsTheBandsAsTheyWere) {
    put_rows("c1", "rb/rbcharg.m", {charge("CH")});
    put_rows("c1", "rb/rbprcat.m", {price_cat("CH", "GOLD", 100, 0, 0)});
    put_rows("c1", "rb/rbprban.m", {band("CH", "GOLD", 100, 1, 0, 9), band("CH", "GOLD", 100, 2, 10, 8),
                                     band("CH", "GOLD", 100, 3, 20, 7)});
    // The failure is told with the writes around it ended: the clerk who
    // reads it keeps no other clerk of the company from writing.
    const std::string check = common_test::idle_check_file("rb-idle");
    child_run run;
    {
        const common_test::idle_check_scope listed(check);
        run = in_process(
            [] {
                open_company("c1");
                rb_maint_context c = group_context("CH");
                std::snprintf(c.price_cat, sizeof c.price_cat, "GOLD");
                c.price_cat_date = 100;
                FileFailChange(RB_PRICE_BAND, 2, -1);
                RBEnterPriceCategory("", &c);
                note("key", gotkey);
                note("bands", RBCountPriceBands('A', "", "G1", "CH", "GOLD", 100));
                const std::string second = stored(RB_PRICE_BAND, RBKey15_10x3SeqNum("", "G1", "CH", "GOLD", 100, "2"), 79);
                double minimum = -1;
                if (!second.empty()) std::memcpy(&minimum, second.data() + 55, 8);
                note("second", static_cast<long>(minimum));
            },
            // The second band is deleted on the screen; saving it fails.
            "F8\nDOWN\nDOWN\nDOWN\nF5\nF9\nENTER\n");
    }
    std::stringstream waits;
    waits << std::ifstream(check).rdbuf();
    EXPECT_EQ(waits.str(), "") << "told with a write open";
    std::remove(check.c_str());
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP rb_write_failed (\"rbprban.m\""), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "key"), "1");
    EXPECT_EQ(child_value(run.out, "bands"), "3");
    EXPECT_EQ(child_value(run.out, "second"), "10");
}

// An existing charge opens on the short screen with its price categories
// below; F8 goes on to every field, F9 saves and leads to the categories.
TEST_F(Charges, AnExistingChargeOpensShortAndGoesOnToTheFullScreen) {
    put_rows("c1", "rb/rbcharg.m", {charge("CH")});
    put_rows("c1", "rb/rbprcat.m", {price_cat("CH", "GOLD", 100, 0, 0)});
    put_rows("c1", "rb/rbprban.m", {band("CH", "GOLD", 100, 1, 0, 9)});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("CH");
            RBEnterCharge("", &c);
            const std::string r = stored(RB_CHARGE, RBKey15_10_10("", "G1", "CH"), 310);
            note("description", r.empty() ? "<none>" : std::string(rtrim(field_text(r.data() + 36, 40))));
            note("price_cat", c.price_cat);
        },
        // From the start date down twelve fields to the description.
        "F8\n" + downs(12) + "=Quarterly fee\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    for (const char* form : {"FORM enter_charge (", "FORM explode_price_cats (", "FORM enter_charge_full (",
                             "FORM explode_price_cats2 ("})
        EXPECT_NE(run.transcript.find(form), std::string::npos) << form << run.transcript;
    EXPECT_EQ(child_value(run.out, "description"), "Quarterly fee") << run.transcript;
    EXPECT_EQ(child_value(run.out, "price_cat"), "GOLD");
}

}  // namespace
