// Product labels of despatch and ship notes, and the spool tick-over form.
#include "common/screens/labels/labels.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/units/unit_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/units.h"

namespace {

// Both hooks are null until a program sets them, and the label code then leaves their fields out.
// A hook gets the running field number by pointer and must raise it for each field it adds,
// because the fields after it are numbered from there.
label_line_fields_fn line_fields = nullptr;
label_ship_fields_fn ship_fields = nullptr;

constexpr int LABEL_SPOOL_TYPE = 21;
// A byte offset into the order header, from which label_print_note reads 11 characters as the
// customer's language.
constexpr int HEADER_LANGUAGE = 558;
// Byte offsets into the product group row, which reaches label_fields as an untyped pointer. They
// lie 12 bytes apart and 11 characters are read at each.
constexpr int PGROUP_D = 180, PGROUP_E = 192, PGROUP_F = 204;

// The offsets of the texts in the block; each text ends with a NUL before
// the next offset.
enum block_offset : int {
    // The distance to the next offset is the room of a text. The product has 26 - 4 = 22 bytes,
    // that is 21 characters and the NUL, while the decimals of the unit have 94 - 92 = 2, one
    // character and the NUL.
    B_WAREHOUSE = 0,
    B_PRODUCT = 4,
    B_QUANTITY = 26,
    B_UNIT_CODE = 48,
    B_UNIT_DESC = 60,
    B_UNIT_DPS = 92,
    B_WEIGHT = 94,
    B_LOW_WEIGHT = 116,
    B_LENGTH = 138,
    B_WIDTH = 160,
    B_HEIGHT = 182,
    B_SERIAL = 204,
    B_MPS = 246,
    B_BULK = 288,
    B_TRACE = 330,
    B_SHELF_LIFE = 372,
    B_FREEZE_STD = 394,
    B_STD_COST = 436,
    B_STD_LABOUR = 458,
    B_STD_OHEAD = 480,
    B_STD_MATERIAL = 502,
    B_STD_SUBCON = 524,
    B_REVALUED = 546,
    B_MAKE_BUY = 556,
    B_MRP_BATCH = 598,
    B_MRP_SAFETY = 640,
    B_FREEZE_REORDER = 682,
    B_MAN_LEAD = 724,
    B_PUR_LEAD = 746,
    B_MINIMUM = 768,
    B_WARNING = 790,
    B_MAXIMUM = 812,
    B_ECONOMIC = 834,
    B_ROUNDING = 856,
    B_REVIEW = 878,
    B_PRICE = 900,
    B_WHOLESALE = 922,
    B_INSPECTED = 944,
    B_COST = 986,
    B_LABOUR = 1008,
    B_OVERHEAD = 1030,
    B_SUBCON = 1052,
    B_MATERIAL = 1074,
    // Exactly 11 bytes each for this number and the total: the ten digits label_number_set writes
    // and the NUL.
    B_LABEL_NO = 1096,
    B_TOTAL = 1107,
    B_END = LABEL_BLOCK_SIZE,
};

// The offsets again in rising order, closed by B_END, so that room can subtract neighbours. An
// offset added to the enum must be added here in its place too; without it its text gets a room of
// one byte and stays empty.
const block_offset ORDER[] = {
    B_WAREHOUSE, B_PRODUCT, B_QUANTITY, B_UNIT_CODE, B_UNIT_DESC, B_UNIT_DPS, B_WEIGHT, B_LOW_WEIGHT, B_LENGTH,
    B_WIDTH, B_HEIGHT, B_SERIAL, B_MPS, B_BULK, B_TRACE, B_SHELF_LIFE, B_FREEZE_STD, B_STD_COST, B_STD_LABOUR,
    B_STD_OHEAD, B_STD_MATERIAL, B_STD_SUBCON, B_REVALUED, B_MAKE_BUY, B_MRP_BATCH, B_MRP_SAFETY, B_FREEZE_REORDER,
    B_MAN_LEAD, B_PUR_LEAD, B_MINIMUM, B_WARNING, B_MAXIMUM, B_ECONOMIC, B_ROUNDING, B_REVIEW, B_PRICE,
    B_WHOLESALE, B_INSPECTED, B_COST, B_LABOUR, B_OVERHEAD, B_SUBCON, B_MATERIAL, B_LABEL_NO, B_TOTAL, B_END};

// The room of the text at offset, its NUL included.
size_t room(block_offset offset) {
    // For B_UNIT_CODE this gives 60 - 48 = 12. The loop stops at B_END, so i + 1 never runs past
    // the table.
    for (size_t i = 0; ORDER[i] != B_END; ++i)
        if (ORDER[i] == offset) return static_cast<size_t>(ORDER[i + 1] - ORDER[i]);
    // An offset that is not in the table has room for the NUL alone.
    return 1;
}

void put(label_text_block* block, block_offset offset, const std::string& text) {
    // A text too long for its room is cut, so it cannot run into the one after it.
    std::snprintf(block->text + offset, room(offset), "%s", text.c_str());
}

const char* at(const label_text_block* block, block_offset offset) { return block->text + offset; }

// The format must take the decimals as a star before the value: "%20.*f" with 2 and 12.5 gives 15
// blanks and 12.50, 20 characters in all.
std::string number(const char* format, int decimals, double value) {
    char out[64];
    std::snprintf(out, sizeof out, format, decimals, value);
    return out;
}

std::string whole(double value) {
    char out[64];
    std::snprintf(out, sizeof out, "%20.0f", value);
    return out;
}

// The text of a message key, at most 40 characters.
std::string text_of(const char* key) { return fmsg(key).substr(0, 40); }

// A code that is not among the choices gives an empty text, so the label shows nothing there and
// not a wrong description. The codes are compared as they stand, in capitals.
std::string chosen(char code, std::initializer_list<std::pair<char, const char*>> choices) {
    for (const auto& c : choices)
        if (c.first == code) return text_of(c.second);
    return "";
}

bool begins_yes(const char* field) { return field[0] == 'y' || field[0] == 'Y'; }

int value_decimals() {
    const std::string v(rtrim(syskey_value("STVALDEC")));
    // A blank key means 2 decimals. A key with text that is no number gives 0, as atoi does.
    return v.empty() ? 2 : std::atoi(v.c_str());
}

int weight_decimals() {
    // Kept after the first look-up, so a change of the key shows only in a new run; value_decimals
    // reads its key on each call.
    static int decimals = -1;
    if (decimals < 0) {
        const std::string v(rtrim(syskey_value("STWEIGHTDP")));
        decimals = v.empty() ? 2 : std::atoi(v.c_str());
    }
    return decimals;
}

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

}  // namespace

