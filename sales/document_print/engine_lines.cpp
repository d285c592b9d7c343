// Line routines of the despatch and ship-note print engine.
#include "sales/document_print/engine_lines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/line_values/line_values.h"
#include "common/screens/context_stack/context_stack.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/services/dir_table.h"
#include "tables/extensions_sales.h"
#include "tables/price_browses.h"
#include "tables/sales_document_print.h"
#include "tables/sales_orders.h"

// Rows are read as raw bytes straight into these structs, so each member must lie where the stored
// record has it. A member that moves stops the build here instead of filling customer product
// codes and descriptions from the wrong bytes.
static_assert(offsetof(opcustin_row, customer_product) == 29 && offsetof(opcustin_row, short_description) == 50 &&
              offsetof(opcustin_row, long_description) == 71);
// Batch and load stand 8 bytes apart with no room for a terminator, so opdprint_tplan_range_check
// takes them by length and not as C strings.
static_assert(offsetof(optrnsd_row, batch_number) == 18 && offsetof(optrnsd_row, load_number) == 26 &&
              offsetof(optrnsd_row, drop_number) == 34);

namespace {

// Only the pointer is kept, so the table of operations must outlive its use here. It is null until
// opdprint_set_cg_ops is called, and single operations may be null too, so they are tested before
// each call.
const opdprint_cg_ops* cg_ops = nullptr;
// Borrowed from the caller of opdprint_grid_set_member_table; nothing here opens or closes it.
// While it is -1, opdprint_grid_line answers false for every line.
int grid_member_handle = -1;

// The text of a fixed field, blanks cut.
std::string field(const char* text, size_t width) { return std::string(rtrim(std::string_view(text, strnlen(text, width)))); }

// A table of a directory given by path ("" for none): the handle, or -1.
int open_in(const char* directory, const char* table) {
    if (!directory || !*directory) return -1;
    std::string path(directory);
    if (path.back() != '/') path += '/';
    path += table;
    int handle = -1;
    // Both the return code and the handle are tested, so callers need only check for a negative
    // result.
    if (AOpen(path.c_str(), nullptr, 0, &handle, 0, 0) < 0 || handle < 0) return -1;
    return handle;
}

// True when the flag field at offset of the row read by key is not blank.
bool flagged_row(const char* directory, const char* table, const char* key, int offset) {
    const int handle = open_in(directory, table);
    if (handle < 0) return false;
    dbi_handle guard(handle);
    // Zeroed so that a record too short to reach the flag's offset counts as not flagged. The
    // offsets in use, 764 and 752, lie inside the 1024 bytes.
    char row[1024] = {};
    char read_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(read_key, sizeof read_key, "%s", key);
    if (ARead(handle, DBI_EQUAL, read_key, 1, 0, row, sizeof row) < 0) return false;
    return row[offset] != '\0' && row[offset] != ' ';
}

constexpr int CG_LIST_RECORD = CG_ENTRY_BYTES + 5;  // the entry and its scheme (key 2)

}  // namespace

void opdprint_return(gosub_stack& stack) { gosub_return(stack); }

// The handle of -1 makes opcustin_read_on open the table for this one read. A caller with many
// lines to look up can pass its own handle there instead.
int opcustin_read(const char* product, const char* customer, char* code, char* description, char* long_description) {
    return opcustin_read_on(-1, product, customer, code, description, long_description);
}

// Returns 1 when the customer has its own code for the product, otherwise 0. The outputs are
// emptied first, so on 0 they hold empty strings and no leftovers from the line before. Each
// output may be null; code and description need 21 bytes, long_description 41.
int opcustin_read_on(int handle, const char* product, const char* customer, char* code, char* description,
                     char* long_description) {
    if (code) code[0] = '\0';
    if (description) description[0] = '\0';
    if (long_description) long_description[0] = '\0';
    if (handle < 0) {
        const dir_table table("OPFILESDD", "opcustin.m", 0, 0);
        return table.ok() ? opcustin_read_on(table.handle, product, customer, code, description, long_description) : 0;
    }
    char key[40] = {};
    // Product padded to 20 and customer to 8: "ABC" and "C1" become ABC, 17 blanks, C1, 6 blanks.
    // The 28 characters are copied to wanted because key itself is handed to the reads.
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product ? product : "", customer ? customer : "");
    const std::string wanted(key, 28);
    opcustin_row row{};
    // Without an exact hit the next row in key order is taken, which may belong to another product
    // or customer. The comparison that follows is what turns such a neighbour away.
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 && ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0)
        return 0;
    if (std::memcmp(row.product, wanted.data(), 20) != 0 || std::memcmp(row.customer, wanted.data() + 20, 8) != 0)
        return 0;
    if (code) std::snprintf(code, 21, "%s", field(row.customer_product, sizeof row.customer_product).c_str());
    if (description)
        std::snprintf(description, 21, "%s", field(row.short_description, sizeof row.short_description).c_str());
    if (long_description)
        std::snprintf(long_description, 41, "%s", field(row.long_description, sizeof row.long_description).c_str());
    return 1;
}

