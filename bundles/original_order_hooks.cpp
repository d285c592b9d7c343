// The order sections and original orders behind the hooks of the sales
// programs (see original_order_hooks.h). Each hook's own signature is met
// here; what the hook asks is done by the services of the two units.
#include "bundles/original_order_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/orders/bundle_lines/bundle_back_orders.h"
#include "common/orders/despatch_groups/despatch_groups.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/back_order_sections.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_sections/section_fields.h"
#include "common/orders/order_sections/section_screen.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_browse.h"
#include "common/orders/original_orders/original_lines.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/stock/allocation_enquiry/section_browse.h"
#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/services/using.h"
#include "sales/acknowledgement_run/acknowledgement_run.h"
#include "sales/charges/charge_doc_lines.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_details/line_details.h"
#include "sales/line_screen/line_screen.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "sales/order_entry/order_entry.h"
#include "sales/picking/picking_print.h"
#include "sales/quotation_run/quotation_run.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

// The tables of the services, opened on first use. Order entry opens the
// same tables for its own handles; a program that does not (the prints,
// despatch) finds them here.
int originals() { return FileOpen(OPORIGX_FILE, 1); }
int sections() { return FileOpen(OPSECT_FILE, 1); }

// The handle order entry holds, else the one opened here.
int originals_of(const order_entry_context& context) {
    return context.handles && context.handles->original_order > 0 ? context.handles->original_order : originals();
}
int sections_of(const order_entry_context& context) {
    return context.handles && context.handles->section > 0 ? context.handles->section : sections();
}

std::string text(std::string_view s) { return std::string(rtrim(s)); }

std::string line_key_of(const opdet_row& line) { return std::string(field_text(line.line_key, OO_LINE_KEY)); }

std::string order_of(const order_entry_context& context) {
    return context.header ? text(field_text(context.header->order_number)) : std::string();
}

// The section picture of the order context, else the system keys'.
std::string picture_of(const order_entry_context& context) {
    return context.section_format[0] ? context.section_format : syskey_get("OPSECFMT", "00");
}
std::string markers_of(const order_entry_context& context) {
    return context.section_separator[0] ? context.section_separator : syskey_get("OPSECCHAR", "00");
}

// ---------------------------------------------------------------- order entry and line entry

const opord_original_services resolve_services{oo_resolve_order};

// The comment line's F6: the next section of the order by the picture.
bool next_section(const char* order, char* section) {
    char code[SECT_CODE_SIZE] = {};
    const std::string picture = syskey_get("OPSECFMT", "00");
    const std::string markers = syskey_get("OPSECCHAR", "00");
    const std::string first = syskey_get("OPSECFIRST", "00");
    if (sect_next_code(sections(), order, picture.c_str(), markers.c_str(), first.c_str(), code) != -1) return false;
    std::snprintf(section, 11, "%s", text(code).c_str());
    return true;
}

// The allocation step answers -1 to go on, the hook 1.
int original_allocation(order_entry_context& context, line_entry_work& work, product_work& product) {
    return oo_line_allocate(context, work, product) == -1 ? 1 : 0;
}

// Line details: the sections of the line's order.
int derived_order(const char* order) { return oo_is_derived_order(originals(), order); }

void line_section(const order_entry_context& context, const line_entry_work& work, char* out) {
    char key[OO_KEY_BUFFER] = {};
    out[0] = 0;
    if (sect_key_of_line(originals_of(context), line_key_of(work.line).c_str(), key) == -1)
        std::snprintf(out, SECT_CODE_SIZE, "%s", text(std::string_view(key + 10, 10)).c_str());
}

int section_differs(const order_entry_context& context, const line_entry_work& work, const char* section) {
    char code[SECT_CODE_SIZE];
    std::snprintf(code, sizeof code, "%-10.10s", section);
    return oo_section_differs(code, originals_of(context), line_key_of(work.line).c_str(), 0);
}