// Passing null takes the hook out again.
void label_set_line_fields(label_line_fields_fn fn) {
    hook_note("label_set_line_fields", fn != nullptr);
    line_fields = fn;
}
void label_set_ship_fields(label_ship_fields_fn fn) {
    hook_note("label_set_ship_fields", fn != nullptr);
    ship_fields = fn;
}

// Turns a stock record, and the stock unit if there is one, into the printable texts of the block.
// It must run before the fields are declared and printed, since label_fields and
// label_trace_fields only point at these texts.
void label_texts(const stock_row* stock, const stque_row* unit, label_text_block* block) {
    // Whatever is not filled in below stays an empty text; without a unit these are the inspection
    // text and the five unit costs.
    std::memset(block->text, 0, sizeof block->text);
    put(block, B_WAREHOUSE, text(stock->warehouse, 2));
    put(block, B_PRODUCT, text(stock->product, sizeof stock->product));
    stunitd_row unit_row{};
    // The decimals of the unit of measure, set by the record read and used for the quantity here
    // and for the stock levels further down. They stay 0 if the read does not set them.
    int qty_dp = 0;
    unit_record_read(std::string(field_text(stock->unit_code)).c_str(), unit_row, nullptr, nullptr, nullptr, &qty_dp);
    put(block, B_QUANTITY, number("%20.*f", qty_dp, stock->units));
    put(block, B_UNIT_CODE, text(unit_row.unit_code, sizeof unit_row.unit_code));
    put(block, B_UNIT_DESC, text(unit_row.long_description, sizeof unit_row.long_description));
    put(block, B_UNIT_DPS, text(unit_row.no_of_decs, sizeof unit_row.no_of_decs));
    const int weight_dp = weight_decimals();
    put(block, B_WEIGHT, number("%20.*f", weight_dp, stock->weight));
    put(block, B_LOW_WEIGHT, number("%20.*f", weight_dp, stock->low_weight));
    // The three dimensions have 2 decimals whatever the system keys say.
    put(block, B_LENGTH, number("%20.*f", 2, stock->length));
    put(block, B_WIDTH, number("%20.*f", 2, stock->width));
    put(block, B_HEIGHT, number("%20.*f", 2, stock->height));
    // Here only a capital S counts, and for the next text only a capital M, while the yes/no flags
    // take either case.
    put(block, B_SERIAL, text_of(stock->serial_numbered[0] == 'S' ? "serial_numbers" : "no_serial_numbers"));
    put(block, B_MPS, text_of(stock->MPS_type[0] == 'M' ? "mps_item" : "not_mps_item"));
    put(block, B_BULK, text_of(begins_yes(stock->bulk_issue) ? "bulk_issue" : "not_bulk_issue"));
    put(block, B_TRACE,
        chosen(stock->traceability[0], {{'B', "batch_tracking"}, {'F', "full_tracking"}, {'N', "no_tracking"}}));
    put(block, B_SHELF_LIFE, whole(stock->shelf_life));
    put(block, B_FREEZE_STD, text_of(begins_yes(stock->freeze_standard) ? "freeze_std_cost" : "dont_freeze_std_cost"));
    const int value_dp = value_decimals();
    put(block, B_STD_COST, number("%20.*f", value_dp, stock->standard_cost));
    put(block, B_STD_LABOUR, number("%20.*f", value_dp, stock->standard_labour));
    put(block, B_STD_OHEAD, number("%20.*f", value_dp, stock->standard_ohead));
    put(block, B_STD_MATERIAL, number("%20.*f", value_dp, stock->std_mat_cost));
    put(block, B_STD_SUBCON, number("%20.*f", value_dp, stock->standard_subcon));
    // A date of zero means never revalued and prints as nothing.
    put(block, B_REVALUED, stock->last_revalued ? datconv(stock->last_revalued) : std::string());
    put(block, B_MAKE_BUY,
        chosen(stock->make_or_buy[0], {{'A', "make_if_assembly"}, {'B', "always_bought"}, {'M', "always_made"},
                                       {'V', "make_or_buy"}}));
    put(block, B_MRP_BATCH,
        chosen(stock->mrp_batching[0], {{'A', "mrpb_roq_at_least"}, {'M', "mrpb_roq_multiples"},
                                        {'Q', "mrpb_required"}, {'R', "mrpb_roq_ror"}}));
    put(block, B_MRP_SAFETY,
        chosen(stock->mrp_safety[0], {{'R', "safe_reorder"}, {'S', "safe_safety"}, {'Z', "safe_zero"}}));
    put(block, B_FREEZE_REORDER, text_of(begins_yes(stock->reorder_freeze) ? "freeze_reorder" : "dont_freeze_reorder"));
    put(block, B_MAN_LEAD, whole(stock->manufactured_lead));
    put(block, B_PUR_LEAD, whole(stock->purchase_lead));
    put(block, B_MINIMUM, number("%20.*f", qty_dp, stock->minimum_stock));
    put(block, B_WARNING, number("%20.*f", qty_dp, stock->warning_stock));
    put(block, B_MAXIMUM, number("%20.*f", qty_dp, stock->maximum_stock));
    put(block, B_ECONOMIC, number("%20.*f", qty_dp, stock->economic_reorder));
    put(block, B_ROUNDING, number("%20.*f", qty_dp, stock->reorder_rounding));
    put(block, B_REVIEW, whole(stock->review_time));
    put(block, B_PRICE, number("%20.*f", value_dp, stock->price));
    put(block, B_WHOLESALE, number("%20.*f", value_dp, stock->wholesale_price));
    if (unit) {
        put(block, B_INSPECTED, text_of(begins_yes(unit->passed) ? "inspected" : "uninspected"));
        put(block, B_COST, number("%20.*f", value_dp, unit->unit_cost));
        put(block, B_LABOUR, number("%20.*f", value_dp, unit->unit_cost_2));
        put(block, B_OVERHEAD, number("%20.*f", value_dp, unit->unit_cost_3));
        put(block, B_SUBCON, number("%20.*f", value_dp, unit->unit_cost_4));
        // Material is what is left of the unit cost after the other three: with a cost of 10.00,
        // labour 3.00, overhead 2.00 and subcontract 1.00 it prints 4.00.
        put(block, B_MATERIAL,
            number("%20.*f", value_dp, unit->unit_cost - unit->unit_cost_4 - unit->unit_cost_2 - unit->unit_cost_3));
    }
    // Leaves 0 of 0 in the block; label_print_note sets the real numbers before each label.
    label_number_set(block, 0, 0);
}

