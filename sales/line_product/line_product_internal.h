// What the files of the line's product steps share.
#pragma once
#include <string_view>

struct order_entry_context;
struct order_decimal_formats;

// The stock-unit and selling-unit quantity decimals of the line being
// entered (the order's decimal block; STQTYDEC without one).
int lprod_stock_dp(const order_entry_context& context);
int lprod_selling_dp(const order_entry_context& context);

// The order's direct-delivery flag in lower case: 'y' or 'c' for goods
// delivered by the supplier, else 'n' (a blank flag included).
char lprod_delivery_flag(const order_entry_context& context);

// The number formats of the order: the context's, else local filled from
// its decimal block (what the unit services of a line work on).
order_decimal_formats& lprod_formats(order_entry_context& context, order_decimal_formats& local);

struct line_entry_work;
struct product_work;
struct oi_line_work;

// What the unit services of the line need, over the step's line (its
// extension columns, required quantity, unit screen and unit text) and
// product, with formats as the number formats; with_stock false leaves
// the stock rows out (a product not read yet). Changes nothing itself.
oi_line_work lprod_unit_work(order_entry_context& context, line_entry_work& work, product_work& product,
                             order_decimal_formats& formats, bool with_stock);

struct ophead_row;
struct ophead_x;
struct opdet_row;
struct opdet_x;

// Reads the order header with lock, the clerk pacing the wait with
// "order_locked" while another process holds it. 1 read; 0 after a
// pop-up with the status of another failure (errcode).
int lprod_read_header_locked(int handle, const char* order_number, ophead_row& header, ophead_x& x);

// The supplementary VAT code of the line (704) from its VAT code where
// OPSUPPVAT, DA0483 or DA0691 ask for one; else empty.
void lprod_second_vat_code(opdet_row& line);

// Converts the line's list price, price and cost into the order currency
// by the context's rate (a zero rate taken as 1), or under conversion
// through rate records by the reverse of the order's rate record (no rate:
// the service's pop-up, and amounts of 0); nothing for an order in the
// local currency.
void lprod_to_order_currency(order_entry_context& context, opdet_row& line);

struct opdetl_row;

// With legal-paper documents: reads the legal-paper row of the line's
// product (type LP_PRODUCT, key the stock key) or service (LP_SO_SERVICE,
// key the service code) and the two tax operations it names, and with
// line_legal set copies their codes, nomenclature, tax types and
// exemptions into the line's legal-paper row. 1 when read (always without
// legal-paper documents); 0 after the read error of the product row
// (op_read_error) or "cant_get_tax_op".
int lprod_line_legal_fields(int type, const char* key, opdetl_row* line_legal);

// The VAT-inclusive flag of a line taking new defaults: 'Y' on an
// Australian sale of type 'I' (project DA0418), else own (the product's or
// the service's flag).
void lprod_vat_inclusive(const order_entry_context& context, opdet_row& line, std::string_view own);

// India legal papers: the line's excise and use codes (x excise_code,
// use_code) from the excise and use matrices of the customer's types and
// the item's (excise_type, use_type of the product or service); a code
// without a matrix row is left blank. Nothing without India legal papers.
void lprod_india_codes(const order_entry_context& context, opdet_x& x, const char* excise_type,
                       const char* use_type);

// The cost source of a line's warehouse (project DA0398): the rate from
// the warehouse's cost currency into the order currency and, for a
// warehouse of another company, its cost look-up.
struct lprod_cost_source;
// Finds the cost source of the warehouse for the order and keeps it for
// the defaults of the line. 1 found; 0 after the pop-up of the reason.
int lprod_find_cost_source(order_entry_context& context, const char* warehouse);