int section_despatched(const order_entry_context& context, const line_entry_work& work, const char* section,
                       char* order_out) {
    const int oo = originals_of(context);
    char first[OO_KEY_BUFFER] = {};
    const std::string order = order_of(context);
    if (sect_original_order(oo, section, order.c_str(), first) == -1) {
        std::snprintf(order_out, 11, "%.10s", first);
        return -1;
    }
    if (oo_line_multi_order(oo, line_key_of(work.line).c_str())) {
        std::snprintf(order_out, 11, "%s", order.c_str());
        return -1;
    }
    return 0;
}

int section_exists(const order_entry_context& context, const char* section) {
    return sect_exists(sections_of(context), section, order_of(context).c_str());
}

int section_fits(const order_entry_context& context, const char* section) {
    return sect_code_match(picture_of(context).c_str(), markers_of(context).c_str(), section);
}

void next_line_section(const order_entry_context& context, char* out) {
    char code[SECT_CODE_SIZE] = {};
    const std::string first = syskey_get("OPSECFIRST", "00");
    sect_next_code(sections_of(context), order_of(context).c_str(), picture_of(context).c_str(),
                   markers_of(context).c_str(), first.c_str(), code);
    std::snprintf(out, SECT_CODE_SIZE, "%s", text(code).c_str());
}

// The sections screen of a section of the order. Line details holds its
// line apart until F9, so the screen works for a line of the order without
// a number: the section's other lines on file take its promise date.
void line_sections_screen(order_entry_context& context, const char* section) {
    opdet_row line{};
    char key[OO_LINE_KEY + 1];
    std::snprintf(key, sizeof key, "%-10.10s%4s", order_of(context).c_str(), "");
    std::memcpy(line.line_key, key, OO_LINE_KEY);
    sections_screen(sections_of(context), originals_of(context), section, key, line);
}

std::vector<section_row> browse_sections(int sect_handle, int oo_handle, const char* oo_key);

// F2 on the section of a line: the order's sections in the browse of the
// allocation enquiry's form, without its moves (the line may not be on
// file yet). -1 when the clerk picked one with F9.
int line_section_pick(order_entry_context& context, char* section) {
    if (!using_da0277()) return 0;
    char order[11];
    std::snprintf(order, sizeof order, "%-10.10s", order_of(context).c_str());
    const std::vector<section_row> rows = browse_sections(sections_of(context), originals_of(context), order);
    if (rows.empty()) return 0;
    app_context_scope app("op", "section_browse", 2);
    ll_list list{};
    list.data_size = sizeof(section_row);
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_offset[0] = 0;
    list.key_length[0] = 12;
    ll_create(&list);
    for (const section_row& r : rows) ll_write(&list, &r);
    section_row row{};
    lb_browse browse;
    lb_init(&browse, &list, &row, "formbrowse", "section");
    lb_column(&browse, row.section, "section");
    lb_column(&browse, row.description, "description");
    lb_column(&browse, row.status, "sstatus");
    lb_column(&browse, row.promised, "promised");
    lb_column(&browse, row.due, "duedate");
    lb_column(&browse, row.ship, "shipdate");
    lb_column(&browse, row.hdkey, "hdkey");
    lb_column(&browse, row.despatch, "despatch");
    const int key = lb_run(&browse);
    ll_destroy(&list);
    if (key != 9) return 0;
    std::snprintf(section, SECT_CODE_SIZE, "%s", text(field_text(row.section)).c_str());
    return -1;
}

const opdet_section_services line_section_services{derived_order,      line_section,  section_differs,
                                                   section_despatched, section_exists, section_fits,
                                                   next_line_section,  line_sections_screen, line_section_pick};

// Line entry's go-to-line key and browse over the original lines of an
// order.
const opdet_original_line_services original_line_services{oo_line_count, oo_line_position, oo_line_browse,
                                                          oo_line_carry};