void label_number_set(label_text_block* block, long number_now, long total) {
    char out[16];
    // The precision of 10 pads with zeros, so label 7 becomes 0000000007, which fills its room
    // exactly.
    std::snprintf(out, sizeof out, "%-10.10ld", number_now);
    put(block, B_LABEL_NO, out);
    std::snprintf(out, sizeof out, "%-10.10ld", total);
    put(block, B_TOTAL, out);
}

// The choice goes from the unit to the serial flag to the traceability. Without a unit there is
// nothing to trace, so the plain form is used whatever the codes say. A serial-numbered product
// with traceability N still gets sno_label_batch, as only F leads to the full one.
const char* label_form_name(char traceability, char serial, const stque_row* unit) {
    if (!unit) return "no_trace_label";
    if (serial == 'S') return traceability == 'F' ? "sno_label_full" : "sno_label_batch";
    if (traceability == 'B') return "batch_trace_label";
    if (traceability == 'F') return "full_trace_label";
    return "no_trace_label";
}

int label_form_open(char traceability, char serial, int spool, const stque_row* unit) {
    return useprint(label_form_name(traceability, serial, unit), spool);
}

// Works the form name out again from the same codes, so it must be given the same traceability,
// serial and unit as label_form_open. The spool is not needed to end the print.
int label_form_close(char traceability, char serial, int, const stque_row* unit) {
    return endprint(label_form_name(traceability, serial, unit));
}

