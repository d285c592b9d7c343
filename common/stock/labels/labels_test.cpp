/*
 * Checks product labels from the choice of form to the spooled text, along with the prompt for a
 * missing count and the tick-over window shown while spooling. Small builders supply the stock,
 * traced-unit and order rows. Apart from the form-name test, the test bodies run through
 * in_process(), some with a script of keys, and the checks outside it look at the status, the
 * transcript or the spool. Printed labels come back by way of a file under the company's root,
 * written inside the run and parsed outside it.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/labels/labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/print/spool.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Zeroes the row first, so fields not set here are blank. The weight has five decimals, so that
// rounding to the configured places shows in the text block.
stock_row product(char serial, char trace) {
    stock_row s{};
    std::memcpy(s.warehouse, "W1", 2);
    field_set(s.product, "BOLT");
    field_set(s.description, "Bolt M8");
    field_set(s.length_units, "CM");
    field_set(s.width_units, "MM");
    field_set(s.height_units, "KM");
    s.serial_numbered[0] = serial;
    s.traceability[0] = trace;
    s.weight = 1.23456;
    s.units = 40;
    return s;
}

// The parts 2, 3 and 1 leave 4 of the unit cost of 10, the remainder the text block test looks
// for. An empty serial gives a unit known by its batch alone.
stque_row traced(const char* serial, const char* batch) {
    stque_row q{};
    field_set(q.serial_number, serial);
    field_set(q.batch_number, batch);
    q.unit_cost = 10;
    q.unit_cost_2 = 2;
    q.unit_cost_3 = 3;
    q.unit_cost_4 = 1;
    return q;
}

ophead_row order(const char* number) {
    ophead_row h{};
    field_set(h.order_number, number);
    return h;
}

// A serial-numbered product ('S') gets a serial form for each trace letter tried, and 'N' shares
// the batch form with 'B'. Without a traced unit even 'S' falls back to no_trace_label, since
// there is no serial or batch to show.
TEST(Labels, FormFollowsTraceabilityAndTheTracedUnit) {
    const stque_row q = traced("SN1", "B1");
    struct row {
        char serial, trace;
        bool unit;
        const char* form;
    } cases[] = {
        {'S', 'B', true, "sno_label_batch"},   {'S', 'F', true, "sno_label_full"},
        {'S', 'N', true, "sno_label_batch"},   {'S', 'B', false, "no_trace_label"},
        {'N', 'B', true, "batch_trace_label"}, {'N', 'F', true, "full_trace_label"},
        {'N', 'N', true, "no_trace_label"},    {'N', 'F', false, "no_trace_label"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(label_form_name(c.trace, c.serial, c.unit ? &q : nullptr), c.form)
            << c.serial << c.trace << c.unit;
}

TEST(Labels, TextBlockHoldsTheFormattedProductAndUnitDetails) {
    // Both keys must be set before label_texts formats: 3 places turn 1.23456 into 1.235, and 2
    // places turn 10 into 10.00. They are set to null at the end so that later tests do not format
    // with them.
    set_key("STWEIGHTDP", "3");
    set_key("STVALDEC", "2");
    const child_result r = in_process([] {
        app_context_scope app("op", "product_labels", 10);
        const stock_row s = product('S', 'F');
        const stque_row q = traced("SN1", "B1");
        label_text_block block{};
        label_texts(&s, &q, &block);
        // The block holds NUL-ended texts at fixed offsets, so a field that moves or changes width
        // shows up here as a wrong string. The numbers are right-aligned in 20 characters, for
        // example 15 blanks and "10.00".
        EXPECT_STREQ(block.text + 0, "W1");
        EXPECT_STREQ(block.text + 4, "BOLT");
        EXPECT_STREQ(block.text + 94, "               1.235");  // STWEIGHTDP decimals
        EXPECT_STREQ(block.text + 204, "Serial numbered");
        EXPECT_STREQ(block.text + 330, "Full tracking");
        EXPECT_STREQ(block.text + 986, "               10.00");
        EXPECT_STREQ(block.text + 1074, "                4.00");  // 10 - 1 - 2 - 3
        // Both numbers are zero-filled to 10 digits. With its NUL the first takes 11 bytes, so the
        // total starts at 1096 + 11 = 1107.
        label_number_set(&block, 2, 3);
        EXPECT_STREQ(block.text + 1096, "0000000002");
        EXPECT_STREQ(block.text + 1107, "0000000003");
        // Reuses the filled block, so the empty text at 330 proves that "Full tracking" from the
        // previous label is cleared and not left standing.
        const stock_row plain = product('N', 'X');
        label_texts(&plain, nullptr, &block);
        EXPECT_STREQ(block.text + 204, "Not serial numbered");
        EXPECT_STREQ(block.text + 330, "");
        EXPECT_STREQ(block.text + 944, "");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_key("STWEIGHTDP", nullptr);
    set_key("STVALDEC", nullptr);
}

// What one label run printed on a spool of the test's own.
struct run {
    // The value label_print_note returned, kept apart from the spooled text so that a test can
    // hold one against the other.
    int printed = 0;
    std::string spooled, transcript;
};

// A count of 0 makes the print ask for one, and script then supplies the keys. A null unit prints
// an untraced label.
run print_labels(long count, const std::string& script, const stque_row* unit, const stock_row& s) {
    run out;
    // Carries the results out of the lambda: the count on the first line, the raw spool text after
    // it.
    const std::string file = (temp_company()->root() / "labels_spooled").string();
    const child_result r = in_process([&] {
        int spool = 0, job = 0;
        // A failed ASSERT returns from the lambda, not from print_labels, so the code after the
        // run is still reached.
        ASSERT_GT(spoolopn(9, "Despatch notes", &spool, &job), 0);
        const ophead_row h = order("ORD777");
        opdet_row line{};
        const int printed = label_print_note(&s, unit, &h, &line, nullptr, nullptr, nullptr, 4, 0, "", "12", "EA",
                                             spool, 0, count);
        // The spool is closed before its job is looked up and read back, so that the text is
        // complete.
        spoolcl(spool);
        spool_info info;
        ASSERT_TRUE(spool_find(spool_dir(), job, info));
        FILE* f = std::fopen(file.c_str(), "w");
        std::fprintf(f, "%d\n%s", printed, slurp(spool_dir() + "/" + info.file).c_str());
        std::fclose(f);
    }, script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string text = slurp(file);
    // atoi stops at the newline, so "3\nLabel" gives 3. If there is no newline, npos + 1 wraps to
    // 0 and the whole text counts as spooled.
    out.printed = std::atoi(text.c_str());
    out.spooled = text.substr(text.find('\n') + 1);
    out.transcript = r.transcript;
    return out;
}

// The search resumes one character after a hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Labels, ACountOfThreePrintsLabelsOneToThreeOfThree) {
    const stque_row q = traced("SN42", "BATCH9");
    const run r = print_labels(3, "", &q, product('S', 'B'));
    EXPECT_EQ(r.printed, 3);
    for (const char* label : {"Label 0000000001     of 0000000003", "Label 0000000002     of 0000000003",
                              "Label 0000000003     of 0000000003"})
        EXPECT_EQ(occurrences(r.spooled, label), 1u) << label << "\n" << r.spooled;
    // The serial-numbered form with batch traceability.
    EXPECT_EQ(occurrences(r.spooled, "Serial SN42"), 3u) << r.spooled;
    // The order shows 9 characters; the height unit is the length's.
    EXPECT_NE(r.spooled.find("ORD777"), std::string::npos);
    EXPECT_NE(r.spooled.find("Length CM"), std::string::npos) << r.spooled;
    EXPECT_NE(r.spooled.find("Height CM"), std::string::npos) << r.spooled;
    // KM is the unit product() puts in height_units, so its absence shows that the label does not
    // use that field.
    EXPECT_EQ(r.spooled.find("KM"), std::string::npos);
    EXPECT_NE(r.spooled.find("Qty 12"), std::string::npos);
}

TEST(Labels, TheClerkIsAskedTheCountWhenNoneIsGiven) {
    const stock_row s = product('N', 'N');
    struct row {
        const char* what;
        const char* script;
        int printed;
        bool refused;
    } cases[] = {
        {"F1 prints none for the line", "F1\n", 0, false},
        {"a negative count is asked again", "=-1\nF9\nENTER\n=2\nF9\n", 2, true},
        {"zero prints none", "=0\nF9\n", 0, false},
    };
    // In the middle case -1 with F9 raises the pop-up, ENTER dismisses it, and 2 with F9 is
    // accepted, giving two labels. F1 and zero both end with nothing printed and no pop-up.
    for (const auto& c : cases) {
        const run r = print_labels(0, c.script, nullptr, s);
        EXPECT_EQ(r.printed, c.printed) << c.what;
        EXPECT_EQ(occurrences(r.spooled, "Label "), static_cast<size_t>(c.printed)) << c.what << r.spooled;
        EXPECT_NE(r.transcript.find("READ get_label_quantity.label_quantity"), std::string::npos) << c.what;
        // Compares presence with the flag, so an unexpected refusal fails just as a missing one
        // does.
        EXPECT_EQ(r.transcript.find("POPUP invalid_label_qty") != std::string::npos, c.refused)
            << c.what << r.transcript;
        EXPECT_NE(r.transcript.find("Printing despatch notes"), std::string::npos) << c.what << r.transcript;
    }
}

TEST(Labels, AnOwnSpoolIsOpenedAndClosedInSpoolModeOne) {
    const std::string dir = (temp_company()->root() / "t1" / "spool").string();
    auto jobs = [&] {
        size_t n = 0;
        // directory_iterator throws on a missing directory, and there may be none before the first
        // job. The comparison adds 0 or 1 to the count.
        if (std::filesystem::exists(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().extension() == ".job";
        return n;
    };
    // Earlier tests may have left jobs behind, so the test looks for growth and not for a fixed
    // number.
    const size_t before = jobs();
    const child_result r2 = in_process([&] {
        const stock_row s = product('N', 'B');
        const stque_row q = traced("", "LOT5");
        const ophead_row h = order("5");
        opdet_row line{};
        // Spool 0 with mode 1 makes the print open its own spool, where print_labels passes an
        // open spool and mode 0. The count of 2 is given, so no keys are needed.
        EXPECT_EQ(label_print_note(&s, &q, &h, &line, nullptr, nullptr, nullptr, 3, 0, "", "1", "EA", 0, 1, 2), 2);
        EXPECT_EQ(print_current_spool(), 0);
    });
    EXPECT_EQ(r2.status, 0) << r2.transcript;
    EXPECT_GT(jobs(), before);
}

}  // namespace

namespace {

TEST(Labels, TickOverShowsTheActionAndTheCountFromAnyApplication) {
    const child_result r = in_process([] {
        app_context_scope app("st", "stock_record", 10);
        spool_tickover("printing_shipnote");
        spool_tickover_count("12");
        spool_tickover_close();
        // Comes after the close, so this count must not be shown; the last check searches for it
        // with its quotes.
        spool_tickover_count("13");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("action = \"Printing ship notes\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("records_spooled = \"12\""), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("\"13\""), std::string::npos) << r.transcript;
}

// The count's label stands only once there is a count: a print that counts
// no records shows only what it is doing.
TEST(Labels, TickOverLabelsTheCountOnlyWhenOneIsShown) {
    // Each getkey() takes one ENTER, and the SCREEN before it dumps the window as it stands at
    // that moment: first without a count, then with 7.
    const child_result r = in_process(
        [] {
            spool_tickover("printing_despatch");
            getkey();
            spool_tickover_count("7");
            getkey();
            spool_tickover_close();
        },
        "SCREEN\nENTER\nSCREEN\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // With no dump at all, first is npos and first + 1 wraps to 0, so the second search fails too
    // and the ASSERT stops before substr.
    const size_t first = r.transcript.find("SCREEN 80x24");
    const size_t second = r.transcript.find("SCREEN 80x24", first + 1);
    ASSERT_NE(second, std::string::npos) << r.transcript;
    const std::string before = r.transcript.substr(first, second - first);
    const std::string after = r.transcript.substr(second);
    EXPECT_NE(before.find("Printing despatch notes"), std::string::npos) << r.transcript;
    EXPECT_EQ(before.find("Records"), std::string::npos) << r.transcript;
    EXPECT_NE(after.find("Records 7"), std::string::npos) << r.transcript;
}

}  // namespace
