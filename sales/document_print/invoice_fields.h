// Print fields of invoices and quotations: the heading fields of an
// invoice form, the VAT member states, totals in the base currency,
// the batch and serial lines after a printed line, a line's unit price,
// and the VAT analysis and settlement texts of the foot.
//
// Fields are bound to the current print form by number (usefield); each
// operation that binds takes or returns the running field number, and the
// caller prints the form while the bound texts still live.
#pragma once
#include <cstddef>

struct ophead_row;
struct opdet_row;
struct stock_row;

// ---------------------------------------------------------------- VAT member states

// What the EC trade services answer for a party or the company; filled
// by the registered double or by the EC trade unit once it offers them.
struct invp1_ec_ops {
    // The member state (3) and VAT number (21) of a customer's EC data;
    // false when it has none.
    bool (*party)(const char* account, char* state, char* regno);
    // The member state of the order's EC extension; false when none.
    bool (*order_state)(const char* order, char* state);
    // The company's own member state and its VAT number in a state.
    bool (*our_state)(char* state);
    bool (*our_regno)(const char* state, char* regno);
};
// Registers the EC services (null: none). Without them every state and
// number prints blank, as for a company that does not trade in the EC.
void invp1_set_ec_ops(const invp1_ec_ops* ops);

// Binds "client_inv_vat_state", "client_inv_vat_regno" (invoice account)
// and "client_str_vat_state", "client_str_vat_regno" (second account) from
// field *field + 1 on; a blank account, or one without EC data, prints
// blank. The texts live until the next call.
void invp1_vat_states(const ophead_row* header, int* field);

// ---------------------------------------------------------------- totals in the base currency

// Converts the three amounts (and, while LEGALPAPER is INDIA, the fourth)
// in place from the currency of the order's customer (slcust.m on
// customer_handle, key: the delivery account) into the base currency,
// unrounded, at the rate of the date
// (DD/MM/YY) for the sales ledger's rate type, year and period (the
// financial calendar's when the date lies in it). A customer that is
// missing or has no currency leaves them as they are; so does a rate that
// is missing ("rate_missing" with year, currency and rate type when popup
// is set). With DA0659 the rate records of the currency type convert.
void invp1_currency(const ophead_row* header, double* amount1, double* amount2, double* amount3,
                    int customer_handle, int popup, const char* date, double* amount4);

// ---------------------------------------------------------------- heading

// The texts of an invoice's heading that are not in the order header.
struct invp1_heading {
    char invoice_number[11];
    char invoice_date[9];
    char company_address[6][33];
    char invoice_address[5][35];
    char continuation[31];
    char extra_settlement[3][4][31];  // terms 2 to 4: amount, percentage, date, messages
    char page_number[5];
    char invoice_page[31];
    char exes[31];
    char credit_note_message[61];
    char due_date[9];
    char currency[4];
    char message1[61];
    char message2[61];
    char settlement_amount[21];
    char settlement_percent[21];
    char settlement_date[9];
    char settlement_message1[61];
    char settlement_message2[61];
    char extra_settlement_messages[6][61];  // settmsg3 to settmsg8
    char vat_registration[21];
    char vat_exemption[21];
    char statement_reference[11];
    char statement_name[35];
    char statement_address[4][35];
    char statement_postcode[11];
    char invoice_postcode[11];
    char delivery_postcode[11];
};

// Binds the heading fields of the current form from the header and the
// heading texts, numbered from 1; the texts must live until the form
// prints. The number of fields bound.
int invp1_header_fields(const ophead_row* header, invp1_heading* heading);

// ---------------------------------------------------------------- lines

// Reads the stock record of the line's warehouse and product on
// stock_handle into stock: with a quantity decimals setting there, copies
// it to the line's stock_qty_decs; otherwise *decimals becomes the default
// digit, and a missing record has its selling unit blanked. -1 when the
// record was found, else 0 (errcode: the read's status).
int invp1_stock_qty_decimals(stock_row* stock, opdet_row* line, char* decimals, int stock_handle,
                             char default_digit);