// Declares the product's fields under the numbers from 1 upwards and returns the last number used,
// which the caller passes on as the count for the next group. The block must stay in place until
// the last label is printed.
int label_fields(const stock_row* stock, const opdet_row* line, const void* product_group,
                 const label_text_block* block, const void* print_line, const void* /*print_context*/) {
    int n = 0;
    auto copy = [&n](const char* name, const std::string& value) { usefield_text(++n, name, 0, value); };
    // These fields are declared on the address of the text in the block. That is why a new label
    // number written into the block shows on the next label without declaring the fields again.
    auto from_block = [&n, block](const char* name, block_offset offset) { usefield(++n, name, 0, at(block, offset)); };
    from_block("product", B_PRODUCT);
    copy("alpha_code", text(stock->alpha_code, sizeof stock->alpha_code));
    copy("short_desc", text(stock->description, sizeof stock->description));
    copy("long_desc", text(stock->long_description, sizeof stock->long_description));
    // Groups a to c come from the order line and not from the stock record, so line must not be
    // null.
    copy("pgroup_a", text(line->product_group1, sizeof line->product_group1));
    copy("pgroup_b", text(line->product_group2, sizeof line->product_group2));
    copy("pgroup_c", text(line->product_group3, sizeof line->product_group3));
    copy("unit_code", text(stock->unit_code, sizeof stock->unit_code));
    from_block("units", B_QUANTITY);
    from_block("unit_desc", B_UNIT_DESC);
    from_block("unit_dps", B_UNIT_DPS);
    from_block("weight", B_WEIGHT);
    from_block("low_weight", B_LOW_WEIGHT);
    from_block("length", B_LENGTH);
    copy("length_units", text(stock->length_units, sizeof stock->length_units));
    from_block("width", B_WIDTH);
    copy("width_units", text(stock->width_units, sizeof stock->width_units));
    from_block("height", B_HEIGHT);
    // The height takes its unit from the length's field.
    copy("height_units", text(stock->length_units, sizeof stock->length_units));
    copy("drawing_no", text(stock->drawing_no, sizeof stock->drawing_no));
    copy("catalogue_no", text(stock->catalogue_no, sizeof stock->catalogue_no));
    from_block("serial_numbered", B_SERIAL);
    from_block("MPS_type", B_MPS);
    from_block("bulk_issue", B_BULK);
    from_block("traceability", B_TRACE);
    from_block("shelf_life", B_SHELF_LIFE);
    from_block("freeze_standard", B_FREEZE_STD);
    from_block("standard_cost", B_STD_COST);
    from_block("standard_labour", B_STD_LABOUR);
    from_block("standard_ohead", B_STD_OHEAD);
    from_block("standard_subcon", B_STD_SUBCON);
    from_block("last_revalued", B_REVALUED);
    copy("standard_bin", text(stock->standard_bin, sizeof stock->standard_bin));
    copy("abc_category", text(stock->abc_category, sizeof stock->abc_category));
    copy("buyer", text(stock->buyer, sizeof stock->buyer));
    copy("prefered_supplier", text(stock->prefered_supplier, sizeof stock->prefered_supplier));
    copy("stock_take_date", text(stock->stock_take_date, sizeof stock->stock_take_date));
    copy("last_issue_date", text(stock->last_issue_date, sizeof stock->last_issue_date));
    from_block("make_or_buy", B_MAKE_BUY);
    from_block("mrp_batching", B_MRP_BATCH);
    from_block("mrp_safety", B_MRP_SAFETY);
    from_block("reorder_freeze", B_FREEZE_REORDER);
    from_block("manufactured_lead", B_MAN_LEAD);
    from_block("purchase_lead", B_PUR_LEAD);
    from_block("minimum_stock", B_MINIMUM);
    from_block("warning_stock", B_WARNING);
    from_block("maximum_stock", B_MAXIMUM);
    from_block("economic_reorder", B_ECONOMIC);
    from_block("reorder_rounding", B_ROUNDING);
    from_block("review_time", B_REVIEW);
    copy("discount_code", text(stock->discount_code, sizeof stock->discount_code));
    from_block("price", B_PRICE);
    from_block("wholesale_price", B_WHOLESALE);
    from_block("label_number", B_LABEL_NO);
    from_block("total_labels", B_TOTAL);
    // Placed after the fixed fields, so what the hook adds does not move their numbers.
    if (line_fields && line) line_fields(line, stock, print_line, &n);
    // The three further groups need both the option and a product group row; otherwise the count
    // simply ends earlier.
    if (using_da0512() && product_group) {
        const char* group = static_cast<const char*>(product_group);
        copy("pgroup_d", text(group + PGROUP_D, 11));
        copy("pgroup_e", text(group + PGROUP_E, 11));
        copy("pgroup_f", text(group + PGROUP_F, 11));
    }
    return n;
}

