// The validation of a stock record, case by case: the record taken as the
// program takes it on a temporary company, its form strings changed as a
// clerk would change them, and the validation run with its pop-ups
// answered by a script (each case in a process of its own, as a run).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/base/strings.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "stock/stock_maint/stock_maint_test_support.h"

namespace {

using edit_fn = std::function<void(stkcr_state&)>;
using field_fn = std::function<int(const stkcr_fields&)>;

// The cases are filled in by position, so the order of the members is part of every table below.
// resume and check may be null, which skips that test; popup may not, because run_case reads its
// first character, so a silent case gives "". passes and popup are independent: a warning shows a
// message and still lets the page be left.
struct validation_case {
    const char* name;
    edit_fn edit;          // the clerk's changes to the strings and fields
    bool passes;           // the page may be left
    const char* popup;     // the message shown ("" none)
    // A function rather than a number, so that the field is read from the state set up inside the
    // child process. It is consulted only when passes is false.
    field_fn resume;       // the field at which input resumes (when refused)
    // One key to a line, each ended by a newline; empty where no pop-up is expected.
    std::string answers;   // the keys answering the pop-ups
    edit_fn check;         // what the record holds afterwards
};

// Takes the record 01WIDGET and runs the case in a child process.
void run_case(const stkcr_company& co, const validation_case& c) {
    // The body runs in another process, so what it does to st is lost when it ends. The checks on
    // the state therefore stand inside it, and the parent judges only the exit status and the
    // transcript.
    const stkcr_run r = co.child(
        [&] {
            static stkcr_state st;
            // A static object keeps its contents between calls in one process, so it is cleared
            // before the program is started on it.
            st = stkcr_state{};
            stkcr_start(st, "ALL", "");
            // A failed ASSERT_TRUE returns from the lambda at once, so no edit or validation runs
            // on a record that was not taken. It needs the lambda to return void.
            ASSERT_TRUE(stkcr_take_record(st, "01", "WIDGET"));
            // The edit comes after the record is taken, as it changes single fields of a filled
            // record; those it leaves alone keep the values taken.
            c.edit(st);
            int resume = 0;
            const bool passed = val_flds(st, &resume);
            EXPECT_EQ(passed, c.passes) << c.name;
            if (!c.passes && c.resume) {
                EXPECT_EQ(resume, c.resume(st.f)) << c.name;
            }
            // Runs after val_flds, so it sees what the validation wrote back, such as "0" in
            // number_of_dp where the edit had left a blank.
            if (c.check) c.check(st);
        },
        c.answers);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.transcript;
    // With a message given, it is enough that the transcript holds it somewhere, so a further
    // pop-up would not fail the case. With "", the word POPUP must not occur at all.
    if (*c.popup)
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.name << "\n" << r.transcript;
    else
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.name << "\n" << r.transcript;
}

// N is deduced from the array, so the field goes to field_set as an array with its size known. A
// plain pointer does not compile here.
template <size_t N>
void set(char (&field)[N], const char* text) {
    field_set(field, text);
}

TEST(StockRecordValidation, FieldsAreCheckedInOrderAndInputResumesAtTheFailingOne) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    // Edits to st.s change the form strings, those to st.rec the record itself. The blank
    // tolerance shows the path between them: "" in st.s ends as -1 in st.rec. Several cases sit at
    // a limit: a selling factor of exactly 0 is refused, and so is a yield of 100.01. The
    // alternatives count from 0, so index 2 is the third one.
    const validation_case cases[] = {
        {"a valid record passes", [](stkcr_state&) {}, true, "", nullptr, "", nullptr},
        {"serial numbers need whole units",
         [](stkcr_state& st) {
             set(st.rec.serial_numbered, "S");
             set(st.rec.number_of_dp, "2");
         },
         false, "POPUP serial_numbers_zero", [](const stkcr_fields& f) { return f.number_of_dp; }, "ENTER\n",
         nullptr},
        {"a bundle needs whole units",
         [](stkcr_state& st) {
             set(st.rec.stock_type, "B");
             set(st.rec.number_of_dp, "2");
         },
         false, "POPUP bundle_type_zero", [](const stkcr_fields& f) { return f.number_of_dp; }, "ENTER\n",
         nullptr},
        {"a serial-numbered product without decimals gets 0",
         [](stkcr_state& st) {
             set(st.rec.serial_numbered, "S");
             set(st.rec.number_of_dp, " ");
             set(st.rec.traceability, "B");
         },
         true, "", nullptr, "", [](stkcr_state& st) { EXPECT_STREQ(st.rec.number_of_dp, "0"); }},
        {"decimals are a digit",
         [](stkcr_state& st) { set(st.rec.number_of_dp, "X"); }, false, "POPUP bad_number_of_dp",
         [](const stkcr_fields& f) { return f.number_of_dp; }, "ENTER\n", nullptr},
        {"a weight cannot be negative", [](stkcr_state& st) { set(st.s.weight, "-1"); }, false, "POPUP bad_weight",
         [](const stkcr_fields& f) { return f.weight; }, "ENTER\n", nullptr},
        {"nor the low weight", [](stkcr_state& st) { set(st.s.weight_lo, "-0.5"); }, false, "POPUP bad_weight",
         [](const stkcr_fields& f) { return f.weight_lo; }, "ENTER\n", nullptr},
        {"a negative shelf life is refused", [](stkcr_state& st) { set(st.s.shelf_life, "-2"); }, false,
         "POPUP bad_shelf_life", [](const stkcr_fields& f) { return f.shelf_life; }, "ENTER\n", nullptr},
        {"a selling factor above 0", [](stkcr_state& st) { set(st.s.selling_factor, "0"); }, false,
         "POPUP bad_sell_fact", [](const stkcr_fields& f) { return f.selling_factor; }, "ENTER\n", nullptr},
        {"the VAT indicator is Y or N", [](stkcr_state& st) { set(st.rec.vat_ind, "X"); }, false,
         "POPUP bad_vat_ind", [](const stkcr_fields& f) { return f.vat_ind; }, "ENTER\n", nullptr},
        {"a blank VAT indicator becomes N", [](stkcr_state& st) { set(st.rec.vat_ind, ""); }, true, "", nullptr,
         "", [](stkcr_state& st) { EXPECT_STREQ(st.rec.vat_ind, "N"); }},
        {"a bulk-issue serial product is refused",
         [](stkcr_state& st) {
             set(st.rec.serial_numbered, "S");
             set(st.rec.number_of_dp, "0");
             set(st.rec.bulk_issue, "Y");
         },
         false, "POPUP serial_bulk_bad", [](const stkcr_fields& f) { return f.serial_ind; }, "ENTER\n", nullptr},
        {"yields lie above 0 and at most 100", [](stkcr_state& st) { set(st.s.expected_yield, "100.01"); }, false,
         "POPUP bad_yield", [](const stkcr_fields& f) { return f.expected_yield; }, "ENTER\n", nullptr},
        {"a blank stock-take tolerance is the default",
         [](stkcr_state& st) { set(st.s.stock_take_tolerance, ""); }, true, "", nullptr, "",
         [](stkcr_state& st) { EXPECT_DOUBLE_EQ(st.rec.stock_take_tolerance, -1); }},
        {"a product cannot supersede itself",
         [](stkcr_state& st) {
             set(st.s.super_ware, "01");
             set(st.s.super_prod, "WIDGET");
             set(st.s.super_date, "01/02/24");
         },
         false, "POPUP supersession_same", [](const stkcr_fields& f) { return f.super_ware; }, "ENTER\n", nullptr},
        {"a supersession date needs a product", [](stkcr_state& st) { set(st.s.super_date, "01/02/24"); }, false,
         "POPUP missing_sup_code", [](const stkcr_fields& f) { return f.super_ware; }, "ENTER\n", nullptr},
        {"an alternative must be on file",
         [](stkcr_state& st) {
             set(st.s.alt_wh[2], "01");
             set(st.s.alt_prod[2], "NOSUCH");
         },
         false, "POPUP alternative_miss", [](const stkcr_fields& f) { return f.alt_wh[2]; }, "ENTER\n", nullptr},
        {"a disallowed buyer only warns", [](stkcr_state& st) { set(st.rec.buyer, "NOBODY"); }, true,
         "POPUP bad_buyid (\"NOBODY\")", nullptr, "ENTER\n", nullptr},
        {"a preferred supplier must be on file", [](stkcr_state& st) { set(st.rec.prefered_supplier, "S999"); },
         false, "POPUP supp_not_on_file", [](const stkcr_fields& f) { return f.pref_supplier; }, "ENTER\n",
         nullptr},
    };
    for (const validation_case& c : cases) run_case(co, c);
}

