#include "platform/print/print.h"

#include <sys/wait.h>

#include <set>

#include "platform/print/print_fixture.h"
#include "platform/base/strings.h"
#include "platform/print/spool.h"

namespace {

using Print = PrintFixture;

const char* report_form =
    "form report page 6\n"
    "section heading\n"
    "|Stock list   page {$page}\n"
    "|Code   Quantity\n"
    "section detail\n"
    "|{code} {>qty}\n"
    "section footer\n"
    "|Lines  {>total}\n";

std::string detail(const char* code, const char* qty) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-6s %6s", code, qty);
    return std::string(rtrim(buf)) + "\n";
}

TEST_F(Print, ReportPagesRepeatTheHeadingAndReadAsAPersonExpects) {
    forms(report_form);
    int handle = 0, job = 0;
    ASSERT_GT(spoolopn(2, "Stock list", &handle, &job), 0);
    EXPECT_EQ(handle, job);
    ASSERT_EQ(useprint("report"), 0);
    char code[8] = "";
    long qty = 0;
    usefield(1, "code", 0, code);
    usefield(2, "qty", 0, &qty, "%d");
    ASSERT_EQ(printhdx("heading", 0), 0);
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(code, sizeof code, "P%02d", i);
        qty = i * 5;
        ASSERT_EQ(printout("detail", 2), 0);
        EXPECT_EQ(printerr, 0);
    }
    EXPECT_EQ(printfld("footer", "total", 10), 0);
    EXPECT_EQ(print_page(), 3);
    ASSERT_EQ(spoolcl(handle), 0);

    std::string expected;
    for (int page = 1, i = 1; page <= 3; ++page) {
        if (page > 1) expected += "\f";
        expected += "Stock list   page " + std::to_string(page) + "\nCode   Quantity\n";
        for (int n = 0; n < 4 && i <= 10; ++n, ++i) {
            char c[8], q[8];
            std::snprintf(c, sizeof c, "P%02d", i);
            std::snprintf(q, sizeof q, "%d", i * 5);
            expected += detail(c, q);
        }
    }
    expected += "Lines        10\n";
    EXPECT_EQ(job_text(handle), expected);

    spool_info info;
    ASSERT_TRUE(spool_find(spool_dir(), handle, info));
    EXPECT_EQ(info.state, "closed");
    EXPECT_EQ(info.pages, 3);
    EXPECT_EQ(info.title, "Stock list");
    EXPECT_EQ(info.program, "vstr_test");
    EXPECT_EQ(info.user, "tester");
    EXPECT_EQ(info.type, 2);
}

// A document: head at the top, lines in an area down to line 6, the
// continuation and the tail at line 8. The caller reprints a line that did
// not fit after its continuation and a new head.
TEST_F(Print, ASectionThatDoesNotFitSetsPrinterrAndTheCallersReprintWorks) {
    forms(
        "form note page 8\n"
        "section head at 1\n"
        "|Delivery note {order  }  page {$page}\n"
        "|\n"
        "section line upto 6\n"
        "|{product } {>qty}\n"
        "section cont at 8\n"
        "|continued\n"
        "section tail at 8\n"
        "|end of note\n");
    ASSERT_GT(spoolopn(10, "Notes"), 0);
    ASSERT_EQ(useprint("note"), 0);
    char order[11] = "ORD001";
    char product[21] = "";
    double qty = 0;
    usefield(1, "order", 0, order);
    usefield(2, "product", 0, product);
    usefield(3, "qty", 0, &qty, "N6.1");
    int refusals = 0;
    ASSERT_EQ(printout("head", 1), 0);
    for (int i = 1; i <= 6; ++i) {
        std::snprintf(product, sizeof product, "ITEM%d", i);
        qty = i + 0.5;
        if (printout("line", 3) == -1) {
            EXPECT_EQ(printerr, -1);
            ++refusals;
            ASSERT_EQ(printout("cont", 0), 0);
            ASSERT_EQ(printout("head", 1), 0);
            ASSERT_EQ(printout("line", 3), 0);
        }
        EXPECT_EQ(printerr, 0);
    }
    ASSERT_EQ(scrollcr("line"), 0);
    ASSERT_EQ(printtxt("tail"), 0);
    const int handle = print_current_spool();
    ASSERT_EQ(spoolcl(), 0);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(job_text(handle),
              "Delivery note ORD001     page 1\n\n"
              "ITEM1         1.5\nITEM2         2.5\nITEM3         3.5\nITEM4         4.5\n"
              "\ncontinued\n"
              "\fDelivery note ORD001     page 2\n\n"
              "ITEM5         5.5\nITEM6         6.5\n\n\n\nend of note\n");
}