// A bundle component put on a back order keeps its original line.
int component_link(const opdet_row& line, int mode) {
    if (mode != 4) return 0;
    const std::string base = oo_base_of(line.line_key);
    if (oo_link_write(4, originals(), line, base.c_str(), "", sections(), "", 0) == -1) return 0;
    return errcode < 0 ? errcode : DBI_ERROR;
}

// The delete of a line of an original order. The line goes only while its
// original order is not yet despatched; of a line spread over several
// orders the clerk chooses in the original-order browse which order's part
// goes (leaving the browse deletes nothing), and the delete goes on with
// that line and the header of its order.
std::string erased_original;  // the original line of the line being deleted

int erase_check(order_entry_context& context, line_entry_work& work, product_work&) {
    if (oo_original_browse_wanted(originals_of(context), line_key_of(work.line).c_str()) &&
        oo_line_browse(context, work) != -1)
        return 0;
    const std::string key = line_key_of(work.line);
    const auto rows = oo_rows_with_key(originals_of(context), 1, key);
    erased_original = rows.empty() ? std::string() : std::string(field_text(rows[0].original_key, OO_LINE_KEY));
    const std::string base = text(oo_base_of(work.line.line_key));
    ophead_row header{};
    ophead_x x{};
    errcode_kept kept;
    if (ophead_read(-1, base.c_str(), 0, header, x) && header.status[0] > '6') {
        fpopmsg("oo_del_status", base);
        return 0;
    }
    return -1;
}

// After the line left: the order is marked deleted once no record of it
// remains, and a line that leaves its original line without any order
// line is replaced by the comment line "oo_deleted", so that the original
// line number stays taken. The screen then shows the order's rows again.
int erase_after(order_entry_context& context, line_entry_work& work, product_work&) {
    const int oo = originals_of(context);
    const opdet_row gone = work.line;
    const int headers = context.handles && context.handles->header > 0 ? context.handles->header : -1;
    oo_mark_order_deleted(headers, oo, gone);
    if (!erased_original.empty() && oo_rows_with_key(oo, 2, erased_original).empty()) {
        opdet_row comment{};
        oo_write_deleted_line(line_key_of(gone).c_str(), oo, -1, sections_of(context), comment);
    }
    return -1;
}

// ---------------------------------------------------------------- the section browse

int browse_count(const char* oo_key, const void*) { return sect_count_for_line(originals(), sections(), oo_key); }

int browse_oo_exists(int oo_handle, const char* oo_key) {
    return oo_rows_with_key(oo_handle, 1, std::string(field_text(oo_key, OO_LINE_KEY))).empty() ? 0 : -1;
}

std::vector<section_row> browse_sections(int sect_handle, int oo_handle, const char* oo_key) {
    std::vector<section_row> rows;
    const std::string order(field_text(oo_key, 10));
    for (const opsect_row& s : sect_rows(sect_handle, order.c_str())) {
        section_row r{};
        const std::string code = text(field_text(s.section_code));
        std::snprintf(r.section, sizeof r.section, "%s", code.c_str());
        std::snprintf(r.description, sizeof r.description, "%s", text(field_text(s.description1)).c_str());
        std::snprintf(r.status, sizeof r.status, "%s", text(field_text(s.status)).c_str());
        std::snprintf(r.promised, sizeof r.promised, "%s", text(field_text(s.promise_date)).c_str());
        std::snprintf(r.due, sizeof r.due, "%s", text(field_text(s.due_date)).c_str());
        std::snprintf(r.ship, sizeof r.ship, "%s", text(field_text(s.shipped_date)).c_str());
        const auto in_section = oo_rows_with_key(oo_handle, 3, sect_key(order.c_str(), code.c_str()));
        if (!in_section.empty()) {
            const char* record = reinterpret_cast<const char*>(&in_section[0]);
            std::snprintf(r.hdkey, sizeof r.hdkey, "%.10s", record);
            std::snprintf(r.despatch, sizeof r.despatch, "%.2s", record + 7);
        }
        rows.push_back(r);
    }
    return rows;
}

