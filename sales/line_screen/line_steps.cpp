// The line screen's own steps: service details, comment lines and the two
// marker steps of the step tables.
#include "sales/line_screen/line_steps.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/services/using.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"

namespace {

// True when the header's status is that of a standard order or a
// quotation, the only orders whose lines may change their kind.
bool kind_may_change(const order_entry_context& context) {
    const char status = context.header->status[0];
    return status == 'S' || status == 'Q';
}

// The value decimals of the order's number formats.
int value_decimals(const order_entry_context& context) {
    return context.decimals ? context.decimals->value_dp : 2;
}

const char* const k_service_fields[6] = {"description", "long_desc", "cost", "tran_code1", "tran_code2",
                                         "tran_code3"};

// True when at least one of the six fields stands on the form.
bool service_form_has_fields(const char* form) {
    for (const char* f : k_service_fields)
        if (FieldExistence(c_appid, form, f) > 1) return true;
    return false;
}

// Binds the six fields of the current form from field 1 on; a field the
// form does not have is passed by. The cost is read as a number of any
// decimals, so that the text stays as the clerk typed it: "-0" (the cost
// is the price) must not come back as "0.00". F9 checks its decimals.
void bind_service_fields(line_entry_work& work, char* cost, size_t cost_size, const char* form) {
    const char* picture = "N20.";
    const field_ref values[6] = {field_ref(work.line.description), field_ref(work.line.long_description),
                                 field_ref(cost, cost_size),       field_ref(work.line.tran_code1),
                                 field_ref(work.line.tran_code2),  field_ref(work.line.tran_code3)};
    const char* pictures[6] = {"S20", "S40", picture, "S10", "S10", "S10"};
    int n = 0;
    for (int i = 0; i < 6; ++i)
        if (FieldExistence(c_appid, form, k_service_fields[i]) > 1)
            usefield(++n, k_service_fields[i], 0, values[i], pictures[i]);
}

}  // namespace

int opdet_step_end(order_entry_context&, line_entry_work&, product_work&) { return STEP_FINISHED; }

int opdet_step_next(order_entry_context&, line_entry_work&, product_work&) { return STEP_NEXT; }

int opdet_service_details(order_entry_context& context, line_entry_work& work, product_work& product) {
    if (work.image.line_type[0] == 'P' && !kind_may_change(context)) {
        fpopmsg("cannot_change_to_service");
        return STEP_BACK_2;
    }
    line_run_values& run = line_run();
    run.service_cost_text[0] = '\0';
    const char* form = work.pick_new_line ? "service_details_2" : "service_details";
    const bool backwards = run.back_into_service_details != 0;

    char cost[24] = {};
    std::snprintf(cost, sizeof cost, "%.*f", value_decimals(context), work.line.unit_cost);
    if (!service_form_has_fields(form)) {
        // Nothing to enter: going forward the line goes on as it is, going
        // back the step is passed over backwards.
        return backwards ? STEP_BACK_2 : STEP_NEXT;
    }
    openform(form);
    fkeys(fmsg("f1_f2_f9"));
    allowkey({1, 2, 9, 0});
    if (product.field < 1) product.field = 1;
    int answer = STEP_BACK_2;
    for (;;) {
        useform(form);
        bind_service_fields(work, cost, sizeof cost, form);
        const int key = newget(product.field, 0);
        product.field = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) break;
        if (key == 2) {
            if (fieldnum >= 4 && fieldnum <= 6)
                oi_tran_code_prompt(context.header, &work.line, 4, 5, fieldnum, context.tran_code_checks[0],
                                    context.tran_code_keys);
            continue;
        }
        if (key != 9) continue;
        double value = 0;
        const int checked = numchk(trim(cost), value_decimals(context), &value);
        if (checked != 0) {
            if (checked == -2) fpopmsg("too_many_decimals", std::to_string(value_decimals(context)));
            else fpopmsg("invalid_number", std::string(rtrim(cost)));
            product.field = 3;
            continue;
        }
        const int fields[3] = {4, 5, 6};
        int failing = 0;
        if (!oi_check_tran_code(context.header, &work.line, fields, &failing, context.tran_code_checks[0],
                                context.tran_code_keys)) {
            product.field = failing ? failing : 4;
            continue;
        }
        work.line.unit_cost = value;
        std::snprintf(run.service_cost_text, sizeof run.service_cost_text, "%s",
                      std::string(trim(cost)).c_str());
        answer = STEP_NEXT;
        break;
    }
    allowkey({0});
    product.field = 1;
    closform(form);
    return answer;
}