// A "?|" line prints only when one of its fields carries a text, and the
// room a section needs on the page is that of the lines it prints: a
// section whose optional lines are empty still fits where its full height
// would not.
TEST_F(Print, OptionalLinesPrintOnlyWithATextAndTakeNoRoomWithout) {
    forms(
        "form doc page 6\n"
        "section line upto 5\n"
        "|{product } {>qty}\n"
        "?|Tax number {tax_no    }\n"
        "?|{note1   } {note2   }\n"
        "?|Fixed text only\n");
    ASSERT_GT(spoolopn(10, "Docs"), 0);
    ASSERT_EQ(useprint("doc"), 0);
    struct Case {
        const char* product;
        const char* tax_no;
        const char* note2;
    } cases[] = {{"A", "", ""}, {"B", "T-42", ""}, {"C", "", "second"}};
    for (const Case& c : cases)
        EXPECT_EQ(printfld("line", "product", c.product, "qty", "1", "tax_no", c.tax_no, "note2", c.note2), 0)
            << c.product << ": the section takes the room of the lines it prints";
    EXPECT_EQ(printfld("line", "product", "D", "qty", "1"), -1) << "the detail area is full";
    ASSERT_EQ(printpg(), 0);
    EXPECT_EQ(printfld("line", "product", "D", "qty", "1"), 0);
    const int handle = print_current_spool();
    ASSERT_EQ(spoolcl(), 0);
    EXPECT_EQ(job_text(handle),
              "A               1\n"
              "B               1\nTax number T-42\n"
              "C               1\n           second\n"
              "\fD               1\n")
        << "an optional line prints with its fixed text only when a field of it has a text";
}

TEST_F(Print, BoundFieldsAreReadWhenTheSectionPrintsInBindingOrder) {
    forms(
        "form f\n"
        "section s\n"
        "|{a     }|{b  }|{c[1]}|{c[2]}|{n   }\n"
        "field w 1 40 3\n");
    ASSERT_GT(spoolopn(4, "t"), 0);
    ASSERT_EQ(useprint("f"), 0);
    char a[10] = "first";
    EXPECT_EQ(usefield(1, "a", 0, a), 0);
    EXPECT_EQ(usefield_text(2, "b", 0, "bee"), 0);
    EXPECT_EQ(usefield(3, "not_on_form", 0, "x"), -1);  // skipped
    EXPECT_EQ(usefield_text(4, "c", 1, "c1"), 0);
    EXPECT_EQ(usefield_text(5, "c", 2, "c2"), 0);
    EXPECT_EQ(usefield_text(6, "a", 0, "later"), 0);  // same field: the higher number wins
    EXPECT_EQ(usefield_text(7, "n", 0, "12345678.99"), 0);  // too wide: stars, never a cut amount
    EXPECT_EQ(usefield_text(8, "w", 0, "wide text"), 0);    // too wide: cut
    std::snprintf(a, sizeof a, "changed");
    ASSERT_EQ(printout("s", 2), 0);  // numbers 1 and 2 only
    ASSERT_EQ(printout("s"), 0);     // every binding
    EXPECT_EQ(usefield_text(4, "c", 1, "  12  "), 0);  // rebinding a number replaces it
    ASSERT_EQ(printout("s", 5), 0);
    const int handle = print_current_spool();
    spoolcl();
    EXPECT_EQ(job_text(handle),
              "changed |bee  |      |      |\n"
              "later   |bee  |c1    |c2    |******    wid\n"
              "changed |bee  |  12  |c2    |\n");
}

