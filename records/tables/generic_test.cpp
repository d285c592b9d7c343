#include "records/tables/generic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/services/services_test_support.h"

namespace {

const char* TEST_FORMS = R"(form main
  field answer     S3   3 20
  field from_date  D8   4 20
  field customer   S8   5 20
end
)";

const char* TEST_TEXTS = R"(c_customer          Customer 1
c_a_very_long_column  Cut to eighteen
)";

class GenericHelpers : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        use_test_home({{"forms/tt/checks.frm", TEST_FORMS}, {"messages/tt.msg", TEST_TEXTS}});
    }
    // In a run: the test form with answer, from_date and customer bound
    // as fields 1, 2 and 3.
    static void bind_test_form() {
        static char answer[4], customer[9];
        static long from = 0;
        setapp("tt", "checks", 10);
        openform("main");
        usefield(1, "answer", 0, answer);
        usefield(2, "from_date", 0, &from);
        usefield(3, "customer", 0, customer);
    }
};

// ---------------------------------------------------------------- captions

TEST_F(GenericHelpers, CaptionsAndCaptionFieldNames) {
    EXPECT_EQ(col_caption("customer"), "Customer 1");
    EXPECT_EQ(col_caption("a_very_long_column_name"), "Cut to eighteen");
    EXPECT_EQ(std::string(field_label_name("customer")), "customer_:");
    EXPECT_EQ(std::string(field_label_name("a_very_long_column_name")), "a_very_long_column_:");
    EXPECT_EQ(is_plain_name("%%derived"), 0);
    EXPECT_EQ(is_plain_name("%plain"), 1);
    EXPECT_EQ(is_plain_name("plain"), 1);
}

TEST_F(GenericHelpers, CaptionLabelIsPaddedWithAColonWhenItFits) {
    struct label_case {
        const char* caption;
        int width;
        std::string label;
    } cases[] = {
        {"Customer 1", 15, "Customer 1    :"},
        {"Customer 1", 12, "Customer 1 :"},
        {"Customer 1", 11, "Customer 1"},
        {"Customer 1", 0, "Customer 1"},
        {"Customer 1", 200, std::string("Customer 1") + std::string(67, ' ') + ":"},
        {"", 3, "  :"},
    };
    for (const label_case& c : cases) EXPECT_EQ(caption_label(c.caption, c.width), c.label) << c.width;
    const std::string long_caption(90, 'x');
    EXPECT_EQ(caption_label(long_caption, 100), std::string(78, 'x'));
}