int label_trace_fields(const stque_row* unit, const label_text_block* block, int count) {
    // No unit, no fields: 0 leaves the caller's count as it was and the next group follows on
    // directly.
    if (!unit) return 0;
    int n = count;
    auto copy = [&n](const char* name, const std::string& value) { usefield_text(++n, name, 0, value); };
    auto from_block = [&n, block](const char* name, block_offset offset) { usefield(++n, name, 0, at(block, offset)); };
    copy("serial_number", text(unit->serial_number, sizeof unit->serial_number));
    copy("batch_number", text(unit->batch_number, sizeof unit->batch_number));
    copy("received_date", text(unit->receipt_date, sizeof unit->receipt_date));
    copy("bin", text(unit->bin, sizeof unit->bin));
    copy("lot_number", text(unit->lot_number, sizeof unit->lot_number));
    copy("expiry_date", text(unit->expiry_date, sizeof unit->expiry_date));
    from_block("inspected", B_INSPECTED);
    copy("inspector", text(unit->inspector, sizeof unit->inspector));
    copy("inspection_date", text(unit->inspection_date, sizeof unit->inspection_date));
    copy("supplier", text(unit->source_reference, sizeof unit->source_reference));
    copy("coc_reference", text(unit->certificate, sizeof unit->certificate));
    from_block("cost", B_COST);
    from_block("material_cost", B_MATERIAL);
    from_block("labour_cost", B_LABOUR);
    from_block("overhead_cost", B_OVERHEAD);
    from_block("subcontract_cost", B_SUBCON);
    // Returns how many were added and not the last number: after a count of 60 the fields take 61
    // to 76 and the result is 16. The caller adds it to its count.
    return n - count;
}