// The fields a section prints follow what is bound now, line after line:
// a number that takes another name, bindings cleared and bound anew, and
// the catalogue read again under the same names.
TEST_F(Print, ASectionPrintsTheFieldsBoundWhenItPrints) {
    forms("form f\nsection s\n|{a   }|{b   }\n");
    ASSERT_GT(spoolopn(4, "t"), 0);
    ASSERT_EQ(useprint("f"), 0);
    EXPECT_EQ(usefield_text(1, "a", 0, "one"), 0);
    ASSERT_EQ(printout("s"), 0);
    EXPECT_EQ(usefield_text(1, "b", 0, "two"), 0);  // the same number, another name
    ASSERT_EQ(printout("s"), 0);
    print_clear_fields();
    ASSERT_EQ(printout("s"), 0);
    EXPECT_EQ(usefield_text(2, "a", 0, "three"), 0);
    ASSERT_EQ(printout("s"), 0);
    const int handle = print_current_spool();
    ASSERT_EQ(endprint("f"), 0);
    forms("form f\nsection s\n|{b   }|{a   }\n");
    ASSERT_EQ(useprint("f"), 0);
    EXPECT_EQ(usefield_text(1, "b", 0, "four"), 0);
    ASSERT_EQ(printout("s"), 0);
    spoolcl();
    EXPECT_EQ(job_text(handle),
              "one   |\n"
              "      |two\n"
              "      |\n"
              "three |\n"
              "four  |three\n");
}

// A binding answers for the forms held when it is made, though the same
// number is bound to the same name line after line; a value bound by
// pointer after a text prints the pointer's value.
TEST_F(Print, ABindingAnswersForTheFormsHeldWhenItIsMade) {
    forms(
        "form with_a\nsection s\n|{a   }\n"
        "form without_a\nsection t\n|{b   }\n");
    ASSERT_GT(spoolopn(4, "t"), 0);
    struct step {
        const char* how;
        const char* use;  // form taken up before the binding, or null
        const char* end;  // form let go before the binding, or null
        int answer;
    };
    const step steps[] = {
        {"no form held", nullptr, nullptr, -1},
        {"the form showing it taken up", "with_a", nullptr, 0},
        {"another form taken up after it", "without_a", nullptr, 0},
        {"the form showing it let go", nullptr, "with_a", -1},
        {"taken up again", "with_a", nullptr, 0},
    };
    for (const step& s : steps) {
        if (s.use) {
            ASSERT_EQ(useprint(s.use), 0) << s.how;
        }
        if (s.end) {
            ASSERT_EQ(endprint(s.end), 0) << s.how;
        }
        EXPECT_EQ(usefield_text(1, "a", 0, "text"), s.answer) << s.how;
    }
    char a[8] = "ptr";
    EXPECT_EQ(usefield(1, "a", 0, a), 0);
    ASSERT_EQ(printout("s"), 0);
    EXPECT_EQ(usefield_text(1, "a", 0, "copy"), 0);
    ASSERT_EQ(printout("s"), 0);
    const int handle = print_current_spool();
    // The catalogue read again: the binding looks at the forms now loaded.
    ASSERT_EQ(endprint("with_a"), 0);
    ASSERT_EQ(endprint("without_a"), 0);
    forms("form with_a\nsection s\n|{c   }\n");
    EXPECT_EQ(useprint("with_a"), 0);
    EXPECT_EQ(usefield_text(1, "a", 0, "text"), -1);
    spoolcl();
    EXPECT_EQ(job_text(handle), "ptr\ncopy\n");
}

// The forms held when the catalogue is read again, by a spool or before
// any spool is open, are let go of: neither a binding nor a section reads
// the forms freed, and the forms taken up afresh print.
TEST_F(Print, TheFormsHeldAreLetGoOfWhenTheCatalogueIsReadAgain) {
    forms("form old\nsection s\n|old {a   }\n");
    ASSERT_EQ(useprint("old"), 0);  // no spool open: held for the next one
    ASSERT_GT(spoolopn(4, "held"), 0);
    ASSERT_EQ(useprint("old"), 0);
    const int held = print_current_spool();
    forms("form new\nsection s\n|new {a   }\nsection only_old\n|x\n");
    EXPECT_EQ(usefield_text(1, "a", 0, "one"), -1) << "no form held any more";
    EXPECT_EQ(printout("s"), -2);
    spoolcl(held);
    forms("form old\nsection s\n|old {a   }\n");
    ASSERT_EQ(useprint("old"), 0);
    forms("form new\nsection s\n|new {a   }\n");
    ASSERT_GT(spoolopn(4, "fresh"), 0);
    const int fresh = print_current_spool();
    EXPECT_EQ(usefield_text(1, "a", 0, "two"), -1) << "the loose form was let go of too";
    ASSERT_EQ(useprint("new"), 0);
    EXPECT_EQ(usefield_text(1, "a", 0, "two"), 0);
    ASSERT_EQ(printout("s"), 0);
    spoolcl();
    EXPECT_EQ(job_text(held), "[s] a: one\n") << "told as a section missing, as without a form";
    EXPECT_EQ(job_text(fresh), "new two\n");
}