TEST_F(GenericHelpers, LabelOfAFormWithoutTheCaptionFieldIsEmptyAndKeepsErrcode) {
    const child_run run = in_process([] {
        bind_test_form();
        errcode = -42;
        note("label", std::string("[") + field_label_text("main", "customer") + "]");
        note("errcode", errcode);
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "label=[]\nerrcode=-42\n");
}

TEST_F(GenericHelpers, LabelsComeFromTwentyBuffersUsedInTurn) {
    const char* first = field_label_name("first");
    std::vector<const char*> later;
    for (int i = 0; i < 19; ++i) later.push_back(field_label_name("other"));
    EXPECT_EQ(std::string(first), "first_:");
    field_label_name("twenty_first");
    EXPECT_EQ(std::string(first), "twenty_first_:");
}

// ---------------------------------------------------------------- field checks

TEST_F(GenericHelpers, YesNoCheck) {
    struct yes_no_case {
        const char* answer;
        int flags;
        int result;
        const char* after;
    } cases[] = {
        {"y", 0, 1, "Y"},      {"n", 0, 1, "N"},   {"yes", 0, 1, "YES"}, {"maybe", 0, 1, "MAYBE"},
        {"", CHK_BLANK_OK, 1, ""}, {"", 0, 0, ""}, {"x", 0, 0, "x"},     {"ok", CHK_BLANK_OK, 0, "ok"},
    };
    for (const yes_no_case& c : cases) {
        char answer[8];
        std::strcpy(answer, c.answer);
        EXPECT_EQ(chk_yes_no(answer, "", "", nullptr, c.flags | CHK_SILENT), c.result) << c.answer;
        EXPECT_STREQ(answer, c.after);
    }
}

TEST_F(GenericHelpers, RangeChecks) {
    const int silent = CHK_SILENT;
    EXPECT_EQ(chk_range("B", "", "", "", nullptr, silent), 1);
    EXPECT_EQ(chk_range("ZZZ", "", "", "", nullptr, silent), 1);
    EXPECT_EQ(chk_range("A", "B", "", "", nullptr, silent), 1);
    EXPECT_EQ(chk_range("A", "A  ", "", "", nullptr, silent), 1);
    EXPECT_EQ(chk_range("B", "A", "", "", nullptr, silent), 0);
    EXPECT_EQ(chk_date_range(100, 0, "", "", nullptr, silent), 1);
    EXPECT_EQ(chk_date_range(100, 100, "", "", nullptr, silent), 1);
    EXPECT_EQ(chk_date_range(100, 99, "", "", nullptr, silent), 0);
    EXPECT_EQ(chk_date(5, "", "", nullptr, silent), 1);
    EXPECT_EQ(chk_date(0, "", "", nullptr, silent), 0);
    EXPECT_EQ(chk_date(0, "", "", nullptr, silent | CHK_BLANK_OK), 1);
    EXPECT_EQ(chk_date(-3, "", "", nullptr, silent | CHK_BLANK_OK), 0);

    EXPECT_EQ(chk_str_range("B", "D", "C"), 1);
    EXPECT_EQ(chk_str_range("B", "D", "B"), 1);
    EXPECT_EQ(chk_str_range("B", "D", "D"), 1);
    EXPECT_EQ(chk_str_range("B", "D", "A"), 0);
    EXPECT_EQ(chk_str_range("B", "D", "E"), 0);
    EXPECT_EQ(chk_str_range("B", "", "ZZZ"), 1);
    EXPECT_EQ(chk_int_range(1, 10, 10), 1);
    EXPECT_EQ(chk_int_range(1, 10, 11), 0);
    EXPECT_EQ(chk_int_range(1, 0, 1000000), 1);
    EXPECT_EQ(chk_int_range(1, 0, 0), 0);
}

TEST_F(GenericHelpers, FailedChecksPopTheirMessageAndRefocus) {
    const child_run run = in_process(
        [] {
            bind_test_form();
            int refocus = -1;
            char answer[8] = "x";
            note("yes_no", chk_yes_no(answer, "customer", "answer", &refocus, 0));
            note("refocus", refocus);
            refocus = -1;
            note("date", chk_date(0, "", "from_date", &refocus, 0));
            note("refocus", refocus);
            // Silent: no pop-up, still the refocus; the caption column
            // stands in for a missing field name.
            refocus = -1;
            note("range", chk_range("B", "A", "customer", "", &refocus, CHK_SILENT));
            note("refocus", refocus);
            refocus = -1;
            note("titled", chk_date_range(9, 3, "Dates of the run", "answer", &refocus, CHK_CAPTION_TITLE));
            note("refocus", refocus);
        },
        "ENTER\nENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(run.out, "yes_no=0\nrefocus=1\ndate=0\nrefocus=2\nrange=0\nrefocus=3\ntitled=0\nrefocus=1\n");
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_yes_p (\"Customer 1\")"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_date_n"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "invalid_range"), 0) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPLIST"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "| Dates of the run"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "| Press Enter"), 1) << run.transcript;
}

// ---------------------------------------------------------------- memory and packing

TEST_F(GenericHelpers, AllocationIsZeroedForACountAndEndsTheProgramWhenItFails) {
    unsigned char* one = static_cast<unsigned char*>(xalloc(0, 16, "test"));
    ASSERT_NE(one, nullptr);
    std::free(one);
    unsigned char* three = static_cast<unsigned char*>(xalloc(3, 7, "test"));
    ASSERT_NE(three, nullptr);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(three[i], 0) << i;
    std::free(three);

    const child_run run = in_child([] {
        xalloc(1L << 62, 1L << 10, "the_caller");
        note("returned");
    }, "", child_end::checked_by_caller);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(count_lines(run.out, "returned"), 0);
    EXPECT_EQ(count_lines(run.out, "the_caller"), 1) << run.out;
}

TEST_F(GenericHelpers, PackingFieldsInARunningBuffer) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    int at = 0;
    rec_put(buffer, "ABC", &at, 5);
    rec_put(buffer, "TOO LONG", &at, 3);
    rec_put(buffer, "", &at, 2);
    EXPECT_EQ(at, 10);
    EXPECT_EQ(std::string(buffer, 11), "ABC  TOO  #");

    char field[8];
    at = 0;
    rec_take(field, buffer, &at, 5);
    EXPECT_STREQ(field, "ABC  ");
    rec_take(field, buffer, &at, 3);
    EXPECT_STREQ(field, "TOO");
    EXPECT_EQ(at, 8);
}