double opdprint_order_value(const char* order, int lines_handle) {
    if (lines_handle < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    const std::string prefix(key, 10);
    // This read only sets the position, so its result is ignored: the key is the order number
    // without a line number, and the DBI_NEXT reads go on from there.
    ARead(lines_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row line{};
    double total = 0;
    // Line keys begin with the ten-character order number, so the first row with another prefix
    // ends the order.
    while (ARead(lines_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::memcmp(line.line_key, prefix.data(), 10) == 0) {
        if (line.line_type[0] == 'C') continue;
        total += value_unless_b_line(&line, line.net_price * line.despatched_qty);
    }
    return total;
}

// Steps through a line's serial numbers, one per call. The caller starts with an empty running_key
// and passes it back unchanged; it then holds the 21-character key of the last serial given. An
// empty serial means there are no more, or that the line is of type b or has bundle link B. Both
// buffers need 22 bytes.
void opdprint_serial_next(char* running_key, const opdet_row* line, char* serial) {
    if (serial) serial[0] = '\0';
    if (!running_key || !line || line->line_type[0] == 'b' || line->bundle_link[0] == 'B') return;
    dir_table table("OPFILESDD", "opserial.m", 0, 0);
    if (!table.ok()) return;
    char key[RECORD_KEY_MAX + 1] = {};
    char row[64] = {};
    const std::string prefix(line->line_key, 14);
    // The first call positions on the line's 14-character key, later calls on the last serial's
    // full key, so that the DBI_NEXT below gives the first serial or the one after the last.
    if (running_key[0] == '\0') {
        std::snprintf(key, sizeof key, "%.14s", line->line_key);
        ARead(table.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    } else {
        std::snprintf(key, sizeof key, "%.21s", running_key);
        ARead(table.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    char found[RECORD_KEY_MAX + 1] = {};
    // The 42 bytes are the 21 of the key and the 21 of the serial number behind it.
    if (ARead(table.handle, DBI_NEXT, found, 1, 0, row, 42) < 0) return;
    // The next row belongs to another line: running_key stays as it was and serial stays empty.
    if (std::memcmp(row, prefix.data(), 14) != 0) return;
    std::snprintf(running_key, 22, "%.21s", row);
    if (serial) std::snprintf(serial, 22, "%.21s", row + 21);
}

// The setting picks which of the order's accounts is looked up: INVOICE or GROUP, in capitals,
// with surrounding blanks ignored. Any other value, null included, means the statement account.
bool opdprint_eo_customer(const ophead_row* header, const char* directory, const char* setting) {
    if (!header) return false;
    const std::string choice(trim(setting ? setting : ""));
    const char* customer = choice == "INVOICE" ? header->invoice_account
                           : choice == "GROUP" ? header->group_reference
                                               : header->statement_account;
    char key[16];
    std::snprintf(key, sizeof key, "%-9.9s", customer);
    return flagged_row(directory, "eostatic.m", key, 764);
}

// As opdprint_eo_customer, but with an 11-character key and the flag at its own offset. A null
// partner is looked up as an all-blank key.
bool opdprint_eo_partner(const char* partner, const char* directory) {
    char key[16];
    std::snprintf(key, sizeof key, "%-11.11s", partner ? partner : "");
    return flagged_row(directory, "eostat2.m", key, 752);
}

// Counts the numbered instalment fields the two ship-note heads offer, up to 12 of each kind.
// Counting stops at the first number found in neither form: with due_date1_lp, due_date2_lp and
// due_date4_lp the count is 2. Run it before opdprint_payplan_fields, which fills only as many
// fields as were counted.
void opdprint_payplan_count(opdprint_payplan* plan) {
    if (!plan) return;
    const char* names[3] = {"due_date%d_lp", "cp_amount%d_lp", "sequence_no%d_lp"};
    int* counts[3] = {&plan->due_dates, &plan->amounts, &plan->sequences};
    for (int k = 0; k < 3; ++k) {
        int n = 0;
        while (n < 12) {
            char name[32];
            std::snprintf(name, sizeof name, names[k], n + 1);
            if (!field_enquiry_ok("ship_note_head_1", name) && !field_enquiry_ok("ship_note_head_2", name)) break;
            ++n;
        }
        *counts[k] = n;
    }
}

// Hands the instalments to the form fields in list order. *field is the last field number in use
// and is raised before each field: from 10, with two due dates, one amount and one sequence, the
// first instalment takes 11 to 13 and the second 14. The texts lie in the plan, not in locals, so
// they still exist when the form is printed after the return.
void opdprint_payplan_fields(opdprint_payplan* plan, ll_list* instalments, int* field) {
    if (!plan || !instalments || !field) return;
    const int decimals = syskey_int("STVALDEC", "00");
    opdprint_instalment item{};
    int i = 0;
    // The limit of 12 matches the ceiling in opdprint_payplan_count; further instalments are not
    // printed.
    for (char mode = 'F'; i < 12 && ll_read0(instalments, mode, &item); mode = 'N') {
        char name[32];
        if (i < plan->due_dates) {
            std::snprintf(plan->due_date[i], sizeof plan->due_date[i], "%.8s", item.due_date);
            std::snprintf(name, sizeof name, "due_date%d_lp", i + 1);
            usefield(++*field, name, 0, plan->due_date[i]);
        }
        if (i < plan->amounts) {
            // With two decimals, 1234.5 becomes 1234.50, right-aligned in 20 columns.
            std::snprintf(plan->amount[i], sizeof plan->amount[i], "%20.*f", decimals, item.amount);
            std::snprintf(name, sizeof name, "cp_amount%d_lp", i + 1);
            usefield(++*field, name, 0, plan->amount[i]);
        }
        if (i < plan->sequences) {
            std::snprintf(plan->sequence[i], sizeof plan->sequence[i], "/%.3s", item.sequence);
            std::snprintf(name, sizeof name, "sequence_no%d_lp", i + 1);
            usefield(++*field, name, 0, plan->sequence[i]);
        }
        ++i;
    }
}

// Sets each flag to -1 when the form has at least one field of that group, otherwise to 0. A null
// pointer skips the group and its lookups.
void opdprint_unit_fields(const char* form, int* distribution, int* order_distribution, int* consumer,
                          int* stock_units) {
    auto numbered = [](const char* stem, int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back(stem + std::to_string(i));
        return out;
    };
    // Stops at the first field the form has; one is enough to set the flag.
    auto any_of = [&](std::vector<std::string> names) {
        for (const std::string& name : names)
            if (fm_field_enquiry(form, name.c_str())) return -1;
        return 0;
    };
    if (distribution) *distribution = any_of(numbered("distribtn_unit_qty_", 1, 5));
    if (order_distribution) *order_distribution = any_of(numbered("distrbtn_unit_oqty_", 1, 5));
    if (consumer) {
        std::vector<std::string> names = {"cu_quantity", "cu_order_quantity", "cu_per_stock", "price_per_cu",
                                          "lprice_per_cu"};
        for (const std::string& n : numbered("cu_per_du_", 1, 5)) names.push_back(n);
        *consumer = any_of(names);
    }
    if (stock_units) {
        std::vector<std::string> names = {"stock_unit_quantity"};
        for (const std::string& n : numbered("stock_unit_per_du_", 1, 5)) names.push_back(n);
        *stock_units = any_of(names);
    }
}

// Tells whether transport planning lets the row be printed, and at which level it is planned: 0
// for the whole order, 1 for each line. Level 2 is set first and stays when the row is null, the
// order has no planning header, or the header names another level; the answer is then false.
bool opdprint_tplan_ready(int* level, const optrnsd_row* row) {
    if (level) *level = 2;
    if (!row) return false;
    char order[11] = {};
    std::memcpy(order, row->trans_key, 10);
    ophdtp_row head{};
    {
        dir_table table("OPFILESDD", "ophdtp.m", 0, 0);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", order);
        if (!table.ok() || ARead(table.handle, DBI_EQUAL, key, 1, 0, &head, sizeof head) < 0) return false;
    }
    // Planned as a whole: the header's status alone decides, and the lines are not read.
    if (head.planning_level[0] == '0') {
        if (level) *level = 0;
        return head.planning_status[0] == '2';
    }
    if (head.planning_level[0] != '1') return false;
    if (level) *level = 1;
    opdttp_row line{};
    dir_table table("OPFILESDD", "opdttp.m", 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    // The first 14 characters are the order and line number, the key of the line's own planning
    // row. That row must both require planning and have status 2.
    std::snprintf(key, sizeof key, "%.14s", row->trans_key);
    if (!table.ok() || ARead(table.handle, DBI_EQUAL, key, 1, 0, &line, sizeof line) < 0) return false;
    return (line.planning_required[0] == 'y' || line.planning_required[0] == 'Y') && line.planning_status[0] == '2';
}

// Bounds are inclusive, and a blank one leaves its side open. Without ranges, or with all four of
// them blank, the order number alone decides.
bool opdprint_tplan_range_check(const optrnsd_row* row, const char* order_from, const char* order_to,
                                const opdprint_transport_ranges* ranges, int document_type) {
    if (!row) return false;
    // Document type 3 compares 15 characters of the key, the others only the ten of the order
    // number.
    const size_t width = document_type == 3 ? 15 : 10;
    const std::string order(row->trans_key, strnlen(row->trans_key, width));
    const std::string from(rtrim(order_from ? order_from : "")), to(rtrim(order_to ? order_to : ""));
    if (!from.empty() && _scomp(order, from) < 0) return false;
    if (!to.empty() && _scomp(order, to) > 0) return false;
    if (!ranges) return true;
    const std::string bf(rtrim(ranges->batch_from)), bt(rtrim(ranges->batch_to));
    const std::string lf(rtrim(ranges->load_from)), lt(rtrim(ranges->load_to));
    if (bf.empty() && bt.empty() && lf.empty() && lt.empty()) return true;
    const std::string batch(row->batch_number, 8), load(row->load_number, 8);
    if (!bf.empty() && _scomp(batch, bf) < 0) return false;
    if (!bt.empty() && _scomp(batch, bt) > 0) return false;
    if (!lf.empty() && _scomp(load, lf) < 0) return false;
    if (!lt.empty() && _scomp(load, lt) > 0) return false;
    return true;
}

// Readiness is tested first, so level is set even for a row that the ranges then turn away, and a
// null row ends there.
bool opdprint_tplan_in_range(const optrnsd_row* row, const char* order_from, const char* order_to,
                             const opdprint_transport_ranges* ranges, int* level, int document_type) {
    return opdprint_tplan_ready(level, row) &&
           opdprint_tplan_range_check(row, order_from, order_to, ranges, document_type);
}

// value_format goes to snprintf with a single double, so it must hold exactly one conversion for
// it, such as %12.3f. Null or empty falls back to %20.2f. The two texts are locals, which is why
// the form is printed before returning.
void opdprint_prod_info(const char* product_type, const char* value_format, double quantity) {
    char type[17] = {};
    char qty[32] = {};
    std::snprintf(type, sizeof type, "%.16s", product_type ? product_type : "");
    std::snprintf(qty, sizeof qty, value_format && *value_format ? value_format : "%20.2f", quantity);
    usefield(1, "product_type", 0, type);
    usefield(2, "product_qty", 0, qty);
    printout("prod_info");
}

void opdprint_set_cg_ops(const opdprint_cg_ops* ops) { hook_note("opdprint_set_cg_ops", ops != nullptr); cg_ops = ops; }

// Sets the list up for whole entries, each followed by its scheme. The second key covers the
// scheme's four characters without the terminator, and opdprint_cg_restore_order searches by it.
// The list is zeroed without being released, so pass a new one or one already destroyed.
void opdprint_cg_list_new(ll_list* list) {
    std::memset(list, 0, sizeof *list);
    list->data_size = CG_LIST_RECORD;
    list->dup_mode = 'D';
    list->key_count = 2;
    list->key_offset[0] = 0;
    list->key_length[0] = 0;
    list->key_offset[1] = CG_ENTRY_BYTES;
    list->key_length[1] = 4;
    ll_create(list);
}

// Collects the order's discount entries into a list made by opdprint_cg_list_new. Returns 0 when
// the walk is done, even if nothing was added, and -1 when an argument or the reading operation is
// absent.
int opdprint_disc_charges(ll_list* list, const ophead_row* header) {
    if (!cg_ops || !cg_ops->next_disc_entry || !list || !header) return -1;
    char record[CG_LIST_RECORD] = {};
    for (bool start = true; cg_ops->next_disc_entry(header->order_number, start, record); start = false) {
        // Without a code_flagged operation every entry is taken.
        if (cg_ops->code_flagged && !cg_ops->code_flagged(record)) continue;
        char scheme[5] = {};
        if (cg_ops->scheme_of) cg_ops->scheme_of(record, scheme);
        std::memcpy(record + CG_ENTRY_BYTES, scheme, 5);
        ll_write(list, record);
        // Cleared so that the next entry does not inherit bytes from this one.
        std::memset(record, 0, sizeof record);
    }
    return 0;
}

// Writes the list's entries back, all or none: if the third of five fails, the first two are
// rolled back and the last two are not tried. Returns 0 for such a failure and -1 otherwise, also
// when there was nothing to write. A created list is destroyed on every path, so the caller must
// not use it afterwards.
int opdprint_cg_write_back(ll_list* list) {
    if (!list || list->state != LL_CREATED) return -1;
    int result = -1;
    if (cg_ops && cg_ops->write_entry) {
        dbi_transaction transaction;
        char record[CG_LIST_RECORD] = {};
        for (char mode = 'F'; ll_read0(list, mode, record); mode = 'N') {
            const int status = cg_ops->write_entry(record);
            if (status != 0) {
                // Rolled back before the clerk is told: no other clerk's
                // writes wait on his answer.
                transaction.abort();
                fpopmsg("cg_write_failed", status);
                result = 0;
                break;
            }
        }
        // A result of 0 means the transaction was already aborted in the loop.
        if (result) transaction.commit();
    }
    ll_destroy(list);
    return result;
}

// Erases the order's stored rows whose scheme is not in the list. With rows LD and OD and a list
// holding LD, the walk passes LD, erases OD, starts again, passes LD and ends. Returns 0 as soon
// as an erase fails, otherwise -1.
int opdprint_cg_restore_order(const char* order, ll_list* list) {
    if (!cg_ops || !cg_ops->next_order_row || !list) return -1;
    char entry[CG_ENTRY_BYTES] = {};
    int position = -1;
    // Each restart follows an erase; a repository that never lets a row go
    // cannot keep the walk going for ever.
    for (int restarts = 0; restarts < 100000 && cg_ops->next_order_row(order, &position, entry);) {
        char scheme[5] = {};
        if (cg_ops->scheme_of) cg_ops->scheme_of(entry, scheme);
        char key[8] = {};
        // Padded to four characters, the length of the list's second key.
        std::snprintf(key, sizeof key, "%-4.4s", scheme);
        if (ll_read(list, 'D', 1, key, nullptr)) continue;
        if (cg_ops->erase_row && cg_ops->erase_row(entry) != 0) return 0;
        position = -1;  // the walk starts again after an erase
        ++restarts;
    }
    return -1;
}

void opdprint_grid_set_member_table(int handle) { grid_member_handle = handle; }

// True when the member table holds a row whose key begins with the line's 14 characters.
bool opdprint_grid_line(const char* line_key) {
    if (grid_member_handle < 0 || !line_key) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    const std::string wanted(key, 14);
    char row[128] = {};
    // An exact hit settles it. Otherwise the next row is read, because a longer key that starts
    // with the line key sorts right after it; its first 14 characters must still match.
    if (ARead(grid_member_handle, DBI_EQUAL, key, 1, 0, row, 68) >= 0) return true;
    char found[RECORD_KEY_MAX + 1] = {};
    if (ARead(grid_member_handle, DBI_NEXT, found, 1, 0, row, 68) < 0) return false;
    return std::memcmp(row, wanted.data(), 14) == 0;
}