// Fields stand at their character column whatever the bytes of the
// characters of the values and of the fixed text.
TEST_F(Print, FieldsArePlacedByCharacterColumn) {
    forms(
        "form f\n"
        "section s\n"
        "|Size {size} Colour {colour  } Größe\n"
        "section plain\n"
        "|Size {size} Colour {colour  }|\n");
    ASSERT_GT(spoolopn(4, "t"), 0);
    ASSERT_EQ(useprint("f"), 0);
    struct Case {
        const char* section;
        const char* size;
        const char* colour;
    } cases[] = {
        {"s", "XL", "rot"},
        {"s", "ÜG", "grün"},
        {"plain", "XL", "rot"},
        {"plain", "ÜG", "grün"},
        {"plain", "ABCDEFGH", "much too wide a colour"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usefield_text(1, "size", 0, c.size), 0);
        EXPECT_EQ(usefield_text(2, "colour", 0, c.colour), 0);
        ASSERT_EQ(printout(c.section), 0) << c.section << " " << c.size;
    }
    const int handle = print_current_spool();
    spoolcl();
    EXPECT_EQ(job_text(handle),
              "Size XL     Colour rot        Größe\n"
              "Size ÜG     Colour grün       Größe\n"
              "Size XL     Colour rot       |\n"
              "Size ÜG     Colour grün      |\n"
              "Size ABCDEF Colour much too w|\n");
}

TEST_F(Print, AMissingSectionOrFormLosesNothingAndIsNamedInTheRunLog) {
    forms("form f\nsection s\n|{a}\n");
    ASSERT_GT(spoolopn(4, "t"), 0);
    EXPECT_EQ(useprint("no_such_form"), -1);
    ASSERT_EQ(useprint("f"), 0);
    usefield_text(1, "zeta", 0, "last");
    usefield_text(2, "alpha", 3, "first");
    EXPECT_EQ(printout("no_such_section"), -2);
    EXPECT_EQ(printfld("other", "k", "v", "n", 7), -2);
    const int handle = print_current_spool();
    spoolcl();
    EXPECT_EQ(job_text(handle), "[no_such_section] zeta: last alpha[3]: first\n[other] k: v n: 7\n");
    const std::string log = read(log_file());
    EXPECT_NE(log.find("Print form no_such_form is not in the catalogue"), std::string::npos) << log;
    EXPECT_NE(log.find("Section no_such_section is not on print form f"), std::string::npos) << log;
}

TEST_F(Print, PrintingNeverLoopsOnASectionThatCannotFit) {
    forms(
        "form f page 3\n"
        "section one\n|one\n"
        "section big\n|b1\n|b2\n|b3\n"
        "section two lines 2\n|two\n");
    ASSERT_GT(spoolopn(4, "t"), 0);
    useprint("f");
    EXPECT_EQ(printtxt("one"), 0);
    EXPECT_EQ(printtxt("two"), 0);
    // No room: refused once, and the caller (with no page head of its own)
    // asks again on the same page: it then goes on a new page.
    EXPECT_EQ(printtxt("two"), -1);
    EXPECT_EQ(printerr, -1);
    EXPECT_EQ(printtxt("two"), 0);
    EXPECT_EQ(print_page(), 2);
    printpg();
    EXPECT_EQ(printtxt("big"), 0);  // fills a page of its own
    const int handle = print_current_spool();
    spoolcl();
    EXPECT_EQ(job_text(handle), "one\ntwo\n\n\ftwo\n\n\fb1\nb2\nb3\n");
}

TEST_F(Print, PagePositioningCalls) {
    forms(
        "form f page 10\n"
        "section d upto 4\n|{x}\n"
        "section t\n|tail\n");
    int h = spoolopn(4, "t");
    ASSERT_GT(h, 0);
    useprint("f");
    EXPECT_EQ(scrollcr("d"), 0);  // nothing on the page yet: nothing to fill
    printfld("d", "x", "a");
    EXPECT_EQ(scrollcr("d"), 0);  // down to line 4
    printtxt("t");                // line 5
    EXPECT_EQ(printblk(h, 8), 0);  // down to line 8
    printtxt("t");
    EXPECT_EQ(printblk(0, 3), 0);  // above: a new page, down to line 3
    printtxt("t");
    printpg();
    printpg();  // an empty page is never made
    printtxt("t");
    EXPECT_EQ(scrollcr("nope"), -2);
    spoolcl();
    EXPECT_EQ(job_text(h), "a\n\n\n\ntail\n\n\ntail\n\f\n\ntail\n\ftail\n");
}

