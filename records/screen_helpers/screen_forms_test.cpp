/*
 * Opens main forms in a temporary company and checks what the form questions, the form row lookup
 * and the field log answer. The first test depends on its order: the form opened inside
 * screen_scripted is still open for the questions after it, until closeall_forms ends the test.
 * The other two tests need no open form.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "records/screen_helpers/screen_forms.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"
#include "records/testing/temp_company.h"

namespace {

const auto* const company = temp_company();

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}


TEST(ScreenForms, MainFormsAndFieldQuestions) {
    // Starts at a value other than 0, so the check below also shows that the scripted call ran and
    // assigned it.
    int status = -9;
    const std::string shown = screen_scripted("", [&] { status = app_open_main("sy", "batch_type", 0, "Ledger batches"); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errcode, 0);
    EXPECT_STREQ(c_appid, "sy/batch_type");
    EXPECT_EQ(field_enquiry_ok("main", "type"), 1);
    EXPECT_EQ(field_enquiry_ok("main", "no_such_field"), 0);
    char value[24] = "";
    EXPECT_TRUE(fm_field_exists(1, "type", 1, value, "S23", "main"));
    EXPECT_FALSE(fm_field_exists(2, "no_such_field", 0, value, "", "main"));
    // For the field that field_enquiry_ok answers with 1, this call returns -1 and puts the 1 in
    // errcode.
    EXPECT_EQ(fm_field_enquiry("main", "type"), -1);
    EXPECT_EQ(errcode, 1);
    // An application without a main form.
    EXPECT_EQ(app_open_main("ce", "currency", 1, ""), MISSING);
    // The hooks leave the application as it was.
    txn_begin_hook();
    txn_end_hook();
    // The open that returned MISSING has still moved c_appid on to the new application, and
    // neither hook moves it back.
    EXPECT_STREQ(c_appid, "ce/currency");
    closeall_forms();
}

TEST(ScreenForms, FormRowsAreLookedUpOnlyUnderPlainNames) {
    EXPECT_FALSE(fm_form_row_exists("op", "order_entry", 1, 2));
    EXPECT_FALSE(fm_form_row_exists("..", "x", 1, 2));
    EXPECT_FALSE(fm_form_row_exists("op/../..", "x", 1, 2));
}

TEST(ScreenForms, FieldChangesGoToTheSystemLog) {
    field_change_log("price", "A100", "12.50");
    // The text runs from the tab to the line end, so anything added after the value would fail the
    // check.
    EXPECT_NE(slurp(runlog_path()).find("\tField price of A100 changed to 12.50\n"), std::string::npos);
}

}  // namespace