TEST(StockRecordValidation, ABlankPreferredSupplierIsAcceptedWithoutReadingTheSuppliers) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    // Set before both runs, so that each child works with a supplier directory that does not
    // exist. The blank code must pass without a pop-up even so, while S1 under the same setting is
    // refused.
    co.set_key("PLFILESDD", "no-such-directory");
    run_case(co, {"blank supplier", [](stkcr_state& st) { set(st.rec.prefered_supplier, ""); }, true, "", nullptr,
                  "", nullptr});
    run_case(co, {"a supplier not on file", [](stkcr_state& st) { set(st.rec.prefered_supplier, "S1"); }, false,
                  "POPUP supp_not_on_file", [](const stkcr_fields& f) { return f.pref_supplier; }, "ENTER\n",
                  nullptr});
}

TEST(StockRecordValidation, AlternativesArePutInTheOrderOfTheirPriorities) {
    stkcr_company co;
    co.set_projects({"DA0650"});
    co.add_stock("01", "WIDGET");
    co.add_stock("01", "ALPHA");
    co.add_stock("02", "ALPHA");
    co.add_stock("01", "BETA");
    // Builds the edit for two alternatives; the first is in warehouse 01 and only the second takes
    // its warehouse as an argument. The inner lambda captures by value because it outlives the
    // parameters; the pointers stay good as they point at string literals.
    auto alternatives = [](const char* p1, const char* prod1, const char* p2, const char* prod2, const char* wh2) {
        return [=](stkcr_state& st) {
            set(st.s.alt_wh[0], "01");
            set(st.s.alt_prod[0], prod1);
            set(st.s.alt_priority[0], p1);
            set(st.s.alt_wh[1], wh2);
            set(st.s.alt_prod[1], prod2);
            set(st.s.alt_priority[1], p2);
        };
    };
    // The gap is reported at the second priority, where 3 follows 1. ALPHA in warehouses 01 and 02
    // counts as a duplicate, so the product alone decides, not the warehouse with it. A blank
    // priority beside a 1 is refused at the blank one.
    const validation_case cases[] = {
        {"priorities 2 and 1 are stored in slots 1 and 2", alternatives("2", "ALPHA", "1", "BETA", "01"), true, "",
         nullptr, "",
         [](stkcr_state& st) {
             // stock_alt_key counts from 1, the form arrays from 0. BETA was entered second with
             // priority 1 and so comes first. The key is the warehouse and then the product padded
             // with spaces, which count in the comparison.
             EXPECT_EQ(std::string(stock_alt_key(st.rec, 1)), "01BETA                ");
             EXPECT_EQ(std::string(stock_alt_key(st.rec, 2)), "01ALPHA               ");
         }},
        {"priorities 1 and 3 leave a gap", alternatives("1", "ALPHA", "3", "BETA", "01"), false,
         "POPUP priority_seq", [](const stkcr_fields& f) { return f.alt_priority[1]; }, "ENTER\n", nullptr},
        {"one product in two warehouses", alternatives("", "ALPHA", "", "ALPHA", "02"), false,
         "POPUP duplicate_alternativ", [](const stkcr_fields& f) { return f.alt_wh[1]; }, "ENTER\n", nullptr},
        {"every alternative a priority or none", alternatives("1", "ALPHA", "", "BETA", "01"), false,
         "POPUP prioritise_all", [](const stkcr_fields& f) { return f.alt_priority[1]; }, "ENTER\n", nullptr},
    };
    for (const validation_case& c : cases) run_case(co, c);
}

