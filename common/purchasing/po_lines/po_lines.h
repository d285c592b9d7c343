// Purchase order lines made without a screen, and the pricing of
// requisition lines.
//
// po_line_create adds one line to an existing purchase order: it takes the
// lowest free line number, fills the podet.m row from the stock record, the
// order header, the supplier and the caller's quantities, costs and prices
// it (supplier product information, stock costs by cost type, price lists,
// currency and unit conversion), writes it, then writes the line's VAT
// extension, nominal coding, cost-variance entry, commitment row and EC
// trade extension. Back-to-back orders raised from sales lines use kind
// 'S' (costs looked up), the MRP orders run kind 'M' (costs passed in).
#pragma once
#include <string>

struct stock_row;
struct plsupp_row;
struct pohead_row;
struct podet_row;
struct poreq_row;
struct poreqd_row;
struct rate_record;

constexpr int PODET_EXT_SIZE = 309;

// The EC trade extension of a new order line (later work wires it). Called
// for every line other than a bundle line, only while EC trade is in use.
// weight is the line's own weight; when it is 0 the EC unit may take the
// weight of source_line's EC extension (source_line may be null). The
// status of the write.
using po_ec_line_set_fn = int (*)(const podet_row& line, const void* source_line, double weight);
// Registers the EC trade writer; null (the default) writes no EC rows.
void po_set_ec_line_set(po_ec_line_set_fn fn);

// The goods-received-note flag a new order line starts with: the initial
// value of field "grn_req" of the order entry's line details, 'Y' or 'N'
// in either case as given, anything else "N".
std::string po_grn_req_default();

// Creates one purchase order line (arguments in the order the callers pass
// them; see po_lines.cpp for each). head is the order header: its currency
// and rate are set from the supplier as the line is costed. The result is
// a static copy of the written row, valid until the next call, or null when
// the line could not be written: errcode then holds the write status and
// nothing else (VAT extension, coding, commitment, EC row) was written.
const podet_row* po_line_create(char kind, const char* order_no, const char* date_required, const stock_row& stock,
                                const plsupp_row* supplier, pohead_row& head, const char* req_unit, double qty_stock,
                                const char* stock_dp, double qty_req, const char* req_dp, double unit_factor,
                                const char* unit_operand, const char* podet_dir, int price_lists, int value_dec,
                                int po_multi_unit, int op_multi_unit, int price_option, int first_nl_category,
                                char po_cost_type, char st_cost_type, double foreign_cost, double local_cost,
                                int podet_handle, const char* form, int no_display, int mrp_price_option,
                                const char* bundle_ref, const char* line_type, const void* source_line,
                                const char* groups_def, const char* contract_ref, const void* unused,
                                const char* contract_line, const char* contract_tol);

// The rate record requisition lines are converted with under DA0659: the
// conversion from the requisition's currency into the base currency that
// the requisition programs keep for the requisition being priced. A
// requisition in another currency than the record's is converted at
// today's rate of its currency, as an order line is.
void po_line_set_requisition_rate(const rate_record& rate);

// Prices one requisition line like an order line: expected costs from the
// supplier's product information or the stock cost, currency and unit
// conversion, then (price_lists) the price lists and discounts and the
// price indicator. Kind 'M' takes the costs given (order_cost, base_cost
// per stock unit). 1 priced; 0 when the price lookup failed, the line then
// as it was before the lookup.
int po_line_price(poreqd_row& line, const poreq_row& header, const stock_row& stock, int value_dec,
                  const char* qty_dp, int po_multi_unit, int price_lists, const char* line_unit, char po_cost_type,
                  char st_cost_type, int price_option, int protect_option, const char* protect, int price_value,
                  int look_up, char kind, double order_cost, double base_cost, int mrp_flag);