int label_order_fields(const ophead_row* header, const void* print_context, int count) {
    if (!header) return 0;
    int n = count;
    // The order number shows 9 of its characters.
    usefield_text(++n, "sales_order", 0, text(header->order_number, 9));
    usefield_text(++n, "delivery_method", 0, text(header->delivery_method, sizeof header->delivery_method));
    usefield_text(++n, "carrier_code", 0, text(header->carrier, sizeof header->carrier));
    usefield_text(++n, "picking_list", 0, text(header->picking_status, sizeof header->picking_status));
    // The hook raises n as well, so its fields are part of the number returned.
    if (ship_fields) ship_fields(header, print_context, &n);
    return n - count;
}

int label_qty_fields(const char* quantity_text, const char* quantity_unit_text, int count) {
    usefield_text(count + 1, "quantity", 0, quantity_text ? quantity_text : "");
    usefield_text(count + 2, "quantity_units", 0, quantity_unit_text ? quantity_unit_text : "");
    // Both fields are declared even when a text is null, so the result does not depend on the
    // arguments.
    return 2;
}

// Shows the product, the order and, for a traced unit, its numbers, and asks how many labels to
// print. The result is never negative; 0 means none, either typed or because the clerk left with
// F1.
long label_quantity_ask(const stock_row* stock, const char* order, const stque_row* unit, const char* quantity_text,
                        const char* quantity_unit_text) {
    app_context_scope app("op", "product_labels", 10);
    openform("get_label_quantity");
    putfield("get_label_quantity", "product", text(stock->product, sizeof stock->product), "warehouse",
             text(stock->warehouse, 2), "sales_order", order ? order : "", "quantity",
             quantity_text ? quantity_text : "", "quantity_unit", quantity_unit_text ? quantity_unit_text : "");
    if (unit)
        putfield("get_label_quantity", "batch_number", text(unit->batch_number, sizeof unit->batch_number),
                 "lot_number", text(unit->lot_number, sizeof unit->lot_number), "serial_number",
                 text(unit->serial_number, sizeof unit->serial_number));
    double count = 0;
    fkeys(fmsg("fkeys_19"));
    for (;;) {
        usefield(1, "label_quantity", 0, &count, "N4.0");
        allowkey({9, 1, 0});
        const int key = newget(1);
        allowkey({0});
        if (key == 1) {
            // Drops a number that was typed before F1, so leaving always means no labels.
            count = 0;
            break;
        }
        if (count < 0) {
            fpopmsg("invalid_label_qty");
            continue;
        }
        break;
    }
    closform("get_label_quantity");
    return static_cast<long>(count);
}

