// The driver of line entry: the preparation of one call, the walk over
// the lines after a change of customer, and the passes of the line
// screen, each one transaction around the header read with lock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/orders/order_extras/order_extras.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/services/using.h"
#include "sales/line_contracts/line_contracts.h"
#include "sales/bundle_lines/bundle_lines.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_entry_internal.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_save/line_save.h"
#include "sales/line_screen/line_screen.h"
#include "sales/line_templates/line_templates.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

const char* row_of(const ophead_row& header) { return reinterpret_cast<const char*>(&header); }

// The row slots of the page and the work area, kept before stepping back
// so that a failed step back can put both back.
struct kept_position {
    line_entry_work work;
    char slots[LINE_ROWS][ROW_KEY_SIZE];
};

void keep_position(const line_entry_work& work, kept_position& kept) {
    kept.work = work;
    for (int row = 1; row <= LINE_ROWS; ++row) oi_row_key_slot(row, kept.slots[row - 1], ROW_SLOT_GET);
}

// Puts the kept work area back; when the step back drew another page, the
// kept page is drawn again from its row slots.
void restore_position(order_entry_context& context, line_entry_work& work, kept_position& kept) {
    const bool redraw = work.page != kept.work.page;
    work = kept.work;
    work.amend = 0;
    if (redraw) {
        const std::string order = line_order_number(context);
        for (int row = context.first_row; row <= line_last_row(context); ++row) {
            oi_blank_line_row(row, work.view);
            char* key = kept.slots[row - 1];
            int number = *key ? std::atoi(std::string(field_text(key + 10, 4)).c_str()) : 0;
            if (!*key || !oi_fill_row(row, context.handles->line, context.header->status[0], order.c_str(),
                                      line_formats(context), &number, context.selling_units, work.view,
                                      context.margins))
                oi_row_key_slot(row, const_cast<char*>(""), ROW_SLOT_PUT);
        }
        op_show_page_count("main", work.page, work.page_total);
    }
    for (int row = 1; row <= LINE_ROWS; ++row) oi_row_key_slot(row, kept.slots[row - 1], ROW_SLOT_PUT);
    if (work.read_row == -1) oi_load_current_line(context, work);
}

// Reads the header of the order with lock into the context, the clerk
// pacing the tries while another user holds it ("order_locked"), then its
// legal-paper row. Any other failure ends the program ("order_in_use").
void read_header_locked(order_entry_context& context) {
    const std::string order = line_order_number(context);
    ophead_x spare{};
    ophead_x& x = context.header_x ? *context.header_x : spare;
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = order.c_str();
    policy.clerk_waits = true;
    int status = wait_for_row_lock(
        [&] {
            ophead_read(context.handles->header, order.c_str(), 1, *context.header, x);
            return errcode;
        },
        policy);
    if (status >= 0 && context.legal_header && using_legal_paper_doc()) {
        char key[OPHEAD_KEY_SIZE];
        order_key(key, order.c_str());
        if (!lp_record_read(LP_READ_EQUAL, 1, key, 1, context.legal_header, 8)) status = errcode;
    }
    if (status < 0) aborterr(fmsg("order_in_use", order));
}

// The walk over the order's lines after its customer changed: every line
// but comment lines takes the new customer's codes; every line is
// rewritten. Runs outside a transaction; a rewrite that fails is shown.
void customer_change_walk(order_entry_context& context, line_entry_work& work) {
    const std::string order = line_order_number(context);
    for (;;) {
        oi_next_line(context, work);
        oi_load_current_line(context, work);
        if (work.read_row != -1) break;
        if (!line_of_order(context, work.line)) break;
        if (work.line.line_type[0] != 'C') opdet_nominal_codes_new(context, work);
        if (!opdet_rewrite(context.handles->line, work.line, work.line_x)) {
            const int status = errcode;
            fpopmsg("line_not_saved", std::string(field_text(work.line.line_key, 14)), status);
        }
    }
}

// The header's rewrite with the running totals, its legal-paper row and
// column audit, the unlock and the commit closing a pass. A failed
// rewrite, or an order value that cannot reach the customer's balance,
// aborts the pass. A pass that leaves the header as it read it and whose rewrite is
// answered LOCKED has written nothing (a pass that wrote holds the store's
// writer's turn, and its rewrite never waits): another process writing
// waits for a row the pass holds. The pass has nothing to keep, and gives
// its rows back without a word so that the other goes on.
void close_pass(order_entry_context& context, dbi_transaction& txn, const ophead_row& read_at_start) {
    const std::string order = line_order_number(context);
    ophead_x spare{};
    const ophead_x& x = context.header_x ? *context.header_x : spare;
    const bool balanced = opdet_header_totals(context);
    if (!balanced || !ophead_rewrite(context.handles->header, *context.header, x)) {
        const int status = errcode;
        const bool unchanged = std::memcmp(context.header, &read_at_start, sizeof read_at_start) == 0;
        // The pass goes back before the clerk is told.
        txn.abort();
        dbi_unlock(context.handles->header, 0);
        lp_record_unlock(1, 8);
        if (balanced && !(unchanged && status == LOCKED)) fpopmsg("header_not_saved", order, status);
        return;
    }
    if (context.legal_header && using_legal_paper_doc()) lp_record_write(LP_WRITE_REWRITE, 1, context.legal_header, 8);
    audit_sop_amend(0, OPHEAD_FILE, row_of(*context.header));
    dbi_unlock(context.handles->header, 0);
    lp_record_unlock(1, 8);
    const int status = txn.commit();
    if (status < 0) fpopmsg("header_not_saved", order, status);
}

