/*
 * Drives the binding and enquiry calls through fake runtimes whose answers tell which side was
 * asked and in what order. The registered handlers and the current owner are shared by the whole
 * process, so a test that registers runtimes empties both slots and selects FORMS_SCREEN again
 * before it ends. The last test needs no runtime and checks field_ref alone.
 */
#include "platform/base/form_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two fake runtimes, each knowing one form with one field.
std::string last_bind;

int screen_bind(int n, std::string_view name, int, const field_ref&, std::string_view) {
    last_bind = "screen " + std::to_string(n) + " " + std::string(name);
    return 0;
}
int print_bind(int n, std::string_view name, int, const field_ref&, std::string_view) {
    last_bind = "print " + std::to_string(n) + " " + std::string(name);
    return 0;
}
int screen_enquire(std::string_view form, std::string_view field, field_info* info) {
    if (form != "main") return -1;
    if (field != "customer") return 0;
    if (info) info->width = 8;
    return 1;
}
// Knows "main" too, but not its customer field, so that a 0 from this side meets a 1 from the
// screen side.
int print_enquire(std::string_view form, std::string_view field, field_info* info) {
    if (form != "invoice" && form != "main") return -1;
    if (field != "line1") return 0;
    if (info) info->width = 60;
    return 1;
}
int print_nth(std::string_view form, int n, field_info* info) {
    if (form != "invoice") return -1;
    if (n != 1) return 0;
    if (info) info->width = 60;
    return 1;
}
int screen_limits(std::string_view, int* first, int* last) {
    *first = 1;
    *last = 8;
    return 8;
}

// Handlers stand in the order bind, enquire, enquire_nth, limits; a null one makes its side answer
// -1.
const form_runtime screen_rt{screen_bind, screen_enquire, nullptr, screen_limits};
const form_runtime print_rt{print_bind, print_enquire, print_nth, nullptr};

TEST(FormFields, CallsGoToTheRuntimeOfTheCurrentForm) {
    form_runtime_register(FORMS_SCREEN, &screen_rt);
    form_runtime_register(FORMS_PRINT, &print_rt);
    char buf[9] = {};
    form_runtime_use(FORMS_SCREEN);
    EXPECT_EQ(usefield(1, "customer", 0, buf, "S8"), 0);
    EXPECT_EQ(last_bind, "screen 1 customer");
    int first = 0, last = 0;
    EXPECT_EQ(arraylim("product", &first, &last), 8);
    form_runtime_use(FORMS_PRINT);
    EXPECT_EQ(usefield(2, "line1", 0, "text", ""), 0);
    EXPECT_EQ(last_bind, "print 2 line1");
    EXPECT_EQ(arraylim("product", &first, &last), -1);  // the print side answers none

    // fieldenq finds a field on either side; a form neither knows is -1.
    field_info info;
    // The print side is current and answers 0 for this field; the screen's 1 then overrides it.
    EXPECT_EQ(fieldenq("main", "customer", &info), 1);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(fieldenq("invoice", "line1", &info), 1);
    EXPECT_EQ(info.width, 60);
    EXPECT_EQ(fieldenq("main", "nothing"), 0);
    EXPECT_EQ(fieldenq("nowhere", "x"), -1);
    EXPECT_EQ(PFieldenq("invoice", 1, &info), 1);
    // The print side's 0 stands: the screen's -1 for want of enquire_nth doesn't replace an answer
    // already given.
    EXPECT_EQ(PFieldenq("invoice", 2), 0);
    EXPECT_EQ(PFieldenq("main", "customer"), 1);

    form_runtime_register(FORMS_SCREEN, nullptr);
    form_runtime_register(FORMS_PRINT, nullptr);
    form_runtime_use(FORMS_SCREEN);
    // With no runtime registered usefield returns before its fault check, so this is -1 in a
    // development build as well.
    EXPECT_EQ(usefield(1, "x", 0, buf), -1);
}

int refusing_bind(int, std::string_view, int, const field_ref&, std::string_view) { return -1; }
// Answers 0 for "", the form usefield asks about after a failed bind: a form is in use and merely
// lacks the field, which is no fault.
int form_in_use(std::string_view form, std::string_view, field_info*) { return form.empty() ? 0 : -1; }
int no_form_in_use(std::string_view, std::string_view, field_info*) { return -1; }

// A binding that fails because its runtime has no form in use (a bind gone
// to the print side after printing) ends a development build's program; a
// field that the form in use lacks gives a quiet -1.
TEST(FormFieldsDeathTest, ABindingWithoutAFormInUseEndsTheProgramInADevelopmentBuild) {
    // In this style the child process runs the test again from its start, so the registrations
    // before EXPECT_EXIT are made there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const form_runtime with_form{refusing_bind, form_in_use, nullptr, nullptr};
    const form_runtime without_form{refusing_bind, no_form_in_use, nullptr, nullptr};
    char buf[9] = {};
    for (form_owner o : {FORMS_SCREEN, FORMS_PRINT}) {
        form_runtime_register(o, &with_form);
        form_runtime_use(o);
        EXPECT_EQ(usefield(3, "not_on_form", 0, buf), -1);
    }
#ifdef VESTRA_DEVELOPMENT
    for (form_owner o : {FORMS_SCREEN, FORMS_PRINT}) {
        form_runtime_register(o, &without_form);
        form_runtime_use(o);
        // Only the child exits, so the loop goes on to the other side; "seqno" must appear in what
        // the child writes to stderr.
        EXPECT_EXIT(usefield(1, "seqno", 0, buf), ::testing::ExitedWithCode(1), "seqno");
    }
#endif
    // The slots hold addresses of this test's local runtimes, so they must be emptied before it
    // returns.
    form_runtime_register(FORMS_SCREEN, nullptr);
    form_runtime_register(FORMS_PRINT, nullptr);
    form_runtime_use(FORMS_SCREEN);
}

TEST(FormFields, ReferencesKnowTheirBuffers) {
    char buf[11];
    const field_ref a(buf);
    EXPECT_EQ(a.kind, field_ref::text);
    EXPECT_EQ(a.size, 11u);
    EXPECT_FALSE(a.read_only);
    const field_ref b("shown");
    EXPECT_TRUE(b.read_only);
    // Five letters and the NUL.
    EXPECT_EQ(b.size, 6u);
    double d = 0;
    EXPECT_EQ(field_ref(&d).kind, field_ref::real);
    // The cast picks the const char* constructor; a bare nullptr would be ambiguous among the
    // pointer ones.
    EXPECT_EQ(field_ref(static_cast<const char*>(nullptr)).kind, field_ref::none);
}

}  // namespace
