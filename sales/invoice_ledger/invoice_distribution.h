// The nominal distribution of one invoice or credit note: every amount the
// document posts passes through invp_dist_add, which merges equal postings
// into one of the ten slots of the current row (the slot part of the
// context's invoice_row); a full row goes to the invoice work table under
// the next part suffix ("/001", "/002", ...), and the ledger writing turns
// those rows into slinv.m rows.
#pragma once
#include <string>

struct invoice_run_context;
struct invp_posting;
struct slinv_row;

// Where the slot fields lie in a 1376-byte row of slinv.m layout.
namespace invp_dist {
constexpr int NOMINAL_AT = 142;      // 10 x 18
constexpr int REF_AT = 322;          // 10 x 32, project line reference
constexpr int JOB_AT = 662;          // 10 x 12
constexpr int JOB_COST_AT = 782;     // 10 x 12
constexpr int AMOUNT_AT = 902;       // 10 x 8
constexpr int BASE_AT = 982;         // 10 x 8
constexpr int TYPE_AT = 1145;        // 10 x 2
constexpr int VAT_AT = 1165;         // 10 x 4
// Work rows beside it, keyed as the invoice work row.
constexpr int PROJECT_CODE_AT = 29;  // 10 x 21
constexpr int PROJECT_COST_AT = 239; // 10 x 21
constexpr int ASSET_FLAG_AT = 30;    // 10 x 2
constexpr int ASSET_TEMPLATE_AT = 50;// 10 x 10
constexpr int ANALYSIS_AT = 30;      // 10 x 3 x 11
// The most rows one document holds: the part suffix is "/" and three digits.
constexpr int MOST_ROWS = 999;
}  // namespace invp_dist

// The 24-character key of the current document: batch (6), statement
// account (8), document number (10, right-aligned).
std::string invp_doc_key(const invoice_run_context& ctx);

// Adds the posting line (account, VAT code, kind, amount) with the
// context's other post_* attributes to the distribution. The first posting of a new document starts its
// distribution afresh. 0 when added; -1 when the document needs more rows
// than its key allows (the document is then refused: dist_refused is set,
// a run-log line written and an error counted once) or a work-row write
// failed.
int invp_dist_add(invoice_run_context& ctx, const invp_posting& line);

// Writes the current row (ten slots) to the invoice work table under the
// next part suffix, with the project, analysis and asset rows beside it,
// and starts an empty row. 0 written; -1 refused (row 1000) or a write
// failed.
int invp_dist_flush(invoice_run_context& ctx);

// The EC trade statistics of invoices, kept by a service of their own: at
// each flushed row the invoice's EC header (once per invoice key, made from
// the order's when missing) and an EC line per slot that carries a VAT
// code, a nominal code and an amount. While none is registered, EC trade
// is not in use and nothing is asked.
struct invp_ec_service {
    // The invoice's header under its 24-character key; 0 when kept.
    int (*head_save)(invoice_run_context& ctx, const char* invoice_key);
    // One line: key "%-24s%4.4s%d" (invoice key, part suffix, slot), the
    // slot's EC flag and nature; 0 when kept.
    int (*line_save)(invoice_run_context& ctx, const char* line_key, const char* flag, const char* nature);
    // The EC flag and nature (3 bytes each) of an order line (its
    // 14-character key); 0 when the line has none.
    int (*line_read)(invoice_run_context& ctx, const char* line_key, char* flag, char* nature);
};
// Registers the service (null: not in use).
void invp_ec_register(const invp_ec_service* service);
// The EC flag and nature of the order line through the service: 1 when
// given, 0 (both blank) while EC trade is not in use or the line has none.
int invp_ec_line_read(invoice_run_context& ctx, const char* line_key, char* flag, char* nature);

// Empties the current row and the rows beside it, and forgets the rows of
// the document written so far (for the start of a document).
void invp_dist_start(invoice_run_context& ctx);

// Splits the amount of line over the VAT codes of the document's VAT slots
// in proportion to their goods, and posts each share (the rounding
// difference on the largest share, the first on a tie) with invp_dist_add
// under line's account and kind; line keeps its amount and takes the VAT
// code of the last share posted. Nothing is posted when no slot has goods.
// 0, or the first failure of invp_dist_add.
int invp_vat_split(invoice_run_context& ctx, invp_posting& line);

// The slot fields of a 1376-byte row of slinv.m layout.
std::string invp_slot_nominal(const slinv_row& row, int slot);
double invp_slot_amount(const slinv_row& row, int slot);
char invp_slot_type(const slinv_row& row, int slot);
std::string invp_slot_vat(const slinv_row& row, int slot);
