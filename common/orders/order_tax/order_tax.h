// The tax amounts of a sales order line: order_tax_calc sets a line's value
// and tax when its quantity or price changes; line_tax_calc derives, for the
// document runs, a stored line's net, VAT, second VAT, goods and gross
// amounts with the order discount spread over the lines, a settlement
// discount, Indian excise, Brazilian ICMS and an assessable value where the
// installation asks for them.
//
// Installation variants are asked at every call: legal papers
// (using_legal_paper_doc: ICMS through the legal-paper rows), Indian legal
// paper (using_legal_paper_india: excise), projects DA0263 (the sales-tax
// library), DA0418 (Australian wholesale tax), DA0370 (VAT left to a code's
// rounding rule), DA0483 (second VAT on an assessable value), DA0691 (second
// VAT as a surcharge on the first), and the system keys LPGROSCALC and
// OPPOSTDISC.
#pragma once

struct opdet_row;
struct opdet_x;
struct ophead_row;
struct opdetl_row;
struct opheadl_row;

// Document mode bits of line_tax_calc: bit 4 or 8 takes the despatched
// quantity (218) for the assessable value, else the allocated one (210);
// the mode 4 exactly is the invoice, where OPPOSTDISC keeps the net
// undiscounted.
constexpr int TAX_DOC_INVOICE = 4;
constexpr int TAX_DOC_CREDIT = 8;

// Sets *value (callers pass the line's value field; the pointer need not
// be aligned for a double) to quantity x price,
// rounded to decimals and to the order's smallest currency unit, then has
// the line's tax amounts set by the variant in force: the sales-tax library
// (DA0263; on its failure the pop-up "vst_bad_calctax" and the line keeps
// what the library left), the Australian wholesale tax (DA0418), else
// line_vat_calc on the value (with Indian legal paper on the value plus the
// excise the line's extension gets, unless its value includes the excise).
// legal_line, legal_header and line_x may be null where the installation
// has no such rows. errcode: the status of the last read made.
void order_tax_calc(double* value, double quantity, double price, opdet_row* line, int decimals, opdetl_row* legal_line,
                    const opheadl_row* legal_header, opdet_x* line_x);

// What the document run asks of line_tax_calc.
struct line_tax_flags {
    int settlement_on = 0;   // OPSMTDISC "YES"
    int settlement_off = 0;  // CESETTDISC "YES"
    int split_on = 0;        // OPSPLITVAT "YES": the order discount is spread
    int rule_rounding = 0;   // the caller applies the codes' rounding rules
    int document_mode = 0;   // TAX_DOC_* bits
};

// The amounts of one line that line_tax_calc gives back.
struct line_tax_amounts {
    char vat_code[4] = {};
    double vat_rate = 0;
    char second_code[4] = {};
    double second_rate = 0;
    double net = 0;          // N
    double vat = 0;          // V
    double second_vat = 0;   // V2
    double goods = 0;        // G
    double gross = 0;        // V + V2 + G (+ excise under Indian legal paper)
    double excise = 0;       // E
    double excise_rate = 0;  // ER
    double excise_base = 0;  // EB
    double assessable = 0;   // DA0483: quantity x assessable value per unit
};

// Derives the amounts of a stored line into out. goods_total is the value
// of the order's goods over which the header's order discount is spread
// (no spread when it is 0). Rates are the line's stored ones under legal
// papers, with DA0263, and for an order invoiced ('8') or consolidated
// ('C'); otherwise the VAT codes' current rates. The line itself changes
// only with DA0483 (its second VAT amount becomes the VAT on the assessable
// value) and the legal-paper line only through the ICMS calculation.
// legal_header, legal_line and line_x may be null. A missing delivery state
// under a reduced ICMS base shows "invalid_icms_value" and takes no
// reduction. errcode: the status of the last read made.
void line_tax_calc(line_tax_amounts& out, const ophead_row& header, opdet_row& line, double goods_total, int decimals,
                   const line_tax_flags& flags, const opheadl_row* legal_header, opdetl_row* legal_line,
                   const opdet_x* line_x);