// A section's lines as text, without a spool: the same lines a spool or
// the system log would get; a missing section gives its plain line.
TEST_F(Print, ASectionsLinesWithoutASpool) {
    forms(
        "form sys_form\n"
        "section deleted\n|Order {deleted_order} deleted on {deleted_date}\n|  {>n}\n");
    EXPECT_EQ(print_section_lines("sys_form", "deleted", {{"deleted_order", "ORD7"}, {"n", "12"}}),
              (std::vector<std::string>{"Order ORD7            deleted on", "    12"}));
    EXPECT_EQ(print_section_lines("sys_form", "gone", {{"a", "1"}}), (std::vector<std::string>{"[gone] a: 1"}));
    EXPECT_EQ(print_section_lines("no_form", "deleted", {}), (std::vector<std::string>{"[deleted]"}));
    EXPECT_EQ(print_current_spool(), 0);
}

// Fields given by name fill the elements of an array field as "name[n]";
// element 1 is also the plain name, and a name that is not an element
// stays a field of its own.
TEST_F(Print, ArrayElementsGivenByName) {
    forms(
        "form f\n"
        "section addr\n|{address[1]  }|{address[2]  }|{address[3]  }\n"
        "section odd\n|{x    }\n");
    EXPECT_EQ(print_section_lines("f", "addr", {{"address[2]", "Mill Lane"}, {"address", "1 High St"}}),
              (std::vector<std::string>{"1 High St     |Mill Lane     |"}));
    EXPECT_EQ(print_section_lines("f", "addr", {{"address[3]", "Leeds"}, {"address[]", "no"}, {"address[x]", "no"}}),
              (std::vector<std::string>{"              |              |Leeds"}));
    EXPECT_EQ(print_section_lines("f", "odd", {{"x", "plain"}}), (std::vector<std::string>{"plain"}));
}

TEST_F(Print, TheSystemLogTakesFormsAndLeavesTheSpoolCurrent) {
    forms(
        "form sys_form\n"
        "section deleted\n|Order {deleted_order} deleted on {deleted_date}\n"
        "form report page 60\n"
        "section d\n|{x           }\n");
    const int h = spoolopn(4, "Run");
    useprint("report");
    ASSERT_EQ(sysopen(), 0);
    EXPECT_EQ(print_current_spool(), SYSTEM_LOG);
    ASSERT_EQ(useprint("sys_form"), 0);
    EXPECT_EQ(printfld("deleted", "deleted_order", "ORD7", "deleted_date", "05/01/26"), 0);
    ASSERT_EQ(sysclose(), 0);
    EXPECT_EQ(endprint("sys_form"), -1);  // ended with the log
    EXPECT_EQ(print_current_spool(), h);
    printfld("d", "x", "on the spool");
    sysopen();
    useprint("sys_form");
    printfld("deleted", "deleted_order", "ORD8", "deleted_date", "06/01/26");
    endprint("sys_form");
    sysclose();
    EXPECT_EQ(sysclose(), -1);
    spoolcl();
    EXPECT_EQ(read(log_file()),
              "Order ORD7            deleted on 05/01/26\nOrder ORD8            deleted on 06/01/26\n");
    EXPECT_EQ(job_text(h), "on the spool\n");
}

TEST_F(Print, FieldEnquiriesAnswerForTheCurrentPrintForm) {
    forms(
        "form print_form_2\n"
        "section sizes\n|{size[1]}{size[2]}{size[3]}\n|{title}\n"
        "field tiny 2 20 2\n");
    // Asked before any spool is open, as a run does to size its grid.
    ASSERT_EQ(useprint("print_form_2"), 0);
    int first = 0, last = 0;
    EXPECT_EQ(arraylim("size", &first, &last), 3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(arraylim("title"), 1);
    EXPECT_EQ(arraylim("nope"), -1);
    field_info info;
    EXPECT_EQ(fieldenq("print_form_2", "tiny", &info), 1);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.row, 2);
    EXPECT_EQ(info.col, 20);
    EXPECT_EQ(PFieldenq("print_form_2", "nope"), 0);
    EXPECT_EQ(PFieldenq("no_form", "x"), -1);
    EXPECT_EQ(PFieldenq("print_form_2", 4, &info), 1);
    EXPECT_STREQ(info.name, "title");
    EXPECT_EQ(endprint("print_form_2"), 0);
    EXPECT_EQ(printtxt("sizes"), -3);  // no spool: nothing printed
}