TEST(StockRecordValidation, TheStandardCostQuestionIsAskedOncePerChange) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    // The parts make 1 + 2 + 3 + 4 = 10 against a standard cost of 12, so the question must come
    // up.
    auto parts = [](stkcr_state& st) {
        set(st.s.std_mat_cost, "1");
        set(st.s.std_lab_cost, "2");
        set(st.s.std_oh_cost, "3");
        set(st.s.std_sub_cost, "4");
        set(st.s.standard_cost, "12");
    };
    // Kept with another key: the next pass with the same figures asks no more.
    const stkcr_run kept = co.child(
        [&] {
            static stkcr_state st;
            st = stkcr_state{};
            stkcr_start(st, "ALL", "");
            ASSERT_TRUE(stkcr_take_record(st, "01", "WIDGET"));
            parts(st);
            int resume = 0;
            EXPECT_TRUE(val_flds(st, &resume));
            // The second pass has to use the same st in the same process, as a fresh state would
            // not show that the answer is remembered. The script holds a single ENTER, which the
            // first pass uses.
            EXPECT_TRUE(val_flds(st, &resume));
            EXPECT_DOUBLE_EQ(st.rec.standard_cost, 12);
        },
        "ENTER\n");
    EXPECT_EQ(kept.status, 0) << kept.transcript;
    // Counts the wording of the question, so a change to that text makes the count 0 and fails the
    // test.
    EXPECT_EQ(count_of(kept.transcript, "The standard cost parts do not add up"), 1) << kept.transcript;

    // F8 takes the sum, and input resumes at the material cost; F1 too
    // without changing the figures.
    for (const char* key : {"F8", "F1"}) {
        const stkcr_run r = co.child(
            [&] {
                static stkcr_state st;
                st = stkcr_state{};
                stkcr_start(st, "ALL", "");
                ASSERT_TRUE(stkcr_take_record(st, "01", "WIDGET"));
                parts(st);
                int resume = 0;
                // Both keys refuse the page, so the return value does not tell them apart; the
                // standard cost does. F8 replaces 12 by the sum 10, F1 leaves 12.
                EXPECT_FALSE(val_flds(st, &resume));
                EXPECT_EQ(resume, st.f.std_mat_cost);
                EXPECT_DOUBLE_EQ(st.rec.standard_cost, std::string(key) == "F8" ? 10 : 12);
            },
            std::string(key) + "\n");
        EXPECT_EQ(r.status, 0) << key << "\n" << r.transcript;
    }
}

}  // namespace
