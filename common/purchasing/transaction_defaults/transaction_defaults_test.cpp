// Transaction code defaults of purchase orders on a temporary company: the
// setting of each code picks where the header's and the lines' codes come
// from; and the key builders of the project postings.
#include "common/purchasing/transaction_defaults/transaction_defaults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/testing/second_company.h"
#include "tables/purchase_orders.h"

namespace {

using namespace common_test;

// Runs as a namespace-scope initialiser, before any test body; the tests themselves do not use the
// pointer.
const auto* env = temp_company();

// A supplier row with its three transaction codes.
std::string supplier_row() {
    // The row is NUL-filled, so a field written short of its width still ends where its text ends.
    std::string r(919, '\0');
    std::snprintf(r.data(), 9, "%s", "SUP1");
    // Ten characters with two trailing blanks leave the byte after them NUL. The fields start 12
    // bytes apart (380, 392, 404), and the last digit shows a code that was taken from the wrong
    // one.
    std::memcpy(r.data() + 380, "SUPCODE1  ", 10);
    std::memcpy(r.data() + 392, "SUPCODE2  ", 10);
    std::memcpy(r.data() + 404, "SUPCODE3  ", 10);
    return r;
}

// Reads at most 11 bytes and drops the trailing blanks, so "SUPCODE1  " compares equal to
// "SUPCODE1".
std::string code(const char* field) { return std::string(rtrim(field_text(field, 11))); }

// The header default runs first and the line default then sees the header it left. Only "I" and
// "D" tell the line's two sources apart: the header still holds "ENTERED" there, so "ENTERED" must
// come from the header and "SUPCODE" from the supplier.
TEST(TransactionDefaults, EachCodeFollowsItsSetting) {
    struct setting_case {
        const char* value;  // null: the key is missing
        const char* header;  // header code after the header default
        const char* line;    // line code after the line default
    };
    // The header was entered as "ENTERED"; lines start as "OLD".
    const setting_case cases[] = {
        {"S", "SUPCODE", "SUPCODE"},  {"H", "SUPCODE", "OLD"},     {"B", "SUPCODE", "SUPCODE"},
        {"D", "ENTERED", "SUPCODE"},  {"I", "ENTERED", "ENTERED"}, {"N", "ENTERED", "OLD"},
        {"X", "SUPCODE", "SUPCODE"},  {"", "SUPCODE", "SUPCODE"},  {nullptr, "SUPCODE", "SUPCODE"},
        {"Daily", "ENTERED", "SUPCODE"},
    };
    const std::string supplier = supplier_row();
    for (const setting_case& c : cases) {
        // The same setting for all three codes; the next test gives each
        // its own.
        for (const char* key : {"POTRANCOA", "POTRANCOB", "POTRANCOC"}) set_key(key, c.value);
        // The letters are kept once read, so a case must not go on with those of the case before
        // it; the calls therefore run through in_process.
        const child_result r = in_process([&] {
            pohead_row header{};
            for (char* f : {header.tran_code_1, header.tran_code_2, header.tran_code_3}) field_set(f, 11, "ENTERED");
            // A null line asks for the header's codes.
            potranco_code(&header, nullptr, supplier.data());
            int n = 1;
            for (const char* f : {header.tran_code_1, header.tran_code_2, header.tran_code_3}) {
                std::string expected = c.header;
                // "SUPCODE" stands for three codes and gets the number added, so code 2 must be
                // "SUPCODE2"; "ENTERED" and "OLD" are the same in all three fields.
                if (expected == "SUPCODE") expected += std::to_string(n);
                EXPECT_EQ(code(f), expected) << (c.value ? c.value : "(missing)") << " header " << n;
                ++n;
            }
            podet_row line{};
            for (char* f : {line.tran_code_1, line.tran_code_2, line.tran_code_3}) field_set(f, 11, "OLD");
            potranco_code(&header, &line, supplier.data());
            n = 1;
            for (const char* f : {line.tran_code_1, line.tran_code_2, line.tran_code_3}) {
                std::string expected = c.line;
                if (expected == "SUPCODE") expected += std::to_string(n);
                EXPECT_EQ(code(f), expected) << (c.value ? c.value : "(missing)") << " line " << n;
                ++n;
            }
        });
        EXPECT_EQ(r.status, 0) << (c.value ? c.value : "(missing)");
    }
}

// Three different settings at once show that no code borrows the letter of another: "X" counts as
// 'S', "D" concerns lines only, "N" leaves header and line alone.
TEST(TransactionDefaults, CodesFollowTheirOwnSettings) {
    set_key("POTRANCOA", "X");
    set_key("POTRANCOB", "D");
    set_key("POTRANCOC", "N");
    const std::string supplier = supplier_row();
    const child_result r = in_process([&] {
        EXPECT_EQ(potranco_letter(1), 'S');
        EXPECT_EQ(potranco_letter(2), 'D');
        EXPECT_EQ(potranco_letter(3), 'N');
        pohead_row header{};
        field_set(header.tran_code_1, "H1");
        field_set(header.tran_code_2, "H2");
        field_set(header.tran_code_3, "H3");
        potranco_code(&header, nullptr, supplier.data());
        EXPECT_EQ(code(header.tran_code_1), "SUPCODE1");
        EXPECT_EQ(code(header.tran_code_2), "H2");
        EXPECT_EQ(code(header.tran_code_3), "H3");
        // Two new lines from one header: defaulting the first must change nothing that the second
        // depends on.
        for (int i = 0; i < 2; ++i) {
            podet_row line{};
            // Only code 3 is filled beforehand, since under "N" it has to survive, while codes 1
            // and 2 have to be set.
            field_set(line.tran_code_3, "L3");
            potranco_code(&header, &line, supplier.data());
            EXPECT_EQ(code(line.tran_code_1), "SUPCODE1");
            EXPECT_EQ(code(line.tran_code_2), "SUPCODE2");
            EXPECT_EQ(code(line.tran_code_3), "L3");
        }
    });
    EXPECT_EQ(r.status, 0);
}

// The settings are the company's: a company opened anew follows its own
// keys, and the test company its own again when it is opened after it.
TEST(TransactionDefaults, ACompanyOpenedAnewFollowsItsOwnSettings) {
    // Opening the company comes first, because that is what makes the letters be read again.
    const auto letters_of = [](const char* company) {
        EXPECT_EQ(db_company_open(company), 0) << dbi_errmsg();
        return std::string{potranco_letter(1), potranco_letter(2), potranco_letter(3)};
    };
    const auto settings = [](const char* a, const char* b, const char* c) {
        set_key("POTRANCOA", a);
        set_key("POTRANCOB", b);
        set_key("POTRANCOC", c);
    };
    settings("H", "D", "N");
    EXPECT_EQ(letters_of("t1"), "HDN");
    open_second_company("t2");
    // These keys belong to the second company. The null leaves POTRANCOC missing, so its letter is
    // the 'S' at the end of "IBS".
    settings("I", "B", nullptr);
    EXPECT_EQ(letters_of("t2"), "IBS");
    EXPECT_EQ(letters_of("t1"), "HDN");
    // Takes the three keys away again, so that tests run later do not start with them.
    settings(nullptr, nullptr, nullptr);
}

TEST(TransactionDefaults, ProjectKeyBuilders) {
    std::string row(798, '\0');
    // Fills every second byte, 46 to 62, and leaves NULs between, so a join that read consecutive
    // bytes would stop after "a".
    for (int i = 0; i < 9; ++i) row[static_cast<size_t>(46 + 2 * i)] = static_cast<char>('a' + i);
    char joined[10];
    char_fields_join(row.data(), joined);
    EXPECT_STREQ(joined, "abcdefghi");

    // Element 2 stands at the start of the row, before element 1 at byte 21; its 20 characters
    // fill the field up to the NUL.
    std::string project(798, '\0');
    std::snprintf(project.data(), 21, "%s", "PROJECT-TWENTY-CHARS");
    std::snprintf(project.data() + 21, 11, "%s", "ONE");
    std::snprintf(project.data() + 32, 11, "%s", "THREE");
    std::snprintf(project.data() + 124, 21, "%s", "NINE");
    struct append_case {
        int element;
        int size;
        const char* before;
        int result;
        const char* after;
    };
    // The size counts the NUL: the 20 characters of element 2 need 21 bytes, and "K:" with "ONE"
    // needs 6, so 5 is refused.
    const append_case cases[] = {
        {1, 40, "K:", -1, "K:ONE"},
        {2, 40, "", -1, "PROJECT-TWENTY-CHARS"},
        {3, 40, "X", -1, "XTHREE"},
        {9, 40, "", -1, "NINE"},
        {4, 40, "K", -1, "K"},  // an empty element appends nothing
        {0, 40, "K", 0, "K"},
        {10, 40, "K", 0, "K"},
        // What would not fit is refused whole.
        {2, 20, "", 0, ""},
        {2, 21, "", -1, "PROJECT-TWENTY-CHARS"},
        {1, 5, "K:", 0, "K:"},
    };
    for (const append_case& c : cases) {
        // The real buffer is larger than any size passed, so text written past the stated size
        // shows in the comparison and stays inside the array.
        char out[64] = {};
        std::snprintf(out, sizeof out, "%s", c.before);
        EXPECT_EQ(pr_element_append(c.element, project.data(), out, c.size), c.result) << c.element << "/" << c.size;
        EXPECT_STREQ(out, c.after) << c.element << "/" << c.size;
    }
}

}  // namespace
