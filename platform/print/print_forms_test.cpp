#include "platform/print/print_forms.h"

#include <gtest/gtest.h>

#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/print/print_fixture.h"

namespace {

std::vector<print_form> parse(const std::string& text, std::vector<std::string>* errors = nullptr) {
    std::vector<print_form> forms;
    std::vector<std::string> e;
    print_forms_parse(text, "t.prt", forms, e);
    if (errors) *errors = e;
    else EXPECT_TRUE(e.empty()) << e.front();
    return forms;
}

TEST(PrintForms, PlaceholdersGiveFieldsAsWideAsThemselves) {
    const auto forms = parse(
        "# a comment\n"
        "[op/order_entry]\n"
        "form invoice page 60\n"
        "\n"
        "section head at 1 lines 3\n"
        "|Invoice {number  } {{copy}\n"
        "|{>amount}{addr[2]}  page {$page}\n"
        "field vat 3 5 2 right\n"
        "section line upto 50\n"
        "|{code}\n");
    ASSERT_EQ(forms.size(), 1u);
    const print_form& f = forms[0];
    EXPECT_EQ(f.application, "op/order_entry");
    EXPECT_EQ(f.page, 60);
    const print_section* head = f.section("head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->at, 1);
    EXPECT_EQ(head->height(), 3);
    EXPECT_EQ(head->text[0], "Invoice            {copy}");
    ASSERT_EQ(head->fields.size(), 5u);
    const struct {
        const char* name;
        int element, line, col, width;
        bool right;
    } want[] = {{"number", 0, 1, 9, 10, false}, {"amount", 0, 2, 1, 9, true}, {"addr", 2, 2, 10, 9, false},
                {"$page", 0, 2, 26, 7, false},  {"vat", 0, 3, 5, 2, true}};
    for (size_t i = 0; i < 5; ++i) {
        const print_field& pf = head->fields[i];
        EXPECT_EQ(pf.name, want[i].name);
        EXPECT_EQ(pf.element, want[i].element) << pf.name;
        EXPECT_EQ(pf.line, want[i].line) << pf.name;
        EXPECT_EQ(pf.col, want[i].col) << pf.name;
        EXPECT_EQ(pf.width, want[i].width) << pf.name;
        EXPECT_EQ(pf.right, want[i].right) << pf.name;
    }
    EXPECT_EQ(f.section("line")->upto, 50);
    int first = -1, last = -1;
    EXPECT_TRUE(f.field_limits("addr", &first, &last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(f.field_limits("nope", &first, &last));
}

// A placeholder after text of more than one byte a character stands at
// the character column it has in the layout, as the lines are printed.
TEST(PrintForms, AFieldAfterTextOfManyBytesKeepsItsCharacterColumn) {
    const auto forms = parse(
        "[op/order_entry]\n"
        "form invoice page 60\n"
        "section head at 1 lines 1\n"
        "|Total \xc2\xa3 {amount} \xe2\x82\xac {euros}\n");
    ASSERT_EQ(forms.size(), 1u);
    const print_section* head = forms[0].section("head");
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(head->fields.size(), 2u);
    EXPECT_EQ(head->fields[0].col, 9);
    EXPECT_EQ(head->fields[1].col, 20);
}

TEST(PrintForms, FaultsNameTheLineAndLeaveTheFormOut) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"form f\nsection s\n|{a\n", "t.prt:3: a placeholder without its closing brace"},
        {"form f\nsection s\n|{a b}\n", "t.prt:3: not a field name: {a b}"},
        {"|x\n", "t.prt:1: a layout line outside a section"},
        {"form f\nsection s lines 1\n|a\n|b\n", "more layout lines than its lines 1"},
        {"form f page 2\nsection s\n|a\n|b\n|c\n", "section s does not fit the page"},
        {"form f\nsection s at 5 upto 3\n|a\n", "cannot fit between its at and upto lines"},
        {"form f\nsection s\n|a\nfield x 2 1 3\n", "t.prt:4: field x lies below its section"},
        {"form f\nsection s\nfield x 1 1\n", "t.prt:3: a field line reads"},
        {"form f\nsection s\nsection s\n", "t.prt:3: section s given twice"},
        {"form f wide 3\n", "t.prt:1: unknown form option"},
        {"form f\nsection s at x\n", "option at needs a number"},
        {"[op]\n", "t.prt:1: an application line must read [module/application]"},
        {"form f\nbogus\n", "t.prt:2: not a form, section, field or layout line: bogus"},
        {"form f\nsection s\n|a\nform f\nsection s\n|b\n", "t.prt:4: form f is already defined at t.prt:1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const auto forms = parse(c.text, &errors);
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_NE(errors[0].find(c.fault), std::string::npos) << errors[0];
        if (std::string(c.text).rfind("form f\nsection s\n|a\nform f", 0) != 0) {
            EXPECT_TRUE(forms.empty()) << c.text;
        }
    }
}

// Every catalogue file the system ships must read without a fault.
TEST(PrintForms, TheShippedCatalogueReadsCleanly) {
    print_forms_reload();
    for (const std::string& e : print_forms_errors()) ADD_FAILURE() << e;
}

class PrintFormFind : public PrintFixture {};

// A form is found by its name over files read only as far as a look-up
// needs them: the application's own form first, else the last general form
// of the name in file order; a fault in a file nobody looked in is still
// reported, in file order.
TEST_F(PrintFormFind, TheFormOfTheApplicationElseTheLastGeneralOne) {
    std::ofstream(home_ + "/data/print/a.prt") << "form f\nsection s\n|from a\n"
                                                  "# form g is spoken of, not defined\n"
                                                  "|form h\n";
    std::ofstream(home_ + "/data/print/b.prt") << "[op/entry]\nform f page 30\nsection s\n|from b\n";
    std::ofstream(home_ + "/data/print/c.prt") << "[]\r\n  form\tf\r\nsection s\r\n|from c\r\n"
                                                  "form bad page\nsection s\n|x\n";
    std::ofstream(home_ + "/data/print/d.prt") << "form k\nfield\n";
    print_forms_reload();
    const auto from = [](const print_form* f) { return f ? f->sections.at(0).text.at(0) : std::string("none"); };
    msg_set_application("", "");
    EXPECT_EQ(from(print_form_find("f")), "from c");
    msg_set_application("op", "entry");
    EXPECT_EQ(from(print_form_find("f")), "from b");
    EXPECT_EQ(print_form_find("f")->page, 30);
    msg_set_application("op", "other");
    EXPECT_EQ(from(print_form_find("f")), "from c");
    EXPECT_EQ(print_form_find("g"), nullptr);
    EXPECT_EQ(print_form_find("h"), nullptr);
    EXPECT_EQ(print_form_find("bad"), nullptr);
    const std::vector<std::string>& errors = print_forms_errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("data/print/c.prt:5:", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("data/print/d.prt:2:", 0), 0u) << errors[1];
    msg_set_application("", "");
}

}  // namespace
