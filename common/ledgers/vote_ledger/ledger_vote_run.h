// The state of one vote-ledger posting run of a ledger batch, shared by the
// batch posting (ledger_vote_posting.cpp) and the apportionment of its
// invoices (invoice_apportionment.cpp). Not a public interface.
#pragma once
#include <cstdio>
#include <string>

#include "common/ledgers/posting_file/posting_file.h"

// Byte places of the invoice rows of the two ledgers (plinv.m, slinv.m).
struct vl_invoice_layout {
    const char* table;       // "plinv.m" or "slinv.m"
    const char* extension;   // "plvlex.m" or "slvlex.m"
    int row_length;
    int vat_code;            // 4 a line
    int kind;                // 2 a line
    int vote_status;         // 1 character
};

constexpr int VL_INVOICE_KEY = 24;  // batch (6), account (8), invoice number (10)
constexpr int VL_INVOICE_LINES = 10;
constexpr int VL_INV_TOTAL = 118;
constexpr int VL_INV_NARRATIVE = 62;  // 34
constexpr int VL_INV_CODE = 142;      // 18 a line
constexpr int VL_INV_JOB = 662;       // 12 a line
constexpr int VL_INV_EXPENSE = 782;   // 12 a line
constexpr int VL_INV_AMOUNT = 902;    // a double a line

struct vl_posting_run {
    bool sales = false;
    std::string type;        // as given, "PX" already "PI"
    std::string directory;   // of the ledger's tables, with its "/"
    std::string source;      // "PC", "SC", "CB", "NJ"
    std::string period;
    std::string nl_period;
    std::string currency_type;
    int decimals = 2;
    bool job_votes = false;
    std::string default_job, default_expense, default_revenue, jc_directory;
    nl_posting_writer work;
    std::FILE* job_file = nullptr;
    std::string job_path;
    int status = 0;          // -1 once a line could not be written
    bool no_vote_part = false;  // the cash batch had no goods part
    const vl_invoice_layout* invoice = nullptr;
};

// The run in progress (null outside vl_post_ledger).
vl_posting_run* vl_current_run();

// One ledger line of the work file (and its " EMU" line): account, batch
// reference, date, narrative, amount, VAT code and kind.
void vl_line_write(vl_posting_run& run, const std::string& account, const std::string& reference,
                   const std::string& date, const std::string& narrative, double amount,
                   const std::string& vat_code, const std::string& kind, const std::string& effective_date);

// The account a line code posts to: the code itself when nlcode.m of the
// nominal ledger has it, else its mapping.
std::string vl_line_account(const std::string& code);

// Fixed-width text of a row at an offset, trailing blanks and NULs cut.
std::string vl_text(const char* row, int offset, int width);
double vl_double(const char* row, int offset);
void vl_put_double(char* row, int offset, double value);