TEST_F(GenericHelpers, RoundProductDeltaKeepsTheRoundedProduct) {
    double stored = 0;
    EXPECT_DOUBLE_EQ(round_product_delta(3, 1.115, &stored, 2), 3.35);
    EXPECT_DOUBLE_EQ(stored, 3.35);
    EXPECT_NEAR(round_product_delta(4, 1.115, &stored, 2), 1.11, 1e-9);
    EXPECT_DOUBLE_EQ(stored, 4.46);
}

// ---------------------------------------------------------------- sequence numbers

TEST_F(GenericHelpers, SequenceNumbersAreRightAlignedInTheirWidth) {
    EXPECT_STREQ(EncodeSequenceNumber(42, 6), "    42");
    EXPECT_STREQ(EncodeSequenceNumber(42.6, 4), "  43");
    EXPECT_STREQ(EncodeSequenceNumber(7, 20), "                   7");
    EXPECT_STREQ(EncodeSequenceNumber(1234567, 6), "1234567");
    EXPECT_STREQ(EncodeSequenceNumber(5, 0), "5");
    EXPECT_STREQ(seq_max(3), "999");
    EXPECT_STREQ(seq_max(1), "9");
    EXPECT_EQ(seq_max6(), 999999);

    const child_run run = in_child([] {
        EncodeSequenceNumber(1, 21);
        note("returned");
    }, "", child_end::checked_by_caller);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(count_lines(run.out, "EncodeSequenceNumber length too long"), 1) << run.out;
}

// ---------------------------------------------------------------- programs

TEST_F(GenericHelpers, ProgramNameAndDescription) {
    setprog("");
    EXPECT_EQ(prog_name_or_blank(), "");
    setprog("vstr_opord");
    EXPECT_EQ(prog_name_or_blank(), "vstr_opord");
    EXPECT_EQ(prog_desc_or_blank("no_such_program"), "");
    EXPECT_EQ(prog_desc_or_blank(""), "");
    setprog("");
}

// ---------------------------------------------------------------- debug pop-ups

TEST_F(GenericHelpers, DebugTextsOfValues) {
    EXPECT_EQ(debug_double_text(2.5), "2.5");
    EXPECT_EQ(debug_double_text(3), "3.0");
    EXPECT_EQ(debug_double_text(-0.125), "-0.125");
    EXPECT_EQ(debug_double_text(0), "0.0");
    struct name_case {
        int status;
        const char* name;
    } names[] = {{0, "NOERROR"},     {5, "NOERROR"}, {-2, "MISSING"}, {-3, "DUPLICATE"},
                 {-4, "ENDFILE"},    {-6, "FLOCKED"}, {-8, "LOCKED"}, {-1, "ERROR"},
                 {-99, "ERROR"}};
    for (const name_case& n : names) EXPECT_STREQ(debug_errcode_name(n.status), n.name) << n.status;
}

TEST_F(GenericHelpers, DebugPopUpsShowTheValueAndF1EndsTheProgram) {
    const child_run run = in_child(
        [] {
            gotkey = 77;
            note("double", debug_pop_double("rate", 2.5, "second line", 0));
            note("gotkey", gotkey);
            errcode = -8;
            note("errcode", debug_pop_errcode(nullptr, 1));
            note("bool", debug_pop_bool("flag", 3, nullptr, 0));
            note("string", debug_pop_string("code", "AB", nullptr, 0));
            note("date", debug_pop_date("day", 0, nullptr, 0));
            debug_pop_long("count", 12, nullptr, 0);
            note("after F1");
        },
        "ENTER\nF9\nF2\nF3\nF4\nF1\n");
    // With the keys flag only F1 to F9 answer, also at the later pop-ups.
    EXPECT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(count_lines(run.out, "after F1"), 0);
    EXPECT_EQ(child_value(run.out, "gotkey"), "77");
    EXPECT_EQ(child_value(run.out, "errcode"), "9");
    EXPECT_EQ(count_lines(run.transcript, "| rate = 2.5"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "| second line"), 1);
    EXPECT_EQ(count_lines(run.transcript, "| Debug - F1 stop, !F1 go"), 5) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "| errcode = -8 (LOCKED)"), 1);
    EXPECT_EQ(count_lines(run.transcript, "| Debug"), 6);
    EXPECT_EQ(count_lines(run.transcript, "| flag = Invalid value : 3"), 1);
    EXPECT_EQ(count_lines(run.transcript, "| code = >AB<"), 1);
    EXPECT_EQ(count_lines(run.transcript, "| day = ><"), 1);
    EXPECT_EQ(count_lines(run.transcript, "| count = 12"), 1);
}

}  // namespace
