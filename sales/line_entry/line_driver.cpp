#include "sales/line_entry/line_entry.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
void opdet_enter_lines(order_entry_context& context, int caller_switch) {
    errcode = DBI_ERROR;
}

// not built yet
line_entry_work* opdet_current_work() {
    return nullptr;
}

// not built yet
void oi_line_context_init(line_entry_work& work, int line_handle, const char* order_number) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_next_line(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_next_page(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
}

// not built yet
int oi_load_current_line(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
    return -1;
}

// not built yet
int oi_new_line(line_entry_work& work, order_entry_context& context) {
    errcode = DBI_ERROR;
    return -1;
}

// not built yet
void oi_line_qty_texts(int mode, line_entry_work& work) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_line_price_texts(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_line_defaults(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_take_line_image(line_image& image, const opdet_row& line, int mode, const opdetl_row& legal,
                        const opdet_x& x) {
    errcode = DBI_ERROR;
}

// not built yet
int oi_partly_despatched(int switch_a, int switch_b, const ophead_row& header, const opdet_row& line,
                         const line_image& image) {
    errcode = DBI_ERROR;
    return -1;
}

// not built yet
int oi_insert_std_comment(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
    return -1;
}

// not built yet
void oi_reset_line_nl_state(int32_t& switch_out, int32_t& counter_out, line_entry_work& work) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_line_form_select(int mode) {
    errcode = DBI_ERROR;
}

// not built yet
const char* oi_line_form_name() {
    return "line_details";
}

// not built yet
void oi_row_key_slot(int row, char* buffer, int op) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_put_line_array(int units_switch, const opdet_row& line, order_decimal_formats& formats, int row,
                       int margin_switch, char order_status, const opdetl_row& legal, int view, const opdet_x& x,
                       int original_orders) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_put_line_rows(int first_row, int last_row, int view) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_blank_line_row(int row, int view) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_show_line(int first_row, int last_row, int margin_switch, int line_handle, char order_status,
                  const char* order_number, order_decimal_formats& formats, int after_line, int units_switch,
                  int view, int original_orders) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_reload_line_row(int units_switch, int line_handle, opdet_row& line, opdet_x& x,
                        order_decimal_formats& formats, const char* stock_key, int row, int margin_switch,
                        char order_status, order_entry_context& context, int view) {
    errcode = DBI_ERROR;
}

// not built yet
void oi_clear_row_marks(char line_type, int row, const line_image& image, int after_take_over) {
    errcode = DBI_ERROR;
}

// not built yet
int oi_load_previous_line(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
    return -1;
}

// not built yet
int oi_step_back_row(order_entry_context& context, line_entry_work& work) {
    errcode = DBI_ERROR;
    return -1;
}

// not built yet
bool oi_previous_page_lines(order_entry_context& context, line_entry_work& work, int* row) {
    errcode = DBI_ERROR;
    return false;
}

// not built yet
void oi_refill_rows(order_entry_context& context, line_entry_work& work, product_work& product, const char* line_key) {
    errcode = DBI_ERROR;
}

// not built yet
bool oi_fill_row(int row, int line_handle, char order_status, const char* order_number,
                 order_decimal_formats& formats, int* line_number, int units_switch, int view, int margin_switch) {
    errcode = DBI_ERROR;
    return false;
}

// not built yet
bool oi_line_locked_for_amend(const order_entry_context& context, const opdet_row& line) {
    errcode = DBI_ERROR;
    return false;
}
