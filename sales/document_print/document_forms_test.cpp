// The print forms of the sales documents, the bills of exchange, the
// records' audit report and the subcontract orders' prints and log line
// as the catalogue holds them: every line of every section, its fixed
// text and each of its fields, fits a page of 80 columns, whatever the
// field is given to print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/print/print_forms.h"

namespace {

struct document_forms {
    const char* module;  // "" for the forms that serve every application
    const char* application;
    std::vector<const char*> forms;
};

TEST(SalesDocumentForms, EveryLineOfEveryDocumentFitsEightyColumns) {
    const document_forms documents[] = {
        {"op", "spool_quotations", {"print_form", "print_form_2", "print_form_3", "print_form_a", "print_form_2a",
                                    "print_form_3a"}},
        {"op", "spool_acknows", {"print_form", "print_form_2", "print_form_3"}},
        {"op", "op_pick_list", {"pick_list", "pick_list_batch"}},
        {"op", "spool_despatches", {"print_form", "print_form_a", "print_form_tail", "print_form_summ", "label_print"}},
        {"", "", {"despatch_note_head_1", "despatch_note_head_2", "despatch_note_detail", "despatch_note_tail",
                  "ship_note_head_1", "ship_note_head_2", "ship_note_detail", "ship_note_tail", "label_print",
                  "consignment_label", "consignment_label2", "batch_line"}},
        {"op", "spool_invoices", {"print_form1", "print_form2", "print_form3", "print_form4", "print_form4b"}},
        {"op", "order_enquiry", {"print_form", "print_details", "print_cust_summ", "print_alpha_summ",
                                 "print_prod_summ", "print_family_summ"}},
        {"op", "spool_invoices", {"print_letter0", "print_letter0_cont", "print_letter1", "print_letter1_cont",
                                  "print_letter2", "print_letter2_cont", "print_letter3", "print_letter3_cont"}},
        {"au", "tables", {"Aaudit_print_heading", "Aaudit_print_event", "Aaudit_print_column"}},
        {"sc", "scord", {"print_form", "print_errors", "log_scnopo"}},
    };
    for (const document_forms& d : documents) {
        msg_set_application(d.module, d.application);
        for (const char* name : d.forms) {
            const std::string what = std::string(d.module) + "/" + d.application + " " + name;
            const print_form* form = print_form_find(name);
            ASSERT_NE(form, nullptr) << what;
            if (*d.module) {
                EXPECT_EQ(form->application, std::string(d.module) + "/" + d.application) << what;
            }
            for (const print_section& s : form->sections) {
                for (size_t n = 0; n < s.text.size(); ++n)
                    EXPECT_LE(rtrim(s.text[n]).size(), 80u) << what << " " << s.name << " line " << n + 1;
                for (const print_field& f : s.fields)
                    EXPECT_LE(f.col + f.width - 1, 80)
                        << what << " " << s.name << " field " << f.name << "[" << f.element << "]";
            }
        }
    }
}

}  // namespace