// A batch allocation of a line as the batch lines print it.
struct invp1_batch {
    char bin[11];
    char batch[21];
    char lot[21];
    char serial_indicator[2];
    char certificate[21];
    char serial[23];
    char expiry[9];
};

// Selects the print form "batch_line" and binds the batch fields 1 to 10
// ("batch_wh" ... "batch_serial"), and "batch_expiry" as 11 when DA0467 is
// not installed and "print_form3" has that field. The number of fields.
int invp1_batch_line(const opdet_row* line, const invp1_batch* batch, const char* quantity, const char* unit);
// The continuation layout: the same first nine fields, then
// "batch_serial_c" elements 1 to count from serials (22 bytes each). The
// number of fields: count + 9.
int invp1_batch_line_c(const opdet_row* line, const invp1_batch* batch, const char* quantity, const char* unit,
                       const char* serials, int count);

// The line's unit price and unit: per selling unit (the price divided by
// the stock record's selling factor, rounded up at decimals, with the
// selling unit "%-6.6s") when per_selling_unit is set and the record has a
// selling unit and a factor; else the price as it is with the stock unit.
// price_out gets the price in price_format; unit_out (at least 12 bytes)
// the unit.
void invp1_unit_price(const stock_row* stock, const opdet_row* line, double unit_price, char* price_out,
                      size_t price_size, char* unit_out, const char* price_format, int per_selling_unit,
                      int decimals);

// Copies at most width characters of text into target from position
// (1-based): the first ones for alignment 'l', else the last ones. A text
// shorter than width under right alignment is copied from its start and
// the result is 0; otherwise width - 1. target must hold position + width
// bytes.
int invp1_place_text(char alignment, const char* text, char* target, int width, int position);

// One VAT row of the invoice print record.
struct invp1_vat_row {
    char text1[18];
    char text2[32];
    char text3[12];
    char text4[12];
    double amount1;
    double amount2;
    char type;
    char code[4];
};
// Blanks the ten rows; row 1 gets code and type 'G', row 2 code and 'V';
// with text blank, rows 3 and 4 also code and 'G'.
void invp1_vat_rows_init(invp1_vat_row* rows, const char* text, const char* code);

// One row of the invoice's VAT analysis.
struct invp1_vat_analysis_row {
    char code[4];
    double rate;
    double vat;
    double goods;
    double fourth;
    double spare1;
    double spare2;
};

// The foot texts of an invoice.
struct invp1_foot {
    char settlement_percent[21];
    char settlement_amount[31];
    int settlement_flag;
    char goods_total[31];
    char rate[31];
    char extra_percent[3][21];   // terms 2 to 4
    char extra_amount[3][31];
    char extra_date[3][31];
    char row_rate[10][31];
    char row_vat[10][31];
    char row_goods[10][31];
    char row_fourth[10][31];
    char total1[31];
    char total2[31];
};

// Fills the foot: the settlement percentage ("%6.2f") and amount
// (amount_format) when settle is -1 and the header has a percentage above
// 0 (the percentage of total2 with base set, else of the goods total,
// rounded at decimals and to the smallest currency unit), else cleared;
// with the extra settlement terms in use, terms 2 to 4 the same way; the
// goods total (second_format); with OPPOSTDISC and OPSPLITVAT "YES" (not
// under LEGALPAPER INDIA) and an order discount, each row's VAT is raised
// by its share of the discount, skipped when the goods total equals the
// discount; the ten rows' rate ("%20.3f"), VAT and goods amounts (and with
// DA0464 the fourth) without leading blanks; the totals and the rate
// ("%.5f"). The VAT rows' amounts are changed in place as printed.
void invp1_vat_analysis(const ophead_row* header, invp1_foot* foot, const char* amount_format,
                        const char* second_format, int settle, int decimals, double goods_total, double total1,
                        double total2, double rate, invp1_vat_analysis_row* rows, int base);

// The same texts for four rows given as values; no extra terms, no
// discount share and no rounding to the smallest currency unit.
void invp1_vat_analysis_rows4(const ophead_row* header, invp1_foot* foot, const char* amount_format,
                              const char* second_format, int settle, int decimals, double goods_total,
                              double total1, double total2, double rate, const double rows[4][3]);