// Prints the labels of one despatch or ship note line and returns how many were printed. A
// label_count of 0 asks the clerk first, and any other is taken as given; a negative one prints
// nothing, as the print loop does not run.
int label_print_note(const stock_row* stock, const stque_row* unit, const ophead_row* header, const opdet_row* line,
                     const void* product_group, const void* print_line, const void* print_context, int document_kind,
                     int customer_language, const char* language, const char* quantity_text,
                     const char* quantity_unit_text, int spool, int spool_mode, long label_count) {
    if (label_count == 0) {
        // The question is asked with the language restored, and the language of the document is
        // set again afterwards, so the caller's further printing stays in it.
        const bool own_language = (language && *language) || customer_language;
        if (own_language) restlang();
        // The tick-over form makes way for the question and is opened again after it.
        spool_tickover_close();
        label_count = label_quantity_ask(stock, header ? std::string(field_text(header->order_number)).c_str() : "",
                                         unit, quantity_text, quantity_unit_text);
        spool_tickover(document_kind == 4 ? "printing_despatch" : "printing_shipnote");
        // The language passed in goes before the one in the order header. The header is read only
        // when customer_language is set, and a blank code there changes nothing.
        if (language && *language) {
            chgelang(rtrim(language));
        } else if (customer_language && header) {
            const std::string code(rtrim(field_text(reinterpret_cast<const char*>(header) + HEADER_LANGUAGE, 11)));
            if (!code.empty()) chgelang(code);
        }
        // Tested only now, when the form and the language are back, so the caller finds them the
        // same whether labels were asked for or not.
        if (label_count <= 0) return 0;
    }
    app_context_scope app("op", "product_labels", 10);
    // The caller's spool is used only when the mode is not 1 and the number is above 0.
    const bool own_spool = spool_mode == 1 || spool <= 0;
    int target = spool;
    if (own_spool) {
        target = spoolopn(LABEL_SPOOL_TYPE, getprog());
        if (target < 0) return 0;
    }
    const char traceability = stock->traceability[0];
    const char serial = stock->serial_numbered[0];
    label_text_block block{};
    label_texts(stock, unit, &block);
    int printed = 0;
    if (label_form_open(traceability, serial, target, unit) == 0) {
        // The groups below number their fields from 1, so fields left from an earlier print are
        // removed first.
        print_clear_fields();
        int count = label_fields(stock, line, product_group, &block, print_line, print_context);
        // The groups must be called in this order with the running count, because each one starts
        // at count + 1. With 60 product fields and a unit, the order fields begin at 77.
        count += label_trace_fields(unit, &block, count);
        count += label_order_fields(header, print_context, count);
        count += label_qty_fields(quantity_text, quantity_unit_text, count);
        for (long n = 1; n <= label_count; ++n) {
            // Only the two numbers in the block change from one label to the next. The second of
            // three prints 0000000002 and 0000000003.
            label_number_set(&block, n, label_count);
            // A label that fails does not stop the run; it is only left out of the result.
            if (printout("main", count) == 0) ++printed;
        }
        label_form_close(traceability, serial, target, unit);
    }
    if (spool_mode == 1) spoolcl(target);
    return printed;
}

void spool_tickover(const char* message_key) {
    // The form is the labels' own, whatever application shows it.
    const std::string text = fmsg(message_key ? message_key : "");
    // The message was looked up before this scope began, so it is taken under the caller's
    // application, while the form is opened under the labels' own.
    app_context_scope app("op", "product_labels", 10);
    openform("spool_tickover");
    putfield("spool_tickover", "action", text);
    // Puts the form on the screen now, before the work it announces begins.
    flushscr();
}

// Updates the form opened by spool_tickover, which must still be open. A null text clears the
// count.
void spool_tickover_count(const char* text_shown) {
    putfield("spool_tickover", "records_spooled", text_shown ? text_shown : "");
    flushscr();
}

// label_print_note calls this too, so the form can be closed and opened again in the middle of a
// caller's run.
void spool_tickover_close() { closform("spool_tickover"); }