int browse_move(int sect_handle, int oo_handle, const section_row& row, const char* oo_key, const void* line) {
    if (!line) return 0;
    const opdet_row& l = *static_cast<const opdet_row*>(line);
    const std::string code = text(std::string_view(row.section, sizeof row.section));
    return oo_link_write(5, oo_handle, l, oo_base_of(l.line_key).c_str(), oo_key, sect_handle, code.c_str(), 1);
}

// F13: the sections screen of the section under the cursor, for the line
// of the browse (a line of the order without a number when none is given).
int browse_screen(int sect_handle, int oo_handle, const section_row& row, const char* oo_key, const void* line) {
    opdet_row l{};
    if (line) {
        l = *static_cast<const opdet_row*>(line);
    } else {
        char key[OO_LINE_KEY + 1];
        std::snprintf(key, sizeof key, "%-10.10s%4s", std::string(field_text(oo_key, 10)).c_str(), "");
        std::memcpy(l.line_key, key, OO_LINE_KEY);
    }
    const std::string code = text(field_text(row.section));
    const std::string key = line ? line_key_of(l) : std::string(field_text(l.line_key, OO_LINE_KEY));
    return sections_screen(sect_handle, oo_handle, code.c_str(), key.c_str(), l);
}

// ---------------------------------------------------------------- the original-order browse

// The despatch group of an order line of the browse, by its record's order
// and line ("%-10.10s%4d").
void browse_despatch_group(const oporigx_row& record, const char* despatch, const char* section, char* group,
                           char* status, char* pick) {
    const std::string key(field_text(record.line_key, OO_LINE_KEY));
    despatch_group_lookup(key.c_str(), despatch, section, group, status, pick);
}

// ---------------------------------------------------------------- the prints

void print_section_fields(const ophead_row*, const opdet_row* line,
                          std::vector<std::pair<std::string, std::string>>* fields) {
    if (line && fields) sect_print_fields(*line, *fields);
}

bool picking_section(const char* line_key, oppick_section_texts* out) {
    sect_line_texts t;
    if (!sect_line_texts_of(line_key, t)) return false;
    *out = oppick_section_texts{};
    std::snprintf(out->section, sizeof out->section, "%s", t.code.c_str());
    for (int i = 0; i < 4; ++i) std::snprintf(out->desc[i], sizeof out->desc[i], "%s", t.description[i].c_str());
    std::snprintf(out->status, sizeof out->status, "%s", t.status.c_str());
    std::snprintf(out->promised, sizeof out->promised, "%s", t.promise.c_str());
    std::snprintf(out->due, sizeof out->due, "%s", t.due.c_str());
    std::snprintf(out->ship, sizeof out->ship, "%s", t.shipped.c_str());
    return true;
}

const opquote_services quote_services = [] {
    opquote_services s{};
    s.section_fields = print_section_fields;
    // The order's charges on quotations and acknowledgements (DA0514).
    s.charge_lines = cg_doc_charge_lines;
    // The EC fields of quotations and acknowledgements.
    s.line_ec = [](const opdet_row* line, char* state, char* commodity) {
        ec_print_line_fields(line->line_type, std::string(field_text(line->warehouse)).c_str(),
                             std::string(field_text(line->product)).c_str(), state, commodity);
    };
    s.head_ec = [](const ophead_row* header, std::string* our_state, std::string* our_regno,
                   std::string* client_state, std::string* client_regno) {
        ec_print_head_fields(std::string(field_text(header->order_number)).c_str(), our_state, our_regno,
                             client_state, client_regno);
    };
    return s;
}();

// ---------------------------------------------------------------- the enquiry

std::string enquiry_section(const opdet_row& line, int origins) {
    char key[OO_KEY_BUFFER] = {};
    const int oo = origins > 0 ? origins : originals();
    if (sect_key_of_line(oo, line_key_of(line).c_str(), key) != -1) return "";
    return text(std::string_view(key + 10, 10));
}