namespace {

// The attach value of a comment is blank, 'n' or 'p'.
bool attach_value_valid(const char* value) {
    const std::string_view v = rtrim(value);
    return v.empty() || v == "n" || v == "p";
}

// Puts the comment of the current line on its row of the line form.
void put_comment_row(const line_entry_work& work, bool sections) {
    const char* form = oi_line_form_name();
    const int row = work.current_row;
    putarray(form, "description2", row, rtrim(field_text(work.line.long_description)));
    putarray(form, "lineno", row, using_da0282() ? std::string(work.line.line_key + 10, 4) : std::string());
    putarray(form, "section", row, sections ? std::string(rtrim(field_text(work.section))) : std::string());
}

}  // namespace

int opdet_comment_entry(order_entry_context& context, line_entry_work& work, product_work& product) {
    const bool attach = using_da0431() != 0;
    // Order sections are offered where their services are registered.
    const opdet_section_services* sections = using_da0277() ? opdet_section_services_in_use() : nullptr;
    fkeys(fmsg(sections ? "f1_f2_f6_f9_f13" : "f1_f9"));

    // A standard comment code in the product field.
    if (!rtrim(field_text(work.line.product)).empty() &&
        std::strncmp(work.line.tran_code1, "Fully back", 10) != 0) {
        const char old_type = work.image.line_type[0];
        if (work.read_row && old_type != '\0' && old_type != ' ' && old_type != 'C') {
            fpopmsg("cannot_change_line");
            return STEP_BACK_2;
        }
        if (oi_insert_std_comment(context, work) != 0) return STEP_BACK_2;
        if (work.line.line_type[0] != 'C') {
            oi_load_current_line(context, work);
            return STEP_BACK_2;
        }
        return STEP_FINISHED;
    }

    const char old_type = work.image.line_type[0];
    if (work.read_row && (old_type == 'P' || old_type == 'S') && !kind_may_change(context)) {
        fpopmsg("cannot_change_line");
        return STEP_BACK_2;
    }
    if (!(work.read_row && old_type == 'C')) field_set(work.line.long_description, "");

    const char* form = attach ? "comments_1" : "comments";
    openform(form);
    if (attach && !work.read_row) {
        char initial[8] = {};
        getinitval("attach_comment_to", initial, sizeof initial);
        field_set(work.line_x.attach_comment_to, rtrim(initial));
    }
    if (sections) {
        if (sections->line_section) sections->line_section(context, work, work.section);
        field_set(work.line.ship_date, rtrim(field_text(context.header->date_required)));
    }
    int key = 0;
    int start = 1;
    for (;;) {
        allowkey(sections ? std::initializer_list<int>{1, 2, 6, 9, 13, 0} : std::initializer_list<int>{1, 9, 0});
        useform(form);
        usefield(1, "comment", 0, field_ref(work.line.long_description), "S40");
        if (attach) usefield(2, "attach_comment_to", 0, field_ref(work.line_x.attach_comment_to), "L1");
        else if (sections) usefield(2, "section", 0, field_ref(work.section), "S10");
        key = newget(start, 0);
        start = 1;
        allowkey({0});
        if (key == 1) break;
        if (sections && !attach && (key == 2 || key == 6 || key == 13)) {
            if (key == 2) {
                if (sections->section_browse && sections->section_browse(context, work.section) != -1 &&
                    sections->section_exists && sections->section_exists(context, work.section) != -1)
                    work.section[0] = '\0';
            } else {
                if (key == 6 && sections->next_section) sections->next_section(context, work.section);
                if (!rtrim(field_text(work.section)).empty()) opdet_sections_screen(context, work.section);
            }
            start = 2;
            continue;
        }
        if (key != 9) continue;
        if (attach && !attach_value_valid(work.line_x.attach_comment_to)) {
            fpopmsg("invalid_attach_to", std::string(rtrim(field_text(work.line_x.attach_comment_to))));
            start = 2;
            continue;
        }
        if (sections && !attach && !rtrim(field_text(work.section)).empty()) {
            if (sections->section_exists && sections->section_exists(context, work.section) != -1) {
                opdet_sections_screen(context, work.section);
                start = 2;
                continue;
            }
            if (sections->section_fits && sections->section_fits(context, work.section) != -1) {
                fpopmsg("os_bad_section");
                start = 2;
                continue;
            }
        }
        break;
    }
    closform(form);
    if (key == 1) return STEP_BACK_2;
    put_comment_row(work, sections != nullptr);
    (void)product;
    return STEP_NEXT;
}