TEST_F(Print, AFormOfTheCurrentApplicationHidesTheGeneralOne) {
    forms(
        "form sys_form\nsection s\n|general\n"
        "[op/order_entry]\nform sys_form\nsection s\n|order entry\n"
        "[st/stock]\nform other\nsection s\n|stock\n");
    const int h = spoolopn(4, "t");
    useprint("sys_form");
    printtxt("s");
    endprint();
    msg_set_application("op", "order_entry");
    useprint("sys_form");
    printtxt("s");
    EXPECT_EQ(useprint("other"), -1);  // another application's form
    spoolcl();
    EXPECT_EQ(job_text(h), "general\norder entry\n");
}

TEST_F(Print, SpoolsAreClosedByAFatalEnd) {
    forms("form f\nsection s\n|{x              }\n");
    EXPECT_EXIT(
        {
            const int h = spoolopn(4, "t");
            useprint("f");
            printfld("s", "x", "half a document");
            std::printf("%d\n", h);
            aborterr("Cannot read stock.m");
        },
        ::testing::ExitedWithCode(1), "Cannot read stock.m");
    const std::vector<spool_info> jobs = spool_list(spool_dir());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, "ended");
    EXPECT_EQ(read(spool_dir() + "/" + jobs[0].file), "half a document\n");
    const std::string log = read(log_file());
    EXPECT_NE(log.find("Spool job " + jobs[0].file + " was closed by the end of the program"), std::string::npos);
    EXPECT_NE(log.find("tester   vstr_test    Cannot read stock.m"), std::string::npos) << log;
}

TEST_F(Print, ConcurrentJobsNeverShareAFile) {
    forms("form f\nsection s\n|{x}\n");
    const int kids = 4, each = 5;
    for (int k = 0; k < kids; ++k) {
        if (fork() == 0) {
            for (int i = 0; i < each; ++i) {
                if (spoolopn(4, "child") <= 0) _exit(1);
                useprint("f");
                printfld("s", "x", std::to_string(k * 100 + i));
                spoolcl();
            }
            _exit(0);
        }
    }
    for (int k = 0; k < kids; ++k) {
        int status = 0;
        wait(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<spool_info> jobs = spool_list(spool_dir());
    ASSERT_EQ(jobs.size(), static_cast<size_t>(kids * each));
    std::set<std::string> texts;
    for (const spool_info& j : jobs) {
        EXPECT_EQ(j.state, "closed");
        texts.insert(read(spool_dir() + "/" + j.file));
    }
    EXPECT_EQ(texts.size(), static_cast<size_t>(kids * each));
}

TEST_F(Print, PaperAndHeadingOfAJob) {
    const int h = spoolopn(13, "Invoices");
    ASSERT_GT(h, 0);
    EXPECT_EQ(sp_setpr("ZONE-A"), 0);
    for (const char* bad : {"", "../x", "a b", "TOOLONGPAPER", "a.b"}) EXPECT_EQ(sp_setpr(h, bad), -1) << bad;
    EXPECT_EQ(printspc("Orders raised"), 0);
    _bkgflag = -1;
    spoolcl(h);
    _bkgflag = 0;
    EXPECT_EQ(sp_setpr(h, "ZONE-B"), -1);  // closed
    spool_info info;
    ASSERT_TRUE(spool_find(spool_dir(), h, info));
    EXPECT_EQ(info.paper, "ZONE-A");
    EXPECT_EQ(info.heading, "Orders raised");
    EXPECT_TRUE(info.background);
    EXPECT_EQ(info.pages, 0);
}

TEST_F(Print, NoCompanyNoSpool) {
    unsetenv("VESTRA_COMPANY");
    EXPECT_EQ(spoolopn(2, "x"), -1);
    EXPECT_EQ(splopen(2, "x"), -1);
    setenv("VESTRA_COMPANY", "../evil", 1);
    EXPECT_EQ(spoolopn(2, "x"), -1);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/evil"));
    setenv("VESTRA_COMPANY", "acme", 1);
    EXPECT_EQ(splopen(2, "x"), 0);
}

}  // namespace