// The quantity and order a line stands for on its original order: the
// base order of its original line and what all the order lines of that
// original line (base and derived orders) order together.
bool enquiry_original(const opdet_row& line, double* quantity, std::string* order) {
    const int oo = originals();
    if (oo < 0) return false;
    const auto rows = oo_rows_with_key(oo, 1, line_key_of(line));
    if (rows.empty()) return false;
    const std::string original(field_text(rows[0].original_key, OO_LINE_KEY));
    double total = 0;
    for (const oporigx_row& row : oo_rows_with_key(oo, 2, original)) {
        opdet_row part{};
        opdet_x x{};
        const std::string key(field_text(row.line_key, 14));
        if (key.size() < 11) continue;
        const std::string order_number = text(std::string_view(key).substr(0, 10));
        if (opdet_read(-1, order_number.c_str(), std::atoi(key.substr(10).c_str()), 0, part, x)) total += part.ordered_qty;
    }
    *quantity = total;
    *order = text(std::string_view(original).substr(0, 10));
    return true;
}

}  // namespace

void original_order_enquiry(openq_later_services& services) {
    services.section_text = enquiry_section;
    services.original_of = enquiry_original;
}

int original_order_line_record(order_entry_context& context, line_entry_work& work, int mode) {
    const int oo = originals_of(context);
    const std::string key = line_key_of(work.line);
    const std::string base = oo_base_of(work.line.line_key);
    int ok = -1;
    if (mode == 9) {
        oo_erase_record(oo, key.c_str());
        return 0;
    }
    // The section the clerk gave the line on its details (or a comment
    // line on its own form); none given keeps the one recorded.
    const std::string given = using_da0277() ? text(field_text(work.section)) : std::string();
    if (mode == 5 && !oo_rows_with_key(oo, 1, key).empty()) {
        // The section's status follows the line's allocation.
        char code[SECT_CODE_SIZE] = {};
        oo_section_differs(code, oo, key.c_str(), 1);
        const std::string section = given.empty() ? text(code) : given;
        ok = oo_link_write(5, oo, work.line, base.c_str(), key.c_str(), sections_of(context), section.c_str(),
                           work.line.line_state[0] != 'B');
    } else if (mode == 4 || mode == 5) {
        ok = oo_link_write(4, oo, work.line, base.c_str(), "", sections_of(context), given.c_str(),
                           given.empty() ? 0 : 1);
    }
    if (ok == -1) return 0;
    return errcode < 0 ? errcode : DBI_ERROR;
}

int original_order_records_filed(const char* order_number) {
    return oo_order_exists(order_number, originals()) == -1 ? 1 : 0;
}

void original_order_despatch_hooks() {
    opdent_set_derived(opdent_derived_built());
    opdprint_set_section_fields(print_section_fields);
}

void original_order_hooks() {
    original_order_despatch_hooks();
    opord_set_original_services(&resolve_services);
    oi_set_next_section(next_section);
    oi_set_sections_screen(sect_comment_line_screen);
    opdet_set_original_line_services(&original_line_services);
    oo_set_despatch_group_lookup(browse_despatch_group);
    opdet_set_original_allocation(original_allocation);
    opdet_set_section_services(&line_section_services);
    bundle_set_original_link(component_link);
    oi_set_erase_step(OI_STEP_ORIGINAL_CHECK, erase_check);
    oi_set_erase_step(OI_STEP_ORIGINAL_AFTER, erase_after);
    section_services browse;
    browse.count_for_line = browse_count;
    browse.oo_exists = browse_oo_exists;
    browse.sections = browse_sections;
    browse.move = browse_move;
    browse.screen = browse_screen;
    section_set_services(browse);
    oppick_set_section_lookup(picking_section);
    opquote_set_services(&quote_services);
    opack_set_origin_services(opack_origin_services_built());
}
