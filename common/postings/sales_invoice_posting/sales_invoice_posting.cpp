#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ledgers/batches/run_logs.h"
#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/ledgers/ledger_services/contra_accounts.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting/sequence_blocks.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/ledgers/posting_file/posting_file_set.h"
#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/postings/letters/letters.h"
#include "common/ledgers/posting_file/posting_summary.h"
#include "common/postings/sales_invoice_posting/invoice_projects.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/invoice_services.h"
#include "common/ledgers/vat_analysis/vat_register.h"
#include "common/ledgers/vat_analysis/vat_register_list.h"
#include "common/ledgers/vat_register/vat_registers.h"
#include "common/orders/credit_check/credit_check.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "extensions/ledgers.h"
#include "tables/common_sales_invoice_posting.h"
#include "tables/ledger_services.h"
#include "tables/letters.h"
#include "tables/line_codes.h"

namespace {

sl_post_totals last_totals;

sl_fa_check_fn fa_check_hook = nullptr;
sl_fa_row_fn fa_row_hook = nullptr;
sl_letter_check_fn letter_check_hook = nullptr;
sl_jc_post_fn jc_post_hook = nullptr;
sl_project_post_fn project_post_hook = nullptr;
sl_tax_numbers_fn tax_numbers_hook = nullptr;
sl_ec_sale_fn ec_sale_hook = nullptr;
sl_letter_post_fn letter_post_hook = nullptr;
sl_letter_spool_fn letter_spool_hook = nullptr;
// The source of the run in progress ("sl" or "op"), for its letter check.
std::string posting_source;

// Where the installed projects' columns stand in the extension structs of
// slinv.m (362 bytes) and slitem.m (187 bytes).
constexpr int kInvoiceFile = 156;
constexpr int kItemFile = 76;
constexpr int kInvoiceExt = 362;
constexpr int kItemExt = 187;
namespace inv_x {
constexpr int REGISTER = 0;         // 4
constexpr int NORMAL_REGISTER = 4;  // 4
constexpr int REGISTER_FLAG = 8;    // 2
constexpr int RATE1 = 342;
constexpr int RATE2 = 350;
constexpr int OP1 = 358;            // 2
constexpr int OP2 = 360;            // 2
}  // namespace inv_x
namespace item_x {
constexpr int REGISTER = 0;   // 4
constexpr int FLAG = 4;       // 2
constexpr int PROTOCOL = 6;   // 11
constexpr int RATE1 = 50;
constexpr int RATE2 = 58;
constexpr int OP1 = 66;       // 2
constexpr int OP2 = 68;       // 2
}  // namespace item_x

// A customer's turnover collected by the run: net amount and latest date.
struct customer_entry {
    double amount = 0;
    std::string date;
};

// The nominal work files of the run: in phase mode the set by year and
// period, otherwise the single file.
struct work_files {
    postfile_set set{};
    postfile_names names{};
    std::string header_current, header_other;
    nl_posting_writer single;
    bool single_open = false;
    std::string single_path;
};

struct run_state {
    std::string batch;    // six characters, blank-padded
    std::string invoice;  // ten characters, blank-padded
    bool single = false;
    bool screen = false;  // source "sl": the screen "post_batch"
    bool phase = true;
    bool nl_post = false;
    bool vatreg = true;
    bool jc_post = false;
    bool pr = false;
    bool detailed = true;  // SLCONTPOST other than "BATCH"
    bool multi_company = false;
    bool slclose_zero = false;
    bool outstanding_orders = false;
    int local_dec = 2;
    std::string sl_period, sl_year, nl_period, nl_year, currtype, control, group, company_letter;
    std::string next_year_flag = " ";
    std::string today;
    long number = 0;
    std::string base_name;  // "sln%05d" in WORKDD
    work_files files;
    ll_list summary{};
    bool summary_made = false;
    std::map<std::string, customer_entry> customers;
    std::string last_invoice;
    int slinv = -1;
    int slinv2 = -1;
    int item = -1;
    int cust = -1;
    int cecont = -1;
    int nlmast = -1;
    int analysis = -1;  // slanal.m of the sales ledger
    bool ec_sale = false;
    bool aborted = false;
    sl_post_totals totals;
    bool jc_noted = false;
    std::FILE* jc_file = nullptr;  // the job-cost lines, while a posting is registered
    std::string jc_path;
    bool pr_noted = false;
    bool tax_noted = false;
    bool jc_exp = false;      // SLJCEXP: expense codes change the sign of job-cost lines
    int jcexps = -1;
    bool seq_mode = false;    // VATPROTSEQ: a date before a register's last is refused
    bool deferred = false;    // VAT register rows numbered at the end
    ll_list numbering{};
    bool numbering_made = false;
    bool remap = false;       // SLPRREMAP
    std::FILE* pr_file = nullptr;  // the project lines, while a posting is registered
    std::string pr_path;
    bool pr_errors = false;
    nl_posting_emu emu{};     // the rates of the invoice posted last (" EMU" lines)
    bool letters_noted = false;
};

std::string pad(std::string_view text, size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

std::string rtrimmed(std::string_view text) { return std::string(rtrim(text)); }

// The file name of a path, for the run log.
std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A key part as the run log shows it: without blanks on either side.
std::string shown(std::string_view text) { return std::string(trim(text)); }

std::string key_value(const char* name) { return rtrimmed(syskey_value(name) ? syskey_value(name) : ""); }


// The run's tables stay open from its set-up to close_tables, their one
// close.
void close_handle(int& h) {
    if (h >= 0) dbi_close(h, 0);
    h = -1;
}

void close_tables(run_state& r, bool slinv_given) {
    if (!slinv_given) close_handle(r.slinv);
    close_handle(r.slinv2);
    close_handle(r.item);
    close_handle(r.cust);
    close_handle(r.cecont);
    close_handle(r.nlmast);
    close_handle(r.jcexps);
}

// Writes a line of the run log on "sys_form1" and counts an error.
void log_error(run_state& r, const std::string& text) {
    printfld("run_error", "error_text", text);
    ++r.totals.errors;
}

// ---------------------------------------------------------------- set-up

// Reads the system keys of the run; a set-up failure is a fatal end.
void setup(run_state& r) {
    r.phase = intphase_check();
    gettime();
    r.today = sysdate;
    r.local_dec = syskey_exists("LOCALDEC") ? syskey_int("LOCALDEC", "") : 2;
    r.sl_period = two_digit_period(key_value("SLPERIOD"));
    r.sl_year = key_value("SLYEAR");
    r.currtype = key_value("SLCURRTYPE");
    r.multi_company = key_value("SLMULTCOMP").starts_with("Y");
    r.slclose_zero = key_value("SLCLOSZERO") == "YES";
    r.nl_post = key_value("NL_INSTAL") == "YES" && key_value("SLNLPOST") == "YES";
    if (r.nl_post) {
        r.nl_period = two_digit_period(key_value("NLPERIOD"));
        r.nl_year = key_value("NLYEAR");
        if (!r.phase) r.control = key_value("SLNLCONTRL");
    }
    if (r.phase) r.detailed = key_value("SLCONTPOST") != "BATCH";
    const char* vatreg = std::getenv("VATREG");
    r.vatreg = !(vatreg && std::strcmp(vatreg, "NO") == 0);
    r.jc_post = key_value("JC_INSTAL") == "YES" && key_value("SLJCPOST") == "YES";
    r.pr = key_value("PR_INSTAL") == "YES";
    r.outstanding_orders = key_value("OP_INSTAL") == "YES" && key_value("OPOUTORD") == "YES";
    r.jc_exp = key_value("JC_INSTAL") == "YES" && key_value("SLJCEXP") == "YES";
    r.seq_mode = using_da0370() && key_value("VATPROTSEQ") == "YES";
    r.remap = r.pr && key_value("SLPRREMAP") == "YES";
    r.deferred = using_da0651() || using_master_db();

    // CHECKSYS
    if (r.jc_post) {
        const std::string jcr = key_value("JCR");
        if (jcr.size() < 7 || (jcr[6] != 'R' && jcr[6] != 'E')) aborterr(fmsg("invalid_JCR_code"));
    }
    if (r.nl_post) {
        AOpen(buildpath("NLFILESDD", "nlmast.m").c_str(), "nl_master", 0, &r.nlmast, 0, 0);
        const int nl = r.nlmast;
        if (nl < 0) aborterr(fmsg("nlfile_not_available"));
        if (r.nl_period != r.sl_period) r.next_year_flag = r.nl_period > r.sl_period ? "N" : " ";
        if (r.phase) {
            r.company_letter = r.batch.substr(2, 1);
        } else {
            if (r.multi_company && !r.control.empty()) r.control[0] = r.batch[2];
            char key[32];
            std::snprintf(key, sizeof key, "%-16.16s", r.control.c_str());
            if (r.control.empty() || ARead(nl, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0)
                aborterr(fmsg("control_account", r.control));
        }
    }
}

// ---------------------------------------------------------------- nominal files

nl_posting_header work_header(const run_state& r, const char* year_flag) {
    nl_posting_header h{};
    field_set(h.reference, r.batch);
    field_set(h.batch_date, r.today);
    field_set(h.description, fmsg("summ_post"));
    field_set(h.consolidate, "Y");
    field_set(h.year_indicator, year_flag);
    field_set(h.journal_on_failure, "Y");
    field_set(h.future_periods, " ");
    field_set(h.batch_reference, r.group);
    return h;
}

// Prepares the nominal work files: the two header lines of the set, or
// the single file with its header. -1 when the single file cannot be made.
int files_start(run_state& r) {
    if (r.phase) {
        postfile_clear(&r.files.set);
        nlpf_header_text(work_header(r, " "), &r.files.header_current);
        nlpf_header_text(work_header(r, "N"), &r.files.header_other);
        return 0;
    }
    char name[32];
    std::snprintf(name, sizeof name, "sln%ld.t", r.number);
    r.files.single_path = buildpath("WORKDD", name);
    if (r.files.single_path.empty() || nlpf_create(&r.files.single, r.files.single_path.c_str()) != 0) {
        printfld("run_error", "error_text", fmsg("cannot_open", name));
        return -1;
    }
    r.files.single_open = true;
    if (nlpf_put_header(&r.files.single, work_header(r, r.next_year_flag.c_str())) != 0) return -1;
    return 0;
}

// Writes one nominal line (NLUPD) into the file of its year and period, or
// into the single file. -1 when it could not be written.
int nominal_line(run_state& r, nl_posting_line& line, const std::string& year, const std::string& period,
                 const std::string& posting_date) {
    field_set(line.period_to, r.phase ? period : r.sl_period);
    field_set(line.transaction_date, r.phase && !posting_date.empty() ? posting_date : r.today);
    field_set(line.period_from, r.nl_period);
    field_set(line.direct, "N");
    field_set(line.origin, "SI");
    field_set(line.currency_type, r.currtype);
    field_set(line.rate_indicator, "O");
    line.form = NLPF_LONG;
    if (!r.phase) return nlpf_put_posting(&r.files.single, line, &r.emu, nullptr);
    int p = 0, y = 0;
    if (postfile_open(r.nl_year.c_str(), year.c_str(), period.c_str(), r.files.header_current.c_str(),
                      r.files.header_other.c_str(), &r.files.set, &r.files.names, &p, &y, r.base_name.c_str()) != -1)
        return -1;
    std::string text, emu;
    if (nlpf_detail_text(line, &text) != 0) return -1;
    if (using_da0659() && nlpf_emu_text(r.emu, &emu) != 0) return -1;
    return std::fputs((text + emu).c_str(), r.files.set.files[y][p]) < 0 ? -1 : 0;
}

// ---------------------------------------------------------------- one invoice

struct invoice_facts {
    std::string key;       // 24 characters
    std::string customer;  // 8
    std::string number;    // 10
    std::string control;   // the control account of the invoice
    std::string year, period, posting_date;
    double vat = 0;
    double tax = 0;
    int decimals = 2;
    // VAT registers: the invoice's register, its normal register, the
    // register flag and the protocol numbers taken for it.
    std::string reg, normal_reg, protocol, protocol2;
    char reg_flag = ' ';
    // Rate records: the invoice's two rates and their operators.
    bool rates = false;
    double rate1 = 0, rate2 = 0;
    std::string op1, op2;
    // Projects: the rate from the ledger's base currency to the nominal
    // ledger's, and the project rows of the invoice's rows by row key.
    double pr_rate = 1;
    char pr_op = '/';
    bool pr_by_record = false;
    rate_record pr_record{};
    std::map<std::string, prsi_row> projects;
};

// Reads the extension columns of an slinv.m row into ext (kInvoiceExt
// bytes) through the row's own slot 3 handle (no lock). false when the row
// could not be read; ext is then zeros.
bool invoice_extension(const slinv_row& row, char* ext) {
    std::memset(ext, 0, kInvoiceExt);
    char key[40];
    std::snprintf(key, sizeof key, "%.28s", row.invoice_key);
    slinv_row copy{};
    FXMarkColumns(kInvoiceFile, -1);
    return FileReadx(kInvoiceFile, 3, -1, 'D', 1, key, 0, &copy, ext, 0, 0, kInvoiceExt) != 0;
}

// The register and rate columns of the invoice's first row into f.
void invoice_projects_read(const slinv_row& first, invoice_facts& f) {
    if (!using_da0370() && !using_da0659()) return;
    char ext[kInvoiceExt];
    if (!invoice_extension(first, ext)) return;
    if (using_da0370()) {
        f.reg = rtrimmed(row_text_at(ext, inv_x::REGISTER, 4));
        f.normal_reg = rtrimmed(row_text_at(ext, inv_x::NORMAL_REGISTER, 4));
        f.reg_flag = ext[inv_x::REGISTER_FLAG] ? ext[inv_x::REGISTER_FLAG] : ' ';
    }
    if (using_da0659()) {
        f.rates = true;
        f.rate1 = row_double_at(ext, inv_x::RATE1);
        f.rate2 = row_double_at(ext, inv_x::RATE2);
        f.op1 = rtrimmed(row_text_at(ext, inv_x::OP1, 2));
        f.op2 = rtrimmed(row_text_at(ext, inv_x::OP2, 2));
    }
}

// The protocol numbers of an invoice with a VAT register: the register's
// next number for the posting date, for a pair of registers (flag 'C' with
// a normal register of its own) both numbers. false after a refusal, which
// is printed as block "vat_protocol" and counted as an error.
bool invoice_protocols(run_state& r, invoice_facts& f) {
    if (!using_da0370() || f.reg.empty()) return true;
    char p1[11] = {}, p2[11] = {};
    const bool pair = f.reg_flag == 'C' && !f.normal_reg.empty() && f.normal_reg != f.reg;
    int ok = 0;
    if (pair) {
        ok = vatreg_next_protocols(p1, p2, f.reg.c_str(), f.normal_reg.c_str(), f.posting_date.c_str(), r.seq_mode);
    } else {
        ok = vatreg_next_protocol(p1, f.reg.c_str(), f.posting_date.c_str(), r.seq_mode);
        if (ok && f.reg_flag == 'C') std::memcpy(p2, p1, sizeof p1);
    }
    if (!ok) {
        if (pair)
            printfld("vat_protocol", "vat_register", f.reg, "normal_register", f.normal_reg, "supplier", shown(f.customer),
                     "invoice", shown(f.number));
        else
            printfld("vat_protocol", "vat_register", f.reg, "supplier", shown(f.customer), "invoice", shown(f.number));
        ++r.totals.errors;
        return false;
    }
    f.protocol = rtrimmed(p1);
    f.protocol2 = rtrimmed(p2);
    return true;
}

// The rates of the invoice's rate record for the " EMU" lines that follow
// its detail lines (and, as the run goes on, the control lines).
void euro_rates(run_state& r, const invoice_facts& f) {
    r.emu = nl_posting_emu{};
    if (!f.rates) return;
    r.emu.txn_rate1 = f.rate1;
    r.emu.txn_rate2 = f.rate2;
    field_set(r.emu.txn_op1, f.op1);
    field_set(r.emu.txn_op2, f.op2);
}

bool is_credit(const slinv_row& row) {
    if (row.gross_amount < 0) return true;
    return using_da0432() && row.gross_amount == 0 && std::strncmp(row.order_no, "CN", 2) == 0;
}

// The lines of one row (POSTFIL): the nominal lines and their summary
// entries. -1 when a line could not be written.
int post_row_lines(run_state& r, const slinv_row& row, const invoice_facts& f) {
    if (!r.nl_post) return 0;
    const auto pr = f.projects.find(std::string(row.invoice_key, 28));
    const std::string currency = rtrimmed(field_text(row.currency));
    const char* op = currency_operator(cencur_file(0, 0), currency.c_str());
    const std::string reference = r.phase ? (r.detailed ? f.number : r.batch) : r.batch;
    const std::string narrative = rtrimmed(field_text(row.customer_name));
    for (int i = 0; i < SL_INVOICE_SLOTS; ++i) {
        const slinv_slot s = slinv_slot_get(row, i);
        if (s.nominal.empty()) continue;
        nl_posting_line line{};
        field_set(line.nlcode, s.nominal);
        field_set(line.journal_no, f.number);
        field_set(line.journal_date, field_text(row.invoice_date));
        field_set(line.journal_desc, s.narrative.empty() ? narrative : s.narrative);
        line.journal_value = -s.base;
        line.journal_tran = -s.amount;
        field_set(line.currency, currency);
        line.rate = row.exchange_rate;
        field_set(line.rate_operator, op);
        field_set(line.vat_code, rtrimmed(s.vat_code));
        if (pr != f.projects.end()) {
            field_set(line.project, sl_project_code(pr->second, i));
            field_set(line.project2, sl_project_cost(pr->second, i));
            if (r.pr_file) {
                double amount = -s.base;
                if (f.pr_by_record) {
                    rate_record rec = f.pr_record;
                    amount = curr_apply_rate(amount, &rec, 0);
                } else {
                    const double rate = std::fabs(f.pr_rate) < 0.5e-9 ? 1.0 : f.pr_rate;
                    amount = f.pr_op == '*' ? amount * rate : amount / rate;
                }
                char year_period[8];
                std::snprintf(year_period, sizeof year_period, "%-2.2s%-2.2s", last_two(f.year).c_str(),
                              f.period.c_str());
                if (sl_project_line_write(row, pr->second, i, year_period, r.group.c_str(), reference.c_str(),
                                          narrative.c_str(), amount, r.pr_file) < 0)
                    return -1;
            }
        }
        // The line's own analysis codes; a blank one takes the invoice's.
        char codes[3][11] = {};
        char akey[32];
        const int row_no = std::atoi(std::string(row.invoice_key + 25, 3).c_str());
        analysis_key(akey, f.customer.c_str(), f.number.c_str(), (row_no - 1) * 10 + i);
        if (r.analysis >= 0) analysis_read_codes(akey, codes[0], codes[1], codes[2]);
        for (int c = 0; c < 3; ++c) {
            const std::string own = rtrimmed(field_text(codes[c]));
            field_set(line.analysis[c], own.empty() ? slinv_tran_code(row, c) : own);
        }
        cursum_add(&r.summary, "1", currency.c_str(), -s.base, -s.amount, row.exchange_rate, op,
                   last_two(f.year).c_str(), f.period.c_str(), r.detailed ? f.posting_date.c_str() : "",
                   f.control.c_str(), reference.c_str(), r.detailed ? field_text(row.invoice_date).data() : r.today.c_str(),
                   r.phase && r.detailed ? f.customer.c_str() : "", slinv_tran_code(row, 0).c_str(),
                   slinv_tran_code(row, 1).c_str(), slinv_tran_code(row, 2).c_str());
        if (nominal_line(r, line, f.year, f.period, f.posting_date) != 0) return -1;
        ++r.totals.nl_lines;
    }
    return 0;
}

// The job-cost lines of one row: one per analysis line with a job code.
// -1 when a line could not be written.
int job_cost_lines(run_state& r, const slinv_row& row, const invoice_facts& f) {
    if (!r.jc_file) return 0;
    const bool foreign = !rtrimmed(field_text(row.currency)).empty();
    const std::string narrative = rtrimmed(field_text(row.customer_name));
    for (int i = 0; i < SL_INVOICE_SLOTS; ++i) {
        slinv_slot s = slinv_slot_get(row, i);
        if (s.job.empty()) continue;
        // An expense code (type "E") carries the line with its sign changed.
        if (r.jcexps >= 0) {
            char key[16];
            std::snprintf(key, sizeof key, "%-10.10s", s.job_cost.c_str());
            jcexps_row code{};
            if (ARead(r.jcexps, DBI_EQUAL, key, 1, 0, &code, sizeof code) >= 0 &&
                rtrimmed(field_text(code.type)) == "E") {
                s.amount = -s.amount;
                s.base = -s.base;
            }
        }
        char amount[32];
        std::snprintf(amount, sizeof amount, "%20.5f", foreign ? s.base : s.amount);
        const std::string text = (s.narrative.empty() ? narrative : s.narrative).substr(0, 20);
        if (std::fprintf(r.jc_file, "%-10s%-10s%-8s%-20s%1s%20.20s%20.20s%-10s%-10s\n", s.job.c_str(),
                         s.job_cost.c_str(), std::string(field_text(row.invoice_date)).c_str(), text.c_str(), "R", "",
                         amount, f.customer.c_str(), f.number.c_str()) < 0)
            return -1;
    }
    return 0;
}

// The control entries of an invoice's letters: each letter whose status
// names an account moves its amount from the control account to that
// account (entries of kind "2" for an accepted letter, "3" otherwise),
// under the letter's own number when its status is allowed. 0, or -1 when
// a letter could not be read.
int letter_control_entries(run_state& r, const slinv_row& first, const invoice_facts& f) {
    if (!r.nl_post) return 0;
    const std::string key = cm_letter_invoice_key(f.customer.c_str(), f.number.c_str());
    const std::string currency = rtrimmed(field_text(first.currency));
    const char* op = currency_operator(cencur_file(0, 0), currency.c_str());
    const std::string reference = r.phase ? (r.detailed ? f.number : r.batch) : r.batch;
    const std::string date = r.detailed ? std::string(field_text(first.invoice_date)) : r.today;
    cmletts_row letter{};
    cmletts_x x{};
    if (cm_letter_file(CM_HANDLE, 0) < 0 && cm_letter_file(CM_OPEN, 1) < 0) return -1;
    for (int at = 1; cm_invoice_letter_read(key.c_str(), 0, &letter, &x, at); at = 0) {
        const std::string type(field_text(x.pay_type));
        const char status = cm_letter_status(letter);
        char account[LETTER_ACCOUNT_SIZE] = {};
        if (cm_status_matrix_apply(type.c_str(), status, "R", "", "", "",
                                   std::string(field_text(letter.sender_bank)).c_str(), account) != -1)
            continue;
        const std::string other = rtrimmed(account).empty() ? f.control : rtrimmed(account);
        const std::string own = cm_status_matrix_allows(type.c_str(), status) == -1
                                    ? rtrimmed(field_text(letter.letter_no))
                                    : reference;
        const char* kind = status == LETTER_ACCEPTED ? "2" : "3";
        const double base = letter.amount;
        const double amount = letter.currency_amount != 0 ? letter.currency_amount : letter.amount;
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? 1 : -1;
            cursum_add(&r.summary, kind, currency.c_str(), sign * base, sign * amount, first.exchange_rate, op,
                       last_two(f.year).c_str(), f.period.c_str(), r.detailed ? f.posting_date.c_str() : "",
                       side == 0 ? f.control.c_str() : other.c_str(), own.c_str(), date.c_str(),
                       r.phase && r.detailed ? f.customer.c_str() : "", slinv_tran_code(first, 0).c_str(),
                       slinv_tran_code(first, 1).c_str(), slinv_tran_code(first, 2).c_str());
        }
        letter = cmletts_row{};
        x = cmletts_x{};
    }
    return 0;
}

// The control lines from the posting summary. -1 when one could not be
// written.
int control_lines(run_state& r) {
    char kind[2], currency[4], year[5], period[3], field_a[9], field_b[11], op[2];
    char code[17], reference[11], date[9], c1[11], c2[11], c3[11];
    double base = 0, amount = 0, rate = 0;
    for (int first = 1;; first = 0) {
        field_set(code, r.control);
        field_set(reference, r.batch);
        field_set(date, r.today);
        c1[0] = c2[0] = c3[0] = '\0';
        field_a[0] = '\0';
        if (!cursum_next(&r.summary, first, kind, currency, &base, &amount, &rate, op, year, period, field_a, code,
                         reference, date, field_b, c1, c2, c3, r.detailed ? "" : "BATCH"))
            return 0;
        nl_posting_line line{};
        field_set(line.nlcode, code);
        field_set(line.journal_no, reference);
        field_set(line.journal_date, date);
        // The letters' control entries say what became of the letter.
        field_set(line.journal_desc, kind[0] == '2'   ? fmsg("letter_accepted")
                                     : kind[0] == '3' ? fmsg("letter_unaccepted")
                                                      : fmsg("invoice_post"));
        line.journal_value = base;
        line.journal_tran = amount;
        field_set(line.currency, currency);
        line.rate = rate;
        field_set(line.rate_operator, op);
        if (r.detailed) {
            field_set(line.analysis[0], c1);
            field_set(line.analysis[1], c2);
            field_set(line.analysis[2], c3);
        }
        // The summary keeps the year's last two digits; the file follows it.
        std::string full_year = rtrimmed(year);
        if (nominal_line(r, line, full_year, rtrimmed(period), rtrimmed(field_a)) != 0) return -1;
    }
}

// Reads a row of slinv.m by key with lock on the second handle. The status.
int read_locked(run_state& r, const char* row_key, slinv_row* row) {
    char key[40];
    std::snprintf(key, sizeof key, "%.28s", row_key);
    return ARead(r.slinv2, DBI_EQUAL, key, 1, 1, row, sizeof *row);
}

// CHECK_CR of one customer: 0 within, 1 over the limit, 2 overdue.
int check_credit(run_state& r, const slcust_row& cust, const slinv_row& row) {
    double exposure = 0;
    int result = 0;
    const long cutoff = datchk(r.today) - syskey_int("SLCREDDAYS", "");
    const bool by_invoice_date = key_value("SLCRCHECK").starts_with("I");
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s", cust.customer);
    const std::string prefix(key, 8);
    dbi_read(r.item, DBI_EQUAL, key, 1, 0, nullptr, 0);
    char item[sizeof(slitem_row)];
    while (dbi_read(r.item, DBI_NEXT, key, 1, 0, item, sizeof item) >= 0 && std::memcmp(item, prefix.data(), 8) == 0) {
        if (row_text_at(item, sl_item::STATUS, 2) != "O") continue;
        const double outstanding = row_double_at(item, sl_item::OUTSTANDING);
        exposure += outstanding;
        const std::string type = rtrimmed(row_text_at(item, sl_item::TYPE, 4));
        const std::string date = row_text_at(item, by_invoice_date ? sl_item::DATE : sl_item::DUE_DATE, 10);
        if (type == "INV" && outstanding != 0 && datchk(date) > 0 && datchk(date) < cutoff) result = 2;
    }
    if (r.outstanding_orders) {
        double orders = cust.balance;
        if (!rtrimmed(field_text(cust.currency)).empty()) {
            const double rate = std::fabs(row.exchange_rate) < 0.5e-9 ? 1.0 : row.exchange_rate;
            orders /= rate;
        }
        exposure += orders;
    }
    if (cust.credit_limit != 0 && exposure > cust.credit_limit) result = 1;
    return result;
}

// Reads the customer (no lock); 1 found.
int read_customer(run_state& r, const std::string& customer, slcust_row* cust) {
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s", customer.c_str());
    return ARead(r.cust, DBI_EQUAL, key, 1, 0, cust, sizeof *cust) >= 0 ? 1 : 0;
}

enum class outcome { posted, passed, abort_run };

// The rate from BASECURR to NLBASECURR for the invoice's posting year and
// period at today's date into f; the same currency is rate 1. false when
// no rate is on file.
bool project_rate(run_state& r, const slinv_row& first, invoice_facts& f) {
    const std::string base = key_value("BASECURR");
    const std::string nl_base = key_value("NLBASECURR");
    f.pr_rate = 1;
    f.pr_op = '/';
    f.pr_by_record = false;
    if (base.empty() || nl_base.empty() || base == nl_base) return true;
    const std::string year = last_two(rtrimmed(field_text(first.posting_year)).empty() ? r.sl_year
                                                                                       : rtrimmed(field_text(first.posting_year)));
    if (using_da0659()) {
        if (curr_convert_by_type(nl_base.c_str(), base.c_str(), r.currtype.c_str(), year.c_str(), f.period.c_str(),
                                 r.today.c_str(), "", 0, 1) != 0)
            return false;
        f.pr_record = curr_last_rate();
        f.pr_by_record = true;
        return true;
    }
    if (currency_period_rate(base.c_str(), year.c_str(), nl_base.c_str(), r.currtype.c_str(), f.period.c_str(),
                             r.today.c_str(), "") == -1)
        return false;
    f.pr_rate = curr_rate_now.rate;
    f.pr_op = curr_rate_now.operator_;
    return true;
}

// One invoice while it is posted: its facts, its rows (each read with
// lock), its customer, its ledger item and its letters.
struct invoice_post {
    run_state& r;
    invoice_facts f{};
    std::vector<slinv_row> rows{};
    std::string currency{};
    slcust_row cust{};
    bool have_customer = false;
    char item[sizeof(slitem_row)] = {};
    // Letters of bills of exchange: 1 makes the invoice letters at
    // posting, its item closed with nothing outstanding.
    int letters = 0;
    sl_letter_facts facts{};
};

// The rows of the invoice, each read with lock, and its currency's
// decimals. How the invoice ends when a row cannot be had, or none to go
// on.
std::optional<outcome> invoice_rows_read(invoice_post& inv, const slinv_row& seen) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    slinv_row row{};
    const int st = read_locked(r, seen.invoice_key, &row);
    if (st == LOCKED) {
        log_error(r, fmsg("invoice_locked", r.batch, shown(f.customer), shown(f.number)));
        return outcome::passed;
    }
    if (st < 0) {
        log_error(r, fmsg("invoice_read_error", shown(f.number), st));
        return outcome::passed;
    }
    if (std::toupper(static_cast<unsigned char>(row.posted[0])) != 'N') {
        dbi_unlock(r.slinv2, 0);
        return outcome::passed;
    }
    inv.rows.push_back(row);
    char key[40];
    std::snprintf(key, sizeof key, "%.28s", row.invoice_key);
    while (dbi_read(r.slinv2, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 && slinv_invoice_key(row) == f.key) {
        const int s2 = read_locked(r, row.invoice_key, &row);
        if (s2 < 0) {
            dbi_unlock(r.slinv2, 0);
            if (s2 == LOCKED) log_error(r, fmsg("invoice_locked", r.batch, shown(f.customer), shown(f.number)));
            else log_error(r, fmsg("invoice_read_error", shown(f.number), s2));
            return outcome::passed;
        }
        inv.rows.push_back(row);
        std::snprintf(key, sizeof key, "%.28s", row.invoice_key);
    }
    const slinv_row& first = inv.rows.front();
    inv.currency = rtrimmed(field_text(first.currency));
    f.decimals = inv.currency.empty() ? r.local_dec : currency_decimals(cencur_file(0, 0), inv.currency.c_str());
    return std::nullopt;
}

// Year, period and date of the lines, project postings and their rate,
// the invoice's register, rates and protocols, and its VAT total.
std::optional<outcome> invoice_facts_read(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    f.period = r.sl_period;
    f.year = r.sl_year;
    f.posting_date = r.today;
    if (r.phase) {
        const std::string p = rtrimmed(field_text(first.posting_period));
        const std::string y = rtrimmed(field_text(first.posting_year));
        const std::string d = rtrimmed(field_text(first.posting_date));
        if (!p.empty()) f.period = two_digit_period(p);
        if (!y.empty()) f.year = y;
        if (!d.empty()) f.posting_date = d;
    }

    // Project postings: the project rows and the rate into the nominal
    // ledger's base currency (none: the invoice is passed over).
    if (r.pr) {
        for (const slinv_row& row : inv.rows) {
            slinv_row again{};
            prsi_row p{};
            slinv_read_with_project(r.slinv, &again, &p, 1, 0, row.invoice_key);
            f.projects[std::string(row.invoice_key, 28)] = p;
        }
        if (!project_rate(r, first, f)) {
            const std::string key(first.invoice_key, 28);
            log_header(fmsg("no_gl_conv_dets", key).c_str());
            r.pr_errors = true;
            dbi_unlock(r.slinv2, 0);
            return outcome::passed;
        }
    }

    // Installed projects: the register and rates of the invoice, its rate
    // record, and its protocol numbers (a refusal passes the invoice over).
    invoice_projects_read(first, f);
    if (f.rates && !inv.currency.empty()) {
        const std::string base = key_value("BASECURR");
        curr_convert_with_rates(base.c_str(), inv.currency.c_str(), f.rate1, f.op1.c_str(), f.rate2, f.op2.c_str(),
                                f.posting_date.c_str(), "", 0, 1);
    }
    euro_rates(r, f);
    if (!invoice_protocols(r, f)) {
        dbi_unlock(r.slinv2, 0);
        return outcome::passed;
    }

    // The VAT total: the base amounts of the 'V' lines (and 'T' apart).
    for (const slinv_row& row : inv.rows)
        for (int i = 0; i < SL_INVOICE_SLOTS; ++i) {
            const slinv_slot s = slinv_slot_get(row, i);
            if (s.type == 'V') f.vat += s.base;
            else if (s.type == 'T' && using_da0460()) f.tax += s.base;
        }
    f.vat = pellround(f.vat, r.local_dec, 0);
    return std::nullopt;
}

// The customer and the control account the invoice posts to.
std::optional<outcome> invoice_control(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    inv.have_customer = read_customer(r, f.customer, &inv.cust) == 1;
    if (r.nl_post && r.phase) {
        if (!inv.have_customer) {
            printlog(fmsg("cust_err", shown(f.customer)));
            dbi_unlock(r.slinv2, 0);
            return outcome::passed;
        }
        const int p = std::atoi(f.period.c_str());
        if (p < 1 || p > 18) {
            log_error(r, fmsg("period_invalid", f.period, shown(f.number)));
            dbi_unlock(r.slinv2, 0);
            return outcome::passed;
        }
        cecont_row contra{};
        const std::string control_cat = rtrimmed(field_text(inv.cust.control_category));
        const std::string contra_cat = rtrimmed(field_text(first.contra_category));
        if (contra_read("R", control_cat.c_str(), contra_cat.c_str(), inv.currency.c_str(), &contra, nullptr, r.cecont,
                        "") != -1) {
            printlog(fmsg("control_err", control_cat, contra_cat, inv.currency));
            dbi_unlock(r.slinv2, 0);
            return outcome::passed;
        }
        f.control = rtrimmed(field_text(contra.control_account));
        char code[20];
        std::snprintf(code, sizeof code, "%-16.16s", f.control.c_str());
        if (mc_code_check(r.nlmast, "YES", code, r.company_letter.c_str(), r.multi_company ? "YES" : "NO") != -1) {
            printlog(fmsg("multi_comp_err", r.company_letter, f.control));
            dbi_unlock(r.slinv2, 0);
            return outcome::passed;
        }
        f.control = rtrimmed(code);
    } else {
        f.control = r.control;
    }
    return std::nullopt;
}

// The ledger item begun: keys, references, dates, type and amounts.
void item_begin(invoice_post& inv) {
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    std::snprintf(inv.item, 19, "%-8.8s%-10.10s", f.customer.c_str(), f.number.c_str());
    row_text_put(inv.item, sl_item::ORDER_REF, 11, field_text(first.order_no));
    row_text_put(inv.item, sl_item::DATE, 10, field_text(first.invoice_date));
    row_text_put(inv.item, sl_item::DUE_DATE, 10, field_text(first.due_date));
    row_text_put(inv.item, sl_item::TYPE, 4, is_credit(first) ? "CRN" : "INV");
    row_double_put(inv.item, sl_item::AMOUNT, first.base_amount);
    row_double_put(inv.item, sl_item::CURRENCY_AMOUNT, first.gross_amount);
    row_double_put(inv.item, sl_item::OUTSTANDING, first.base_amount);
    row_double_put(inv.item, sl_item::OUTSTANDING_CUR, first.gross_amount);
    row_double_put(inv.item, sl_item::VAT, f.vat);
}

// The invoice's letters, where CM_INSTAL makes them. How the invoice ends
// when they are refused or fail, or none to go on.
std::optional<outcome> letters_begin(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    inv.letters =
        key_value("CM_INSTAL") == "YES" && letter_check_hook ? letter_check_hook(&first, f.customer.c_str()) : 0;
    inv.facts.control = f.control.c_str();
    inv.facts.vat_register = f.reg.c_str();
    inv.facts.decimals = f.decimals;
    if (inv.letters == 1) {
        // The letters become the ledger items; nothing of the invoice is
        // written when that is refused.
        const int lp = letter_post_hook ? letter_post_hook(1, &first, f.customer.c_str(), &inv.facts) : 3;
        if (lp == 2) {
            // A failed write of a letter's item, audit row or cross
            // reference: the letters undid the run's transaction.
            log_error(r, fmsg("letters_failed", shown(f.number)));
            return outcome::abort_run;
        }
        if (lp != 0) {
            if (lp == 3) printfld("no_letter_error", "no_letter_invoice", f.customer + f.number);
            else printfld("duplicate", "invoice_duplicate", shown(f.number), "customer_duplicate", shown(f.customer));
            ++r.totals.errors;
            dbi_unlock(r.slinv2, 0);
            return outcome::passed;
        }
        row_double_put(inv.item, sl_item::OUTSTANDING, 0);
        row_double_put(inv.item, sl_item::OUTSTANDING_CUR, 0);
    }
    return std::nullopt;
}

// The ledger item finished: status, currency, settlement, codes, posting
// facts, rate and the order's advance.
void item_finish(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    const bool closed = inv.letters == 1 || (r.slclose_zero && std::fabs(first.gross_amount) < 0.5e-6);
    row_text_put(inv.item, sl_item::STATUS, 2, closed ? "C" : "O");
    row_text_put(inv.item, sl_item::STATUS2, 2, " ");
    row_text_put(inv.item, sl_item::CURRENCY, 4, inv.currency);
    row_double_put(inv.item, sl_item::SETTLE_AMOUNT, first.settle_disc_amount);
    row_text_put(inv.item, sl_item::SETTLE_DATE, 9, field_text(first.settle_disc_date));
    for (int c = 0; c < 3; ++c) row_text_put(inv.item, sl_item::CODES + c * 11, 11, slinv_tran_code(first, c));
    std::memcpy(inv.item + sl_item::ACCOUNT2, pad(f.customer, 8).data(), 8);
    char day[12];
    std::snprintf(day, sizeof day, "%8ld", datchk(field_text(first.invoice_date)));
    row_text_put(inv.item, sl_item::DAY_NUMBER, 9, day);
    row_text_put(inv.item, sl_item::GROUP, 11, r.group);
    row_text_put(inv.item, sl_item::CONTRA, 4, field_text(first.contra_category));
    if (r.phase) {
        row_text_put(inv.item, sl_item::CONTROL, 17, f.control);
        row_text_put(inv.item, sl_item::POSTING_DATE, 9, f.posting_date);
        row_text_put(inv.item, sl_item::PERIOD, 3, f.period);
        row_text_put(inv.item, sl_item::YEAR, 3, last_two(f.year));
    }
    if (using_da0659() && !inv.currency.empty()) {
        const std::string base = key_value("BASECURR");
        const char* fixed = curr_pair_fixed(inv.currency.c_str(), base.c_str(), f.posting_date.c_str());
        row_text_put(inv.item, sl_item::RATE_FIXED, 2, fixed && fixed[0] == 'Y' ? "F" : " ");
    }
    // Order advances: the advance of the invoice's order is already paid.
    double advance = 0;
    if (using_da0688() && key_value("OPCONINV") != "YES") {
        advance = sl_order_advance(rtrimmed(field_text(first.order_no)).c_str());
        if (advance > 0) {
            row_double_put(inv.item, sl_item::OUTSTANDING, row_double_at(inv.item, sl_item::OUTSTANDING) - advance);
            row_double_put(inv.item, sl_item::OUTSTANDING_CUR,
                           row_double_at(inv.item, sl_item::OUTSTANDING_CUR) - advance);
        }
    }
}

// The ledger item written (with its extension where kept), the letters of
// a second pass and the order's advance applied.
std::optional<outcome> item_write(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    int ws = 0;
    if (inv.letters == 1 && !using_da0417()) {
        // Without the letters' own item columns the letters stand for the
        // invoice: it has no item of its own.
    } else if (using_da0370() || using_da0659()) {
        char x[kItemExt] = {};
        row_text_put(x, item_x::REGISTER, 4, f.reg);
        x[item_x::FLAG] = f.reg.empty() ? '\0' : f.reg_flag;
        row_text_put(x, item_x::PROTOCOL, 11, f.protocol);
        if (f.rates) {
            row_double_put(x, item_x::RATE1, f.rate1);
            row_double_put(x, item_x::RATE2, f.rate2);
            row_text_put(x, item_x::OP1, 2, f.op1);
            row_text_put(x, item_x::OP2, 2, f.op2);
        }
        FXMarkColumns(kItemFile, -1);
        FileWritex(kItemFile, 1, r.item, inv.item, x, 0, static_cast<int>(sizeof inv.item), kItemExt);
        ws = errcode;
    } else {
        ws = AWrite(r.item, inv.item, static_cast<int>(sizeof inv.item), 0);
    }
    if (ws == DUPLICATE) {
        printfld("duplicate", "invoice_duplicate", shown(f.number), "customer_duplicate", shown(f.customer));
        ++r.totals.errors;
        dbi_unlock(r.slinv2, 0);
        return outcome::passed;
    }
    if (ws < 0) {
        log_error(r, fmsg("item_write_failed", shown(f.number), ws));
        return outcome::abort_run;
    }
    if (inv.letters == 2) {
        if (letter_post_hook) {
            if (letter_post_hook(2, &first, f.customer.c_str(), &inv.facts) != 0) {
                log_error(r, fmsg("letters_failed", shown(f.number)));
                return outcome::abort_run;
            }
        } else if (!r.letters_noted) {
            printfld("run_error", "error_text", fmsg("letters_not_available"));
            r.letters_noted = true;
        }
    }
    if (using_da0688() && sl_advance_apply(inv.item, r.item) != 0) {
        log_error(r, fmsg("advance_apply_failed", shown(f.number)));
        return outcome::abort_run;
    }
    return std::nullopt;
}

// The rows marked posted with their nominal, job cost and asset lines, the
// letters' control entries and the tax documents' numbers.
std::optional<outcome> rows_posted(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    for (slinv_row& row : inv.rows) {
        slinv_row current{};
        if (read_locked(r, row.invoice_key, &current) < 0) {
            log_error(r, fmsg("invoice_rewrite_failed", shown(f.number), errcode));
            return outcome::abort_run;
        }
        field_set(row.posted, "Y");
        row.vat_amount = f.vat;
        if (r.phase) field_set(row.control_account, f.control);
        const int rs = ARewrite(r.slinv2, &row, static_cast<int>(sizeof row), 0);
        if (rs < 0) {
            log_error(r, fmsg("invoice_rewrite_failed", shown(f.number), rs));
            return outcome::abort_run;
        }
        if (&row == &inv.rows.front() && using_da0848() && slinvh_write(&row, 0) != 0) {
            log_error(r, fmsg("history_write_failed", shown(f.number)));
            return outcome::abort_run;
        }
        if (post_row_lines(r, row, f) != 0 || job_cost_lines(r, row, f) != 0) {
            log_error(r, fmsg("nominal_line_failed", shown(f.number)));
            return outcome::abort_run;
        }
        if (fa_row_hook && fa_row_hook(&row) < 0) {
            log_error(r, fmsg("fa_failure", shown(f.number)));
            return outcome::abort_run;
        }
    }
    if (inv.letters != 0 && using_da0417() && letter_control_entries(r, first, f) != 0) {
        log_error(r, fmsg("letters_failed", shown(f.number)));
        return outcome::abort_run;
    }
    if (using_da0460()) {
        if (tax_numbers_hook) {
            // A tax document that cannot be numbered or written leaves the
            // invoice without it: the posting is not kept.
            if (tax_numbers_hook(f.key.c_str()) != 0) {
                log_error(r, fmsg("tax_numbers_failed", shown(f.number)));
                return outcome::abort_run;
            }
        } else if (!r.tax_noted) {
            printfld("run_error", "error_text", fmsg("tax_numbers_not_available"));
            r.tax_noted = true;
        }
    }
    return std::nullopt;
}

// The VAT register entries of the invoice.
std::optional<outcome> vat_register_entries(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const bool entries = using_da0370() ? r.vatreg : (!r.phase || r.vatreg);
    if (entries) {
        const std::string year = r.phase ? f.year : r.sl_year;
        const std::string period = r.phase ? f.period : r.sl_period;
        const char mc = r.multi_company ? 'Y' : 'N';
        const int vs = vatreg_invoice_entries(f.key.c_str(), last_two(year).c_str(), period.c_str(), mc == 'Y' ? 1 : 0,
                                              r.slinv2, inv.letters == 1 ? 'Y' : ' ', f.protocol.c_str(),
                                              f.protocol2.c_str(), f.decimals, r.local_dec);
        if (vs != -1) {
            log_error(r, fmsg("vat_register_failed", shown(f.number)));
            return outcome::abort_run;
        }
    }
    return std::nullopt;
}

// The run's totals, the customer list and the credit check (credit notes
// are not checked).
void customer_totals(invoice_post& inv) {
    run_state& r = inv.r;
    invoice_facts& f = inv.f;
    const slinv_row& first = inv.rows.front();
    if (!r.ec_sale && ec_sale_hook && ec_sale_hook(f.key.c_str()) == 1) r.ec_sale = true;

    ++r.totals.records;
    r.totals.invoice_total += first.base_amount;
    r.totals.vat_total += f.vat;
    r.totals.tax_total += f.tax;
    r.last_invoice = shown(f.number);

    // CUSTUPD
    customer_entry& c = r.customers[f.customer];
    c.amount = pellround(c.amount + first.base_amount - f.vat - f.tax, r.local_dec, 0);
    c.date = rtrimmed(field_text(first.invoice_date));

    // The credit check; credit notes are not checked.
    if (inv.have_customer) {
        int result = 0;
        if (inv.cust.credit_limit == -1.0) result = 1;
        else if (first.base_amount >= 0 && inv.cust.credit_limit >= 0) {
            if (key_value("SLCREDGEN") == "YES") result = sl_credit_check(f.customer.c_str(), "", 0, nullptr, 0);
            else result = check_credit(r, inv.cust, first);
        }
        if (result == 1)
            printfld("credit_limit", "customer_no", shown(f.customer), "batch_no_limit", r.batch, "invoice_no_limit",
                     shown(f.number));
        else if (result == 2)
            printfld("bad_debtor", "customer_no_debtor", shown(f.customer), "batch_no_debtor", r.batch,
                     "invoice_no_debtor", shown(f.number));
    }
}

// Posts one invoice whose first unposted row was read: the item, the rows
// marked "Y", the nominal lines, the VAT register entries and the customer
// list. A rejected invoice is passed; a failed write aborts the run.
outcome post_invoice(run_state& r, const slinv_row& seen) {
    invoice_post inv{.r = r};
    invoice_facts& f = inv.f;
    f.key = slinv_invoice_key(seen);
    f.customer = f.key.substr(6, 8);
    f.number = f.key.substr(14, 10);

    // Project remapping: the invoice's nominal codes from its projects; an
    // invoice whose check failed is passed over.
    if (r.remap) {
        sl_project_remap(2, r.slinv2, &seen);
        if (sl_project_remap_rejected(f.key.c_str())) return outcome::passed;
    }
    if (const std::optional<outcome> end = invoice_rows_read(inv, seen)) return *end;
    if (const std::optional<outcome> end = invoice_facts_read(inv)) return *end;
    if (const std::optional<outcome> end = invoice_control(inv)) return *end;
    item_begin(inv);
    if (const std::optional<outcome> end = letters_begin(inv)) return *end;
    item_finish(inv);
    if (const std::optional<outcome> end = item_write(inv)) return *end;
    if (const std::optional<outcome> end = rows_posted(inv)) return *end;
    if (const std::optional<outcome> end = vat_register_entries(inv)) return *end;
    customer_totals(inv);
    dbi_unlock(r.slinv2, 0);
    return outcome::posted;
}

// CUSTUPD_FROM_LIST: the turnover of every customer of the run. -1 when a
// rewrite failed.
int customers_update(run_state& r) {
    for (const auto& [code, entry] : r.customers) {
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
        slcust_row cust{};
        row_lock_policy policy;
        policy.give_up = [&] { printfld("run_error", "error_text", fmsg("customer_lock", rtrimmed(code))); };
        const int st = wait_for_row_lock(
            [&] { return ARead(r.cust, DBI_EQUAL, key, 1, 1, &cust, sizeof cust); }, policy);
        if (st == MISSING) {
            printfld("customer_error", "customer_no_error", rtrimmed(code), "invoice_no_error", r.last_invoice);
            ++r.totals.accounts_missing;
            continue;
        }
        if (st < 0) return -1;
        cust.turnover_period += entry.amount;
        cust.turnover_year += entry.amount;
        field_set(cust.last_invoice, entry.date);
        if (ARewrite(r.cust, &cust, static_cast<int>(sizeof cust), 0) < 0) return -1;
    }
    return 0;
}

// Numbers the VAT register rows the run wrote from SLLASTVPI. 0 done, -1
// when the block could not be taken or a row could not be numbered.
int register_numbers(run_state& r) {
    const int n = counter_slot(2);
    if (n <= 0) return 0;
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 0, sysdir.out(), 1, 0);
    if (!sysdir.ok()) return -1;
    const int st = vat_register_numbers(n, &r.numbering, sysdir.get(), "SLLASTVPI");
    sysdir.reset();
    if (st != 0) printfld("run_error", "error_text", fmsg("register_numbers_failed"));
    return st == 0 ? 0 : -1;
}

// Sets a system key to "YES" under its row lock. -1 set.
int key_yes(const char* name) {
    if (syskey_set(name, "YES") == -1) return -1;
    printfld("run_error", "error_text", fmsg("key_not_set", name));
    return 0;
}

std::string fmt(const char* format, double value) {
    char s[64];
    std::snprintf(s, sizeof s, format, value);
    return s;
}

std::string fmt_count(int value) {
    char s[32];
    std::snprintf(s, sizeof s, "%10d", value);
    return s;
}

// Ends the run log with its totals on "sys_form2".
void print_totals(const run_state& r) {
    endprint("sys_form1");
    useprint("sys_form2");
    gettime();
    const sl_post_totals& t = r.totals;
    printfld("totals", "no_of_records", fmt_count(t.records), "total_inv_amount",
             fmt("%20.5f", t.invoice_total - t.vat_total - t.tax_total), "total_vat", fmt("%20.5f", t.vat_total),
             "total_amount", fmt("%20.5f", t.invoice_total), "nl_dist_lines", fmt_count(t.nl_lines), "no_of_errors",
             fmt_count(t.errors), "accounts_missing", fmt_count(t.accounts_missing), "time_posted", systime,
             "total_tax", fmt("%20.5f", t.tax_total));
    endprint("sys_form2");
}

// Closes the work files; -1 when one was not written whole.
int close_files(run_state& r) {
    if (!r.phase) return r.files.single_open && nlpf_finish(&r.files.single) != 0 ? -1 : 0;
    int status = 0;
    for (auto& row : r.files.set.files)
        for (std::FILE* f : row)
            if (f && std::fflush(f) != 0) status = -1;
    postfile_close_all(&r.files.set);
    return status;
}

// The paths of the run's work files, in year-then-period order.
std::vector<std::string> file_paths(const run_state& r) {
    std::vector<std::string> out;
    if (!r.phase) {
        if (r.files.single_open) out.push_back(r.files.single_path);
        return out;
    }
    for (int y = 0; y < POSTFILE_YEARS; ++y)
        for (int p = 0; p < POSTFILE_PERIODS; ++p)
            if (r.files.names.names[y][p][0]) out.push_back(r.files.names.names[y][p]);
    return out;
}

// Posts the work files through the nominal posting engine. 0 all posted
// (or refused into a held journal), -1 a file was refused without one.
int post_files(run_state& r) {
    for (const std::string& path : file_paths(r)) {
        if (nl_post_file(path.c_str(), "") == 0) continue;
        const std::string journal = rtrimmed(nl_post_last_journal());
        if (journal.empty()) {
            printfld("run_error", "error_text", fmsg("posting_to_nl_fail", base_of(path)));
            return -1;
        }
        printfld("run_error", "error_text", fmsg("posting_held_journal", base_of(path), journal));
    }
    return 0;
}

// Removes the work files left behind by an aborted run.
void remove_files(run_state& r) {
    close_files(r);
    for (const std::string& path : file_paths(r)) file_remove(path);
}

// The screen "post_batch" of the sales ledger's own posting: the batch and
// the settings that the run will use.
void screen_start(const run_state& r) {
    openform("post_batch");
    putfield("post_batch", "batch_no", r.batch);
    if (r.nl_post) {
        putfield("post_batch", "nlfile_msg", fmsg("nlfile_msg"));
        if (r.nl_period != r.sl_period)
            putfield("post_batch", "slper_nlper_diff", fmsg("slper_nlper_diff", r.nl_period, r.sl_period));
    }
    if (r.jc_post) {
        putfield("post_batch", "jcfile_msg", fmsg("jcfile_msg"));
        const std::string jc_period = two_digit_period(key_value("JCPERIOD"));
        if (jc_period != r.sl_period)
            putfield("post_batch", "slper_jcper_diff", fmsg("slper_jcper_diff", jc_period, r.sl_period));
    }
}

// The totals of the run on the screen, the closing key and the form closed.
void screen_end(const run_state& r, bool wait) {
    const sl_post_totals& t = r.totals;
    putfield("post_batch", "no_of_records", fmt_count(t.records), "total_inv_amount",
             fmt("%20.5f", t.invoice_total - t.vat_total - t.tax_total), "total_vat", fmt("%20.5f", t.vat_total),
             "total_amount", fmt("%20.5f", t.invoice_total), "nl_dist_lines", fmt_count(t.nl_lines), "total_tax",
             fmt("%20.5f", t.tax_total));
    if (t.errors > 0 || t.accounts_missing > 0)
        putfield("post_batch", "no_of_errors", fmt_count(t.errors), "accounts_missing", fmt_count(t.accounts_missing));
    if (wait) poplist({fmsg("press_return")});
    closform("post_batch");
}

// The SQL filter of the run's rows: unposted rows of the batch (and of the
// invoice), values quoted. false when a value could not be quoted.
bool sql_filter(const run_state& r, std::string* condition) {
    char batch[32], invoice[32];
    if (DBStringToSQL(batch, sizeof batch, r.batch.c_str(), -1) < 0) return false;
    if (DBStringToSQL(invoice, sizeof invoice, r.invoice.c_str(), -1) < 0) return false;
    *condition = std::string("( posted in ('n','N') ) and ( ") + DBBuiltInFD(7, "invoice_key", 1, 6) + " = '" +
                 batch + "' )";
    if (r.single && !r.screen) *condition += std::string(" and ( ") + DBBuiltInFD(7, "invoice_key", 15, 10) + " = '" + invoice + "' )";
    return true;
}

// The batch's tables opened and the batch checked: it must have a row,
// which nobody holds. row: the batch's first. False (said, the tables and
// the screen closed) when the run cannot start.
bool batch_open(run_state& r, bool given, slinv_row& row) {
    const auto refuse = [&r, given](bool say) {
        close_tables(r, given);
        if (say) fpopmsg("batch_file_error", r.batch);
        if (r.screen) closform("post_batch");
        return false;
    };
    const std::string slinv_path = buildpath("SLFILESDD", "slinv.m");
    if (!given) AOpen(slinv_path.c_str(), "sl_invoice", 0, &r.slinv, 1, 0);
    AOpen(slinv_path.c_str(), "sl_invoice", 0, &r.slinv2, 1, 0);
    if (r.slinv < 0 || r.slinv2 < 0) return refuse(true);

    char key[40];
    std::snprintf(key, sizeof key, "%s", r.batch.c_str());
    dbi_read(r.slinv, DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (dbi_read(r.slinv, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0 ||
        std::memcmp(row.invoice_key, r.batch.data(), 6) != 0)
        return refuse(true);
    char first[40];
    std::snprintf(first, sizeof first, "%.28s", row.invoice_key);
    row_lock_policy policy;
    policy.give_up = [&] { printlog(fmsg("batch_record_locked", r.batch)); };
    const int st = wait_for_row_lock([&] { return ARead(r.slinv2, DBI_EQUAL, first, 1, 1, nullptr, 0); }, policy);
    dbi_unlock(r.slinv2, 0);
    if (st < 0) return refuse(st != LOCKED);
    return true;
}

// The run's tables and its nominal work files. False (printed) when one
// could not be opened.
bool run_tables_open(run_state& r) {
    AOpen(buildpath("SLFILESDD", "slitem.m").c_str(), "sales_item", 0, &r.item, 1, 0);
    AOpen(buildpath("SLFILESDD", "slcust.m").c_str(), "customer", 0, &r.cust, 1, 0);
    if (r.nl_post && r.phase) AOpen(buildpath("CEFILESDD", "cecont.m").c_str(), "contra_account", 0, &r.cecont, 0, 0);
    if (r.jc_exp) AOpen(buildpath("JCFILESDD", "jcexps.m").c_str(), "jc_expense", 0, &r.jcexps, 0, 0);
    if (r.item < 0 || r.cust < 0 || (r.nl_post && r.phase && r.cecont < 0)) {
        printfld("run_error", "error_text", fmsg("cannot_open", "slitem.m"));
        return false;
    }
    if (r.nl_post || r.jc_post) r.number = uniqueno();
    if (!r.nl_post) return true;
    char base[16];
    std::snprintf(base, sizeof base, "sln%05ld", r.number % 100000);
    const char* g = nl_group_next("sl");
    r.group = g ? rtrimmed(std::string_view(g)) : "";
    cursum_init(&r.summary);
    r.summary_made = true;
    r.base_name = buildpath("WORKDD", base);
    return !r.base_name.empty() && files_start(r) == 0;
}

// The job-cost and project work files, where their services are there
// (said once where they are not). False (printed) when one could not be
// made.
bool run_side_files(run_state& r) {
    if (r.jc_post && jc_post_hook) {
        char name[32];
        std::snprintf(name, sizeof name, "slj%ld.t", r.number);
        r.jc_path = buildpath("WORKDD", name);
        r.jc_file = r.jc_path.empty() ? nullptr : file_open(r.jc_path, "w");
        if (!r.jc_file) {
            printfld("run_error", "error_text", fmsg("cannot_open", name));
            return false;
        }
    }
    if (r.jc_post && !jc_post_hook && !r.jc_noted) {
        printfld("run_error", "error_text", fmsg("jc_not_available"));
        r.jc_noted = true;
    }
    if (r.pr && !project_post_hook && !r.pr_noted) {
        printfld("run_error", "error_text", fmsg("pr_not_available"));
        r.pr_noted = true;
    }
    if (r.pr && project_post_hook) {
        char name[32];
        std::snprintf(name, sizeof name, "prs%05ld.t", uniqueno() % 100000);
        r.pr_path = buildpath("WORKDD", name);
        r.pr_file = r.pr_path.empty() ? nullptr : file_open(r.pr_path, "w");
        if (!r.pr_file) {
            printfld("run_error", "error_text", fmsg("cannot_open", name));
            return false;
        }
    }
    return true;
}

// What the run needs before its first invoice: tables, work files, the
// fixed assets' check of the batch, the register's numbering list and
// the filter of the batch's rows. row: the batch's first. False when the
// run cannot go on.
bool run_prepare(run_state& r, const slinv_row& row, bool given) {
    bool failed = !run_tables_open(r) || !run_side_files(r);
    if (r.remap) sl_project_remap(1, -1, nullptr);
    if (!failed && using_da0476() && key_value("FA_INSTAL") == "YES" && !is_credit(row)) {
        // Without the fixed-asset service no template can be carried out:
        // the run is refused rather than posting invoices without assets.
        if (!fa_check_hook) aborterr(fmsg("fa_not_available"));
        if (fa_check_hook(r.batch.c_str(), r.invoice.c_str(), r.single ? -1 : 0) != 1) aborterr(fmsg("fa_failure"));
    }
    if (!failed && r.deferred) {
        // The register rows of the run are numbered at its end.
        counter_slot(0);
        if (vatreg_numbering_list_create(&r.numbering) == -1) {
            r.numbering_made = true;
            list_slot_store(&r.numbering, 3);
        } else {
            failed = true;
        }
    }
    if (!failed && !given && DBIsTablefd(r.slinv)) {
        std::string condition;
        if (!sql_filter(r, &condition) || DBFilter(r.slinv, condition.c_str()) < 0) aborterr(fmsg("syntax_error"));
    }
    return !failed;
}

// The invoice loop over the batch's unposted invoices ("sl" from the
// chosen invoice to the batch's end, a single invoice alone). True when an
// invoice ended the run.
bool post_invoices(run_state& r, slinv_row& row, bool failed) {
    bool reached = false;
    char key[40];
    std::snprintf(key, sizeof key, "%s", r.batch.c_str());
    dbi_read(r.slinv, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (!failed && dbi_read(r.slinv, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        if (std::memcmp(row.invoice_key, r.batch.data(), 6) != 0) break;
        const std::string inv = slinv_invoice_key(row);
        if (r.single && inv.compare(14, 10, r.invoice) == 0) reached = true;
        const bool wanted = !r.single || (r.screen ? reached : inv.compare(14, 10, r.invoice) == 0);
        if (wanted && std::toupper(static_cast<unsigned char>(row.posted[0])) == 'N' &&
            post_invoice(r, row) == outcome::abort_run)
            failed = true;
        std::snprintf(key, sizeof key, "%s/999", inv.c_str());
        dbi_read(r.slinv, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    dbi_unlock(r.slinv2, 0);
    if (DBIsTablefd(r.slinv)) DBFilter(r.slinv, "");
    return failed;
}

// The project lines go on only after the nominal posting took them; a
// failed run removes them. Returns failed, set where the project posting
// refused them.
bool project_lines_post(run_state& r, bool failed, bool nl_failed) {
    if (r.remap && !sl_project_remap(3, -1, nullptr)) r.pr_errors = true;
    if (r.pr_file) {
        const bool closed = std::fclose(r.pr_file) == 0;
        r.pr_file = nullptr;
        if (failed) {
            if (nl_failed) printfld("run_error", "error_text", fmsg("posting_to_nl_fail", "prs"));
            r.pr_errors = true;
            file_remove(r.pr_path);
        } else if (!closed || project_post_hook(r.pr_path.c_str()) != 0) {
            // The project posting undid the run's transaction with its
            // own; the file stays for the lines to be posted again.
            r.pr_errors = true;
            failed = true;
            printfld("run_error", "error_text", fmsg("pr_file_kept", r.pr_path));
        } else {
            file_remove(r.pr_path);
        }
    }
    if (r.pr_errors) printfld("run_error", "error_text", fmsg("pr_post_errs"));
    return failed;
}

// The job-cost lines posted through their service and their file removed.
// Returns failed, set where they were not posted.
bool jc_lines_post(run_state& r, bool failed) {
    if (!r.jc_file) return failed;
    if (std::fclose(r.jc_file) != 0) failed = true;
    r.jc_file = nullptr;
    if (!failed && jc_post_hook(r.jc_path.c_str()) != 0) {
        printfld("run_error", "error_text", fmsg("posting_to_jc_fail"));
        failed = true;
    }
    file_remove(r.jc_path);
    return failed;
}

// After the invoices: the control lines, the nominal, project and job-cost
// postings, the customers' totals, the register's numbers and the
// posting keys. Returns failed.
bool run_postings(run_state& r, bool failed) {
    if (!failed && r.nl_post && control_lines(r) != 0) failed = true;
    if (!failed && close_files(r) != 0) failed = true;
    const bool nl_failed = !failed && r.nl_post && post_files(r) != 0;
    if (nl_failed) failed = true;
    failed = project_lines_post(r, failed, nl_failed);
    failed = jc_lines_post(r, failed);
    if (!failed && customers_update(r) != 0) {
        printfld("run_error", "error_text", fmsg("customer_update_failed"));
        failed = true;
    }
    if (!failed && r.numbering_made && register_numbers(r) != 0) failed = true;
    if (!failed && key_yes("SLINVPOST") != -1) failed = true;
    if (!failed && r.ec_sale && key_yes("SLESLPOST") != -1) failed = true;
    return failed;
}

// The run's end: the work files of a failed run removed, the totals
// printed, tables, lists and files closed.
void run_close(run_state& r, bool given, bool failed) {
    if (failed) {
        remove_files(r);
        printfld("run_error", "error_text", fmsg("posting_aborted", r.batch));
        r.totals.records = 0;
    }
    print_totals(r);
    sysclose();
    close_tables(r, given);
    cencur_file(2, 0);
    if (r.analysis >= 0) analysis_file('s', 2, 0);
    if (r.summary_made) ll_destroy(&r.summary);
    if (r.numbering_made) {
        list_slot_store(nullptr, 3);
        ll_destroy(&r.numbering);
    }
}

}  // namespace

int sl_invoice_post_entry(const char* batch, const char* invoice, int single, const char* source, int no_prompt) {
    return sl_invoice_post(batch, invoice, single, source, no_prompt, -1);
}

int sl_invoice_post(const char* batch, const char* invoice, int single, const char* source, int no_prompt,
                    int handle) {
    run_state r;
    last_totals = {};
    r.batch = pad(batch ? batch : "", 6);
    r.invoice = pad(invoice ? invoice : "", 10);
    r.single = single == -1;
    app_context_scope app("sl", "invoice_entry", 10);
    const bool screen = source && std::strncmp(source, "sl", 2) == 0;
    // Known to the letter check only while this run lasts.
    struct source_scope {
        explicit source_scope(bool sl) { posting_source = sl ? "sl" : "op"; }
        ~source_scope() { posting_source.clear(); }
    } source_in_use(screen);
    if (!screen && (!source || std::strncmp(source, "op", 2) != 0)) {
        fpopmsg("sl_source_not_available", source ? source : "");
        return -1;
    }
    setup(r);
    const bool given = handle != -1;
    const bool confirm = screen && !given && !(using_da0167() && no_prompt);
    r.screen = screen;
    if (screen) screen_start(r);

    r.slinv = handle;
    slinv_row row{};
    if (!batch_open(r, given, row)) return -1;

    if (confirm) {
        fkeys(fmsg("key_msg10"));
        allowkey({1, 9, 0});
        const int key = getkey();
        allowkey({0});
        if (key == 1) {
            closform("post_batch");
            close_tables(r, given);
            return -1;
        }
        fpopmsg("run_in_progress");
    }

    dbi_transaction txn;
    if (txn.status() < 0) {
        close_tables(r, given);
        return -1;
    }
    cencur_file(1, 0);
    r.analysis = analysis_file('s', 1, 0);
    sysopen();
    useprint("sys_form1");
    printfld("posting", "batch_no", r.batch, "date", r.today, "time", systime);

    bool failed = !run_prepare(r, row, given);
    failed = post_invoices(r, row, failed);
    failed = run_postings(r, failed);
    run_close(r, given, failed);
    int result = r.totals.records;
    if (failed) {
        txn.abort();
        result = -1;
    } else if (txn.commit() < 0) {
        r.totals.records = 0;
        result = -1;
    }
    last_totals = r.totals;
    // The letters the run generated print once they are kept; a run
    // undone prints none.
    if (letter_spool_hook && key_value("CM_INSTAL") == "YES" && using_da0417()) letter_spool_hook(result >= 0);
    if (screen) screen_end(r, confirm);
    if (screen && r.pr && r.pr_errors && !no_prompt) fpopmsg("pr_post_errs");
    return result;
}

const sl_post_totals& sl_post_last_totals() { return last_totals; }

void sl_set_fixed_assets(sl_fa_check_fn check, sl_fa_row_fn row) {
    hook_note("sl_set_fixed_assets", check != nullptr || row != nullptr);
    fa_check_hook = check;
    fa_row_hook = row;
}
void sl_set_letter_check(sl_letter_check_fn fn) {
    hook_note("sl_set_letter_check", fn != nullptr);
    letter_check_hook = fn;
}
void sl_set_jc_post(sl_jc_post_fn fn) { hook_note("sl_set_jc_post", fn != nullptr); jc_post_hook = fn; }
void sl_set_project_post(sl_project_post_fn fn) {
    hook_note("sl_set_project_post", fn != nullptr);
    project_post_hook = fn;
}
void sl_set_tax_numbers(sl_tax_numbers_fn fn) { hook_note("sl_set_tax_numbers", fn != nullptr); tax_numbers_hook = fn; }
void sl_set_ec_sale_test(sl_ec_sale_fn fn) { hook_note("sl_set_ec_sale_test", fn != nullptr); ec_sale_hook = fn; }
void sl_set_letter_spool(sl_letter_spool_fn fn) {
    hook_note("sl_set_letter_spool", fn != nullptr);
    letter_spool_hook = fn;
}
const char* sl_posting_source() { return posting_source.c_str(); }
void sl_set_letter_post(sl_letter_post_fn fn) { hook_note("sl_set_letter_post", fn != nullptr); letter_post_hook = fn; }
