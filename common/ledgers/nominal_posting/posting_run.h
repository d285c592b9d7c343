// The state of one run of the nominal posting engine, shared by its passes:
// the frame (nominal_posting.cpp), validation and consolidation
// (posting_lines.cpp), balance and rounding (posting_balance.cpp) and the
// ledger update (posting_update.cpp). Nothing outside this folder sees it.
#pragma once
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/extensions_base.h"  // nltran_row

constexpr int NLP_CODE = 16;           // characters of a posting code
constexpr int NLP_KEY_LENGTH = 69;     // index 1: consolidation key with year and period
constexpr int NLP_REFERENCE_AT = 72 + 109;

// The extension columns written with a transaction (nltrane.m, nltrnvp.m).
#pragma pack(push, 1)
struct nlp_tran_x {
    double txn_rate1;
    double txn_rate2;
    char txn_op1[2];
    char txn_op2[2];
    double rep_rate1;
    double rep_rate2;
    char rep_op1[2];
    char rep_op2[2];
    char second_ref[11];
    char account[9];
};
static_assert(sizeof(nlp_tran_x) == 60);

// A row of the consolidation work table: its key (index 1 on the first 69
// characters: code, currency, type, rate indicator, rate, VAT code, a zero
// or the cross rate, then year and period), the transaction it becomes
// (index 2 on its reference), its extension columns and the journal-text
// key parts of its line.
struct nlp_work_row {
    char key[72];
    nltran_row tran;
    nlp_tran_x x;
    char text_part[4];
    char text_line[4];
    char spare[2];
};
#pragma pack(pop)
static_assert(sizeof(nlp_work_row) == 545);
static_assert(offsetof(nlp_work_row, tran) == 72);
static_assert(offsetof(nlp_work_row, x) == 475);
static_assert(offsetof(nlp_work_row, text_part) == 535);

// One posting code's share of a line, as the validation pass hands it on.
struct nlp_amounts {
    double base = 0;
    double tran = 0;
    double rept = 0;
};

struct nlp_run {
    // Configuration.
    std::string path;         // the caller's posting file
    std::string journal;      // the caller's journal number, or ""
    bool vote = false;        // mode "V"
    bool vote_rules = false;  // a run of the vote-ledger posting (nl_post_vote_run)
    char vote_company[9] = "";
    int sysdir = -1;          // the system table the keys come from
    dbi_handle own_sysdir;    // the same, when opened by the run (mode "V")
    char nlbasecurr[4] = "";
    char basecurr[4] = "";
    char nlcurrtype[3] = "";
    char roundacc[17] = "";
    double roundtol = 0;
    int shortdec = 2;
    int localdec = 2;
    char nlperiod[3] = "";
    char nlyear[3] = "";      // the run's year
    char nlfilesdd[64] = "";
    char workdd[64] = "";
    bool adjopen = false;
    bool multi = false;
    bool reptbal = false;
    bool postzero = false;
    bool multfor = false;
    char forcurr[4] = "";
    char suspact[8] = "";
    int code_lengths[NL_SEGMENTS] = {};
    int cc_lengths[NL_SEGMENTS] = {};
    int ac_lengths[NL_SEGMENTS] = {};
    int cc_length = 0;  // hyphenated cost-centre part, 0 without NLCCSTR
    int ac_length = 0;
    int code_length = 0;
    bool switch_emu = false;    // " EMU" lines and rate records
    bool switch_0838 = false;   // "0838" lines
    bool switch_lists = false;  // deferred balance lists
    bool switch_suspense = false;
    bool switch_texts = false;  // journal text rows
    int balance_mode = 0;       // 0 direct, 1 list, 2 list with block numbering

    // Handles and files.
    nl_valid_context context{};
    bool context_open = false;
    // The run's tables stay open from its set-up to close_run, or to the
    // run's end on a way out that misses it.
    dbi_handle cencur;
    dbi_handle intco;
    dbi_handle work;
    char work_path[128] = "";
    dbi_handle nltran;
    nl_posting_reader reader;
    bool reader_open = false;
    std::string expanded_path;  // the intercompany copy, "" when none
    FILE* debug = nullptr;
    bool log_open = false;

    // The batch.
    nl_posting_header header{};
    nl_posting_entry entry;     // the posting being read
    nl_posting_entry last;      // the last posting of the batch
    bool have_last = false;
    char own_company[17] = "";
    double batch_total = 0;
    bool code_failed = false;
    bool dist_print = true;
    std::map<std::string, double> rept_sums;  // company prefix + account currency
    std::map<std::string, char> code_kinds;   // mode 2: direct-posting flag per code
    int rows = 0;

    // The update pass.
    bool posted_period = false;
    bool posted_year = false;
    bool posted_adjustment = false;

    // The failure: a message key and its arguments.
    std::string failure;
    std::vector<std::string> failure_args;
    bool failure_logged = false;  // already printed on the run log
};

// The path of a table of the run's ledger: in mode "V" in the directory
// its system table names in NLFILESDD, else the company's NLFILESDD.
std::string nlp_table_path(const nlp_run& run, const char* table);

// The text without its leading and trailing blanks.
inline std::string nlp_trimmed(std::string_view s) { return std::string(trim(s)); }

// Run-log lines on "sys_form" (the time and date of now).
void nlp_log_error(const std::string& text);
void nlp_log_warning(const std::string& text);
// Shows the pop-up when a clerk is at the terminal; a run without one
// shows none (its run log holds the texts). Inside a caller's
// transaction it is told once that transaction has ended.
void nlp_popup(const std::string& key, const std::vector<std::string>& args = {});
// Sets the run's failure (its message key and arguments); -1.
int nlp_fail(nlp_run& run, const char* key, std::vector<std::string> args = {});
// The text of a system key read on the run's system table, blanks cut;
// "" when missing.
std::string nlp_key(const nlp_run& run, const char* name);

// Validation and consolidation of every posting into the work table. 0, or
// -1 with the failure set.
int nlp_validate_pass(nlp_run& run);
// One posting code's share of the current posting through the checks into
// the work table (a failed code is reported and counted, not a failure).
// 0, or -1 with the failure set (a work-table write failed).
int nlp_proc_code(nlp_run& run, const nl_posting_entry& e, const char* code, const nlp_amounts& a);
// A line the engine made itself (a rounding or intercompany line) through
// the checks into the work table with amounts a, as nlp_proc_code does.
int nlp_post_generated(nlp_run& run, const nl_posting_entry& e, const char* code, const nlp_amounts& a);
// The account currency of a posting code's row, "<missing>" without one.
std::string nlp_code_currency(const nlp_run& run, const char* code);
// The balance of the batch and its rounding lines. 0, or -1 with the
// failure set.
int nlp_balance(nlp_run& run);
// The ledger update of the work table's rows, in one transaction. 0, or -1
// with the failure set (nothing of the pass is kept).
int nlp_update_pass(nlp_run& run);
