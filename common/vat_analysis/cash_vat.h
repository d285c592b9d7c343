// Cash VAT: where VAT is accounted as invoices are paid (OPCLAWVAT), the
// cash posting shares an invoice's VAT out over the amount paid. The
// invoice's VAT register rows are gathered per VAT code, the VAT of the
// paid part is worked out per code and gathered in a cash VAT list by
// currency, VAT account, period and reference. The posting then takes a
// document's cash VAT off its own totals and walks a VAT line list and a
// VAT analysis list to write its postings.
#pragma once
#include <cstddef>

struct ll_list;

#pragma pack(push, 1)
// An entry of the cash VAT list and of the VAT analysis list (key 43).
struct cash_vat_entry {
    char currency[3];
    char vat_account[16];
    char year[4];
    char period[2];
    char reference[10];
    char account[8];
    char key_end;
    char text[9];
    char rate_operator[2];
    double exchange_rate;
    double base_vat;  // summed
    double vat;       // summed, in the transaction currency
    char list_reference[11];
    char rate_record[135];
};
// An entry of the invoice VAT work list (key 13: reference and VAT code).
struct cash_vat_work {
    char key[13];
    char key_end;
    double gross;
    double net;
    double rate;
    double nonrec;
};
// An entry of the VAT line list (key 44).
struct vat_line_entry {
    char kind;
    char year[4];
    char period[2];
    char vat_code[3];
    char nominal[16];
    char reference[10];
    char account[8];
    char key_end;
    char text[9];
    char rate_operator[2];
    double amount1;  // summed
    double amount2;  // summed
    double exchange_rate;
    char rate_record[135];
};
#pragma pack(pop)
static_assert(sizeof(cash_vat_entry) == 225 && offsetof(cash_vat_entry, text) == 44 &&
              offsetof(cash_vat_entry, base_vat) == 63 && offsetof(cash_vat_entry, list_reference) == 79);
static_assert(sizeof(cash_vat_work) == 46 && offsetof(cash_vat_work, nonrec) == 38);
static_assert(sizeof(vat_line_entry) == 215 && offsetof(vat_line_entry, amount1) == 56);

constexpr int CASH_VAT_KEY = 43;
constexpr int CASH_VAT_WORK_KEY = 13;
constexpr int VAT_LINE_KEY = 44;

// Creates an empty cash VAT (or VAT analysis) list and an invoice work list.
void cash_vat_list_create(ll_list* list);
void cash_vat_work_create(ll_list* list);

// The VAT of a paid part of one VAT code of an invoice.
struct cash_vat_share {
    double vat;
    double base_vat;
    double net;
    double base_net;
};

// Sales ledger (any ledger but "PL"): the VAT of the code's gross and net
// that the payment of amount takes out of an invoice of gross_total. Zero
// when the code's VAT rounds to 0 at 2 decimals or the gross total is 0;
// negated for "SL" when amount is negative. Base amounts by ÷ rate (0 is
// taken as 1); nets from the VAT at the code's rate (0 at rate 0).
cash_vat_share cash_vat_sales_share(const cash_vat_work& w, double amount, double gross_total,
                                    double exchange_rate, int decimals, int base_decimals, const char* ledger);
// Purchase ledger: -(amount ÷ purchase total) × net × (rate − non-recoverable
// × 100 ÷ net) ÷ 100; zero at rate 0 or with a zero total or net.
cash_vat_share cash_vat_purchase_share(const cash_vat_work& w, double amount, double purchase_total,
                                       double exchange_rate, int decimals, int base_decimals);

// -1 when the VAT register row belongs to reference and account and its
// transaction type is the ledger followed by "INV", "CRN" or "IN1".
int vat_reg_row_matches(const char* row, const char* account, const char* reference, const char* ledger);

// A payment against an invoice.
struct cash_vat_payment {
    const char* fallback_account;  // for codes without a cash VAT account
    double exchange_rate;
    double amount;
    const char* reference;         // the invoice reference
    int decimals;
    int base_decimals;
    const char* account;           // customer or supplier
    const char* ledger;            // "SL" or "PL"
    const char* period;
    const char* year;
    const char* text;
    const char* list_reference;
    const char* pl_reference;      // purchase reference, keys the list for "PL"
};

// Shares the VAT of the invoice's register rows (cevatreg.m, by reference,
// contra rows left out) over the payment and adds each valid code's VAT to
// cash_list (summing into an entry of the same key). work_list is used and
// left empty. The number of codes whose base VAT is not zero.
int vat_cash_apportion(const cash_vat_payment& payment, ll_list* cash_list, ll_list* work_list);

// Takes the cash VAT of currency (and, with the integration phase on, of
// year, period and reference) off the two totals.
void vat_list_subtract(ll_list* cash_list, double* base_total, double* total, const char* currency,
                       const char* period, const char* year, const char* reference);

// The VAT line list: adds to the entry of the key or creates it; the next
// operation reads the first (first set) or next entry into out.
void vat_line_list_init(ll_list* list);
void vat_line_list_add(ll_list* list, const char* reference, const char* year, const char* period,
                       const char* nominal, const char* account, const char* code, const char* text,
                       const char* rate_operator, double amount1, double amount2, double rate, char kind);
bool vat_line_list_next(bool first, ll_list* list, vat_line_entry* out);

// The VAT analysis list: sums a cash VAT entry under currency, VAT
// account, year, period and the entry's list reference.
void vat_analysis_list_add(ll_list* list, const cash_vat_entry& entry);
bool vat_analysis_list_next(bool first, ll_list* list, cash_vat_entry* out);