// The steps of a line's delete that line entry owns: the row of the
// deleted line is blanked, and the deleted line goes through the
// completion step of its program, which erases its row and takes its
// values off the order's totals, line counts and status. 0 when the save
// refused (the delete is then undone).
int erase_step_blank_row(order_entry_context&, line_entry_work& work, product_work&) {
    oi_blank_line_row(work.current_row, work.view);
    return -1;
}
int erase_step_header(order_entry_context& context, line_entry_work& work, product_work& product) {
    const int step = (context.mode & OPMODE_ORDER_ENTRY) ? opdet_complete_order_line(context, work, product)
                                                         : opdet_finish_line(context, work, product);
    return step == STEP_FINISHED ? -1 : 0;
}

// Positions the walk on the order's first page.
void first_page(order_entry_context& context, line_entry_work& work) {
    oi_line_context_init(work, context.handles->line, line_order_number(context).c_str());
}

}  // namespace

void opdet_show_first_page(order_entry_context& context) {
    oi_line_form_select(context.mode);
    openform(oi_line_form_name());
    const std::string number = line_order_number(context);
    putfield(oi_line_form_name(), "order_number", number);
    char key[OPHEAD_KEY_SIZE];
    order_key(key, number.c_str());
    op_show_page_count(oi_line_form_name(), 1, opplus_page_count(context.handles->line, key));
    const int last = line_last_row(context);
    oi_put_line_rows(context.first_row, last, 1);
    const std::string order = line_order_number(context);
    oi_show_line(context.first_row, last, context.margins, context.handles->line, context.header->status[0],
                 order.c_str(), line_formats(context), 0, context.selling_units, 1, context.original_orders);
}

void opdet_enter_lines(order_entry_context& context, int caller_switch) {
    auto work_area = std::make_unique<line_entry_work>();
    auto product_area = std::make_unique<product_work>();
    auto kept = std::make_unique<kept_position>();
    line_entry_work& work = *work_area;
    line_run_values& run = line_run();
    run.fixed_assets = using_da0476();
    run.fixed_price = static_cast<char>(opdet_fixed_price(context.mode));
    work.view = 1;
    run.service_cost_text[0] = '\0';
    run.cost_option = oi_cost_option(context);
    const order_decimal_formats& formats = line_formats(context);
    if (formats.nominal_validation && context.handles->sysdir) {
        nl_open_files(*context.handles->sysdir, &work.nl_check, 1);
        work.nl_open = -1;
    }
    oi_reset_line_nl_state(work.nl_switch, work.nl_counter, work);
    work.redraw_off = -1;
    work.step_switch = 0;
    work.caller_switch = caller_switch;
    oi_set_erase_step(OI_STEP_BLANK_ROW, erase_step_blank_row);
    oi_set_erase_step(OI_STEP_HEADER_UPDATE, erase_step_header);
    oi_set_erase_step(OI_STEP_BUNDLE_ERASE, bundle_erase);
    first_page(context, work);
    // Contract billing: the systems of the order and their main components.
    const bool contract_lines = using_rb() && (context.mode & OPMODE_ORDER_ENTRY) && !(context.mode & OPMODE_DIRECT);
    if (contract_lines) opdet_main_component_list_load(line_order_number(context).c_str());

    if (context.customer_changed) {
        customer_change_walk(context, work);
        first_page(context, work);
    }

    // A changed order type makes other default templates apply: the
    // order's templates start afresh, each line asking for its own again.
    if (run.fixed_assets && (context.mode & OPMODE_CREDIT) == 0 && context.order_type_changed) {
        dbi_transaction reset;
        if (const int status = opdet_templates_reset_order(line_order_number(context).c_str()); status < 0) {
            reset.abort();
            fpopmsg("template_erase_failed", line_order_number(context), status);
        } else {
            reset.commit();
        }
        context.order_type_changed = 0;
    }

    // 1 and -1 as the line screen answers; STAY loads the line of the
    // current row again without moving.
    constexpr int STAY = 2;
    int code = 1;
    for (;;) {
        if (code == STAY) {
            if (work.current_row < context.first_row) work.current_row = context.first_row;
            work.read_row = -1;
            oi_load_current_line(context, work);
        } else if (code == 1) {
            if (!(using_da0619() && (work.insert_switch || work.deleted_switch))) oi_next_line(context, work);
            oi_load_current_line(context, work);
        } else if (code == -1) {
            keep_position(work, *kept);
            if (work.amend) work.current_row = context.first_row;
            if (!oi_step_back_row(context, work) || !oi_load_previous_line(context, work))
                restore_position(context, work, *kept);
        }

        dbi_transaction txn;
        read_header_locked(context);
        const ophead_row read_at_start = *context.header;
        audit_sop_keep(0, OPHEAD_FILE, row_of(*context.header));
        std::snprintf(work.project, sizeof work.project, "%s", work.line_key[0] ? oi_detpr_text(work.line_key) : "");
        code = opdet_line_screen(context, work, *product_area);
        close_pass(context, txn, read_at_start);
        // A batch choice held for a line the pass did not store is not
        // asked for another.
        oi_batch_choice_forget();

        if (code != 0) continue;
        if (context.header->comment_only[0] == 'Y' &&
            opdet_di_line_check(line_order_number(context).c_str(), context.handles->line, work) != 0) {
            code = STAY;
            continue;
        }
        break;
    }
    if (contract_lines) opdet_main_component_list_check();
    if (work.nl_open) nl_close_files(&work.nl_check);
}
