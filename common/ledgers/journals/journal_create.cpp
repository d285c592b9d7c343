/*
 * Turns a nominal posting file into a stored journal. nl_create_journal opens the tables, takes a
 * number and then, inside one transaction, fills record after record from the file until it runs
 * out. line_source delivers a detail line with its euro line, nljrn_line_from_posting decodes the
 * fixed columns into one slot, and nljrn_line_convert works out the base amount of ledger lines. A
 * record's period, date and year indicator must be set before its lines are decoded, because the
 * rate lookup reads them. Debit and credit run on across the records and are copied into the first
 * one after each write.
 */
#include "common/ledgers/journals/journal_create.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/journals/journal_numbers.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "tables/common_journals.h"
#include "tables/nominal.h"

namespace {

// Null until a hook is set; nl_create_journal calls it for the first line of a record, and then
// only under DA0594.
nljrn_authoriser_fn g_authoriser = nullptr;

// Columns of a posting line, counted from 1 as the file's layout gives
// them; what lies beyond the end of the line reads as blank.
std::string cols(const std::string& line, size_t from, size_t to) {
    // Answered before substr, which throws when the start lies beyond the end. The result is
    // always to - from + 1 characters: columns 3 to 5 of ABC give C and two blanks, so callers may
    // index its first character.
    if (line.size() < from) return std::string(to - from + 1, ' ');
    std::string part = line.substr(from - 1, to - from + 1);
    part.resize(to - from + 1, ' ');
    return part;
}
std::string cols_trim(const std::string& line, size_t from, size_t to) {
    return std::string(rtrim(cols(line, from, to)));
}
// Blank columns read as 0, because strtod finds no number in them.
double number_at(const std::string& line, size_t from, size_t to) {
    return std::strtod(cols(line, from, to).c_str(), nullptr);
}

// A NUL-ended text field of width bytes.
void put(char* field, size_t width, const std::string& text) { field_set(field, width, text); }

// The euro line's double at columns from-to into slot of a rate column.
void put_rate(char* column, int slot, double value) { field_put_double(column + 8 * slot, value); }
// Each slot takes two bytes, the operator and a terminator, so slot 3 stands at bytes 6 and 7.
void put_op(char* column, int slot, char op) {
    column[2 * slot] = op;
    column[2 * slot + 1] = '\0';
}

// Judges by the first character alone. The test for an empty source is needed because strchr also
// finds the terminator of its string, which would make a blank source a ledger line.
bool ledger_line(const char* source) { return source[0] && std::strchr("SPCF", source[0]) != nullptr; }

// The system keys a journal is created with.
struct journal_keys {
    // Used by open_nominal only while no company is held.
    char directory[32] = {};
    char nl_period[32] = {};
    char nl_year[32] = {};
    // nl_base is the currency base amounts are converted to; base is the default currency of
    // ledger lines that name none.
    char nl_base[32] = {};
    char nl_type[32] = {};
    char base[32] = {};
    int decimals = 2;
    bool projects = false;
};

// Reads the settings once, before any table is opened, from the sysdir.m handle given.
void read_keys(int sysdir, journal_keys* k) {
    t_rdsys(sysdir, "NLFILESDD", k->directory, 0, 1);
    t_rdsys(sysdir, "NLPERIOD", k->nl_period, 0, 1);
    t_rdsys(sysdir, "NLYEAR", k->nl_year, 0, 1);
    t_rdsys(sysdir, "NLBASECURR", k->nl_base, 0, 1);
    t_rdsys(sysdir, "NLCURRTYPE", k->nl_type, 0, 1);
    t_rdsys(sysdir, "BASECURR", k->base, 0, 1);
    // Without a BASECURR the nominal base currency serves for both, so nljrn_line_convert then
    // takes the two as equal.
    if (!k->base[0]) std::memcpy(k->base, k->nl_base, sizeof k->base);
    char value[32] = {};
    // A missing or empty LOCALDEC keeps the default of 2 decimals.
    if (t_rdsys(sysdir, "LOCALDEC", value, 0, 1) >= 0 && value[0]) k->decimals = std::atoi(value);
    char pr[32] = {};
    t_rdsys(sysdir, "PR_INSTAL", pr, 0, 1);
    k->projects = std::strcmp(pr, "YES") == 0;
}

// Opens table for update in the nominal directory: of the held company
// when one is held, else the directory given. The handle or -1.
int open_nominal(const char* directory, const char* table) {
    std::string path;
    const char* held = nl_jrn_held_company();
    if (held[0]) {
        char company[9] = {};
        std::snprintf(company, sizeof company, "%s", held);
        char dir[512] = {};
        if (!co_path(company, "NLFILESDD", dir, sizeof dir)) return -1;
        path = dir;
    } else {
        path = directory;
    }
    // An empty directory gets no slash, which would turn the table name into a path from the root.
    if (!path.empty() && path.back() != '/') path += '/';
    path += table;
    int handle = -1;
    AOpen(path.c_str(), nullptr, 1, &handle, 1, 0);
    return handle >= 0 ? handle : -1;
}

// Closes what was opened; the members go in the opposite order of their
// declaration, so sysdir.m is closed first.
struct handles_scope {
    dbi_handle projects;
    dbi_handle master;
    dbi_handle journal;
    dbi_handle sysdir;
};

// The lines of the posting file as the journal takes them: each detail
// line with its " EMU" line when the euro project pairs one (a line that
// is not one is held back as the next detail line) and without the
// "0838" line that follows a purchase-invoice posting.
struct line_source {
    // Borrowed: nl_create_journal opens and closes the reader.
    nl_posting_reader* reader;
    bool have_held = false;
    std::string held{};
    int read(std::string* line) {
        if (have_held) {
            have_held = false;
            *line = held;
            return 1;
        }
        return nlpf_read_line(reader, line);
    }
    // There is room for one line. next never overfills it, because it has read the held line
    // before it looks ahead and holds another.
    void hold(const std::string& line) {
        held = line;
        have_held = true;
    }
    // The next detail line and its euro line (empty when none). 1, 0 at
    // the end, -1 for a line that is too long.
    int next(std::string* detail, std::string* euro) {
        // Cleared first, so that the rates of the line before cannot pass to a line without a euro
        // line.
        euro->clear();
        for (;;) {
            const int got = read(detail);
            if (got <= 0) return got;
            // An "0838" line belongs to the posting before it: never a
            // journal line of its own.
            if (detail->compare(0, 4, "0838") == 0 && using_any_da0789_da0838()) continue;
            // A euro line met where a detail line is due is dropped. With DA0659 off there is no
            // look-ahead, so every euro line is skipped here.
            if (nl_is_euro_line(detail->c_str())) continue;
            break;
        }
        if (using_da0659()) {
            std::string after;
            const int got = read(&after);
            // A line too long in the look-ahead fails the call although the detail line was read.
            // The end of the file there does not: the detail line is returned, and the end is left
            // for the next call.
            if (got < 0) return -1;
            if (got > 0) {
                if (nl_is_euro_line(after.c_str())) *euro = after;
                else hold(after);
            }
        }
        return 1;
    }
};

// The analysis row key of a line: the record key's two parts and the line
// number.
void analysis_line_key(const nljrn_record* record, int line_no, char* key) {
    char first[11] = {};
    char second[11] = {};
    // The first part is the 10 characters of the number, the second the 4 after them: key
    // 0000000012/001 gives 0000000012 and /001 followed by six blanks.
    std::memcpy(first, record->key, 10);
    std::memcpy(second, record->key + 10, 4);
    for (char& c : second)
        if (c == '\0') c = ' ';
    // The loop has blanked the terminator as well, so it is put back.
    second[10] = '\0';
    analysis_key(key, first, second, line_no);
}

}  // namespace

// Passing null removes the hook again.
void nljrn_set_authoriser_fill(nljrn_authoriser_fn fn) {
    hook_note("nljrn_set_authoriser_fill", fn != nullptr);
    g_authoriser = fn;
}

// Looks the code up in the open nlmast.m handle, padded with blanks to the 16 characters of its
// key. A negative handle, an unknown code or a null one that matches no row gives an empty text.
const char* nl_account_currency(const char* code, int account_handle) {
    // Overwritten by the next call, so the caller has to copy the result at once, as
    // nljrn_line_from_posting does.
    static char currency[4];
    errcode_kept keep;
    currency[0] = '\0';
    nlmast_row row{};
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-16.16s", code ? code : "");
    if (account_handle >= 0 && dbi_read(account_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0)
        std::snprintf(currency, sizeof currency, "%.3s", row.account_currency);
    return currency;
}

// Fills the header fields that do not depend on a posting line. nl_create_journal runs it for
// continuation records too, and afterwards replaces the line date and period, and in some cases
// the year indicator, from the record's first line.
void nljrn_header_init(nljrn_record* record, const char* period, char year_kind, const char* batch) {
    const std::string date = datconv(today());
    put(record->journal_date, sizeof record->journal_date, date);
    put(record->hold, sizeof record->hold, "H");
    put(record->header_field, sizeof record->header_field, " ");
    put(record->posting_period, sizeof record->posting_period, " ");
    put(record->expiry_date, sizeof record->expiry_date, " ");
    put(record->header_flag2, sizeof record->header_flag2, "N");
    // Only O and N are taken over. F leaves a blank here, and nl_create_journal then decides by
    // the period of the line.
    put(record->year_indicator, sizeof record->year_indicator,
        year_kind == 'O' ? "O" : year_kind == 'N' ? "N" : " ");
    put(record->line_date, sizeof record->line_date, date);
    put(record->header_flag1, sizeof record->header_flag1, " ");
    put(record->creation_period, sizeof record->creation_period, std::string(period ? period : "").substr(0, 2));
    put(record->description, sizeof record->description, fmsg("create_description").substr(0, 20));
    put(record->batch_ref, sizeof record->batch_ref, batch ? batch : "");
}

// Derives a slot's base amount from its currency amount, reading currency, type and amount from
// the record, so these must be stored first. Under DA0659 the rates go to the extension, otherwise
// to the record's own rate and operator.
void nljrn_line_convert(nljrn_record* record, const char* nl_base_currency, const char* base_currency,
                        const char* nl_period, const char* nl_year, int slot, nljrn_x* extension) {
    const bool euro = using_da0659();
    const std::string currency(field_text(record->currency[slot]));
    // One to one: used for a line already in the nominal base currency and as the fallback when no
    // rate is found, where the currency amount becomes the base amount unchanged.
    auto unit_rate = [&] {
        record->rate[slot] = 1;
        put(record->rate_operator[slot], 2, "*");
        record->base_amount[slot] = record->currency_amount[slot];
        if (euro && extension) {
            put_rate(extension->txn_rate1, slot, 1);
            put_rate(extension->txn_rate2, slot, 0);
            put_op(extension->txn_op1, slot, '*');
            put_op(extension->txn_op2, slot, ' ');
        }
    };
    if (currency == rtrim(nl_base_currency)) {
        unit_rate();
        return;
    }
    // Both bases are the same currency, so the base amount from the posting line stands, with the
    // rate and operator already in the slot.
    if (std::string(rtrim(base_currency)) == std::string(rtrim(nl_base_currency))) return;
    const std::string type(field_text(record->currency_type[slot]));
    const std::string date = datconv(today());
    if (euro) {
        if (curr_convert_by_type(nl_base_currency, currency.c_str(), type.c_str(), nl_year, nl_period, date.c_str(),
                                 "", 0, 0) != 0) {
            unit_rate();
            return;
        }
        // Copied straight after the conversion, whose rate it is, before anything can look up
        // another.
        rate_record rate = curr_last_rate();
        record->base_amount[slot] = curr_apply_rate(record->currency_amount[slot], &rate, -1);
        if (extension) {
            put_rate(extension->txn_rate1, slot, rate.rate);
            put_rate(extension->txn_rate2, slot, rate.cross_rate);
            put_op(extension->txn_op1, slot, rate.op[0]);
            put_op(extension->txn_op2, slot, rate.cross_op[0] ? rate.cross_op[0] : ' ');
        }
        // The real rates are in the extension, so the record's own pair is neutral: 1 with a blank
        // operator.
        record->rate[slot] = 1;
        put(record->rate_operator[slot], 2, " ");
        return;
    }
    const int found =
        currency_period_rate(currency.c_str(), nl_year, nl_base_currency, type.c_str(), nl_period, date.c_str(), "");
    // 0 and -2 both count as a rate found, here and in nljrn_line_from_posting.
    if (found != 0 && found != -2) {
        unit_rate();
        return;
    }
    const double rate = curr_rate_now.rate;
    // Whatever is not a division multiplies: 100 at 1.25 gives 80 with / and 125 with *.
    const char op = curr_rate_now.operator_ == '/' ? '/' : '*';
    double amount = record->currency_amount[slot];
    // A zero rate converts nothing rather than divide by it.
    if (op == '/') amount = rate != 0 ? amount / rate : 0;
    else amount *= rate;
    record->base_amount[slot] = pellround(amount, curr_rate_now.decimals);
    record->rate[slot] = rate;
    char op_text[2] = {op, '\0'};
    put(record->rate_operator[slot], 2, op_text);
}

// Decodes one posting line into a slot and adds its base amount to the debit or credit total. The
// record must already hold its period, line date and year indicator. Returns -1 when the analysis
// row cannot be updated; the slot and the totals are filled even then.
int nljrn_line_from_posting(nljrn_record* record, const char* line_text, int slot, double* debit_total,
                            double* credit_total, int account_handle, int continuation, const char* base_currency,
                            const char* nl_base_currency, const char* nl_year, const char* nl_period,
                            const char* nl_currency_type, const char* euro_line, nljrn_x* extension) {
    const std::string line(line_text ? line_text : "");
    const std::string source = cols_trim(line, 94, 95);
    put(record->code[slot], 18, cols_trim(line, 1, 16));
    put(record->narrative[slot], 22, cols_trim(line, 35, 54));
    record->base_amount[slot] = number_at(line, 55, 74);
    record->currency_amount[slot] = number_at(line, 100, 119);
    record->second_amount[slot] = number_at(line, 120, 139);
    std::string currency = cols_trim(line, 148, 150);
    std::string type = cols_trim(line, 151, 152);
    // The default type must be in place before the conversion and the rate lookup, which both use
    // it.
    if (type.empty()) type = std::string(nl_currency_type ? nl_currency_type : "").substr(0, 2);
    put(record->currency_type[slot], 4, type);
    put(record->rate_operator[slot], 2, cols(line, 174, 174));
    put(record->rate_flag[slot], 2, cols(line, 173, 173));
    // A ledger line without a currency is in the ledgers' base currency, any other in the nominal
    // base currency.
    if (currency.empty()) currency = ledger_line(source.c_str()) ? base_currency : nl_base_currency;
    put(record->currency[slot], 4, currency);

    const bool euro = using_da0659();
    if (euro && extension) {
        const std::string e(euro_line ? euro_line : "");
        // Columns 5 to 46 hold the transaction rates and operators, 47 to 88 the reporting ones.
        // Without a euro line all rates are 0 and the operators NUL.
        put_rate(extension->txn_rate1, slot, e.empty() ? 0 : number_at(e, 5, 24));
        put_rate(extension->txn_rate2, slot, e.empty() ? 0 : number_at(e, 25, 44));
        put_op(extension->txn_op1, slot, e.empty() ? '\0' : cols(e, 45, 45)[0]);
        put_op(extension->txn_op2, slot, e.empty() ? '\0' : cols(e, 46, 46)[0]);
        put_rate(extension->rep_rate1, slot, e.empty() ? 0 : number_at(e, 47, 66));
        put_rate(extension->rep_rate2, slot, e.empty() ? 0 : number_at(e, 67, 86));
        put_op(extension->rep_op1, slot, e.empty() ? '\0' : cols(e, 87, 87)[0]);
        put_op(extension->rep_op2, slot, e.empty() ? '\0' : cols(e, 88, 88)[0]);
    }
    // Comes after the fields it reads are stored. It may replace the base amount and the
    // transaction rates set above; the reporting rates stay as the euro line gave them.
    if (ledger_line(source.c_str()))
        nljrn_line_convert(record, nl_base_currency, base_currency, nl_period, nl_year, slot, extension);

    // The year the line's rate is looked up in.
    int year = std::atoi(nl_year ? nl_year : "");
    const char indicator = record->year_indicator[0];
    // Two-digit years wrap round: N makes 26 into 27 and 99 into 00, A makes 26 into 25 and 00
    // into 99.
    if (indicator == 'N') year = year >= 99 ? 0 : year + 1;
    else if (indicator == 'A') year = year <= 0 ? 99 : year - 1;
    char rate_year[8] = {};
    std::snprintf(rate_year, sizeof rate_year, "%02d", year);

    // Sets the stored rate alone; the base amount and the operator stay as they are.
    if (!euro) {
        const std::string period(field_text(record->posting_period));
        const std::string date(field_text(record->line_date));
        const int found = currency_period_rate(currency.c_str(), rate_year, nl_base_currency, type.c_str(),
                                               std::string(rtrim(period)).c_str(), std::string(rtrim(date)).c_str(), "");
        // A rate found is stored; without one (or with a blank argument,
        // as a line of the adjustment period has) the posting line's rate.
        record->rate[slot] = (found == 0 || found == -2) ? curr_rate_now.rate : number_at(line, 153, 172);
    }

    int result = 0;
    // The length is taken without trailing blanks, so a line padded with blanks to full width gets
    // no analysis row.
    if (rtrim(line).size() > 180) {
        // Counts from 1 through the whole journal in both layouts: in record 2 of the
        // continuations, native slot 3 and slot 2 of the other layout both give 23.
        const int line_no = continuation * 10 + slot + (nljrn_native_layout() ? 0 : 1);
        char key[ANALYSIS_KEY + 1] = {};
        analysis_line_key(record, line_no, key);
        analysis_file('n', ANAL_OPEN, 0);
        if (!analysis_record_update(key, cols_trim(line, 178, 187).c_str(), cols_trim(line, 188, 197).c_str(),
                                    cols_trim(line, 198, 207).c_str(), '2'))
            result = -1;
    }
    put(record->line_kind[slot], 2, "B");
    put(record->line_flag[slot], 2, " ");
    put(record->account_currency[slot], 4, nl_account_currency(record->code[slot], account_handle));

    // Read after the conversion, so the totals are in the nominal base currency. An amount of -50
    // raises the credit total by 50, and zero changes neither.
    const double amount = record->base_amount[slot];
    if (amount > 0) *debit_total += amount;
    else *credit_total -= amount;
    return result;
}

// Returns 0 with the number in journal_number, or -1 with it empty, since it is cleared at the
// start and filled only after the commit.
int nl_create_journal(const char* posting_file, char* journal_number) {
    journal_number[0] = '\0';
    char path[80] = {};
    std::snprintf(path, sizeof path, "%.79s", posting_file ? posting_file : "");

    // Declared before the reader and the transaction, so on every return the analysis file is
    // closed first, then the transaction ends, then the reader closes, and the table handles go
    // last.
    handles_scope h;
    const char* held = nl_jrn_held_company();
    if (held[0]) {
        char company[9] = {};
        std::snprintf(company, sizeof company, "%s", held);
        char sys[512] = {};
        if (!co_path_abs(company, "sysdir.m", sys, sizeof sys)) return -1;
        AOpen(sys, nullptr, 1, h.sysdir.out(), 0, 0);
        if (h.sysdir.get() < 0) return -1;
    }
    journal_keys keys;
    // The keys come from the held company's sysdir.m when one is held, to match the tables
    // open_nominal then opens.
    read_keys(h.sysdir.get(), &keys);

    h.journal.reset(open_nominal(keys.directory, "nljrn.m"));
    h.master.reset(open_nominal(keys.directory, "nlmast.m"));
    if (h.journal.get() < 0 || h.master.get() < 0) return -1;
    if (keys.projects) {
        h.projects.reset(open_nominal(keys.directory, "prjx.m"));
        if (h.projects.get() < 0) return -1;
    }

    nl_posting_reader reader;
    std::string message;
    if (nlpf_open(&reader, path, &message) < 0) return -1;
    struct reader_scope {
        nl_posting_reader* r;
        // Declared after the open has succeeded, so a file that failed to open is not closed.
        ~reader_scope() { nlpf_close(r, 0); }
    } close_reader{&reader};

    // The number is taken in a discrete transaction of its own: it is never
    // handed out twice, whatever becomes of the journal.
    char number[NLJRN_NUMBER_SIZE] = {};
    if (nl_jrn_number_take(number, h.journal.get()) != 0) return -1;

    // Begun after the number is taken. Every return before the commit below leaves the journal's
    // records uncommitted.
    dbi_transaction transaction;
    if (transaction.status() < 0) return -1;
    if (analysis_file('n', ANAL_OPEN, 0) < 0) return -1;
    struct analysis_scope {
        ~analysis_scope() { analysis_file('n', ANAL_CLOSE, 0); }
    } close_analysis;

    const char year_kind = reader.has_header ? reader.header.year_indicator[0] : ' ';
    const std::string batch = reader.has_header ? std::string(rtrim(reader.header.batch_reference)) : "";
    const bool native = nljrn_native_layout() != 0;
    // The native layout numbers its slots from 1, the other uses 0 to 9.
    const int first_slot = native ? 1 : 0;
    const int last_slot = native ? NLJRN_SLOTS - 1 : 9;
    const int nl_period_no = std::atoi(keys.nl_period);

    line_source lines{&reader};
    double debit = 0;
    double credit = 0;
    int total_lines = 0;
    int continuation = 0;
    // The key is the first 15 bytes (14 characters and the terminator); a
    // continuation past 9999 no longer fits them, and its write meets the
    // record of the first four digits and fails as a duplicate.
    char record_key[24] = {};
    std::snprintf(record_key, sizeof record_key, "%-14.14s", number);
    bool exhausted = false;
    // The end of the file is noticed only while filling a record, and that record is still
    // written. A file without detail lines therefore gives a journal of one record with 0 lines.
    while (!exhausted) {
        nljrn_record record{};
        nljrn_x x{};
        // Clears padding bytes too, which the initialisers need not do.
        std::memset(&record, 0, sizeof record);
        std::memset(&x, 0, sizeof x);
        std::memcpy(record.key, record_key, 15);
        // The row is the 15-byte key and two blocks of 31 fields of 21 bytes: 15 + 651 = 666
        // starts the second block, and 666 + 651 = 1317 is the size.
        char projects[1317] = {};
        std::memcpy(projects, record_key, 15);
        nljrn_header_init(&record, keys.nl_period, year_kind, batch.c_str());

        int stored = 0;
        for (int slot = first_slot; slot <= last_slot; ++slot) {
            std::string detail;
            std::string euro;
            const int got = lines.next(&detail, &euro);
            if (got < 0) return -1;
            if (got == 0) {
                exhausted = true;
                break;
            }
            // The first line speaks for the whole record: source, period and date of the later
            // lines are not looked at.
            if (slot == first_slot) {
                const std::string source = cols(detail, 94, 95);
                if (using_da0594() && g_authoriser) g_authoriser(&x, source.c_str());
                put(record.header_fields[0], 12, source);
                std::string period = cols(detail, 96, 97);
                put(record.line_date, sizeof record.line_date, cols_trim(detail, 140, 147));
                // Period 19 is stored as a blank period with year indicator A. It is tested first,
                // so the comparison with the current period never sees it.
                if (period == "19") {
                    period = "  ";
                    put(record.year_indicator, sizeof record.year_indicator, "A");
                } else if (year_kind == 'F' && std::atoi(period.c_str()) <= nl_period_no) {
                    // With year kind F, a period up to the current one is marked N: with current
                    // period 8, a line of period 03 gets N, one of period 10 keeps the blank.
                    put(record.year_indicator, sizeof record.year_indicator, "N");
                }
                put(record.posting_period, sizeof record.posting_period, period);
            }
            if (nljrn_line_from_posting(&record, detail.c_str(), slot, &debit, &credit, h.master.get(), continuation,
                                        keys.base, keys.nl_base, keys.nl_year, keys.nl_period, keys.nl_type,
                                        euro.empty() ? nullptr : euro.c_str(), &x) < 0)
                return -1;
            if (keys.projects) {
                // 20 characters and a terminator fill a field of 21 bytes; the slot picks the same
                // position in both blocks.
                std::snprintf(projects + 15 + 21 * slot, 21, "%-20.20s", cols(detail, 208, 227).c_str());
                std::snprintf(projects + 666 + 21 * slot, 21, "%-20.20s", cols(detail, 228, 247).c_str());
            }
            ++stored;
            ++total_lines;
        }

        // Rounded copies go into the records while the running sums stay unrounded, so rounding
        // does not build up from record to record.
        const double debit_rounded = pellround(debit, keys.decimals);
        const double credit_rounded = pellround(credit, keys.decimals);
        char count[12] = {};  // any int; the field takes its width
        std::snprintf(count, sizeof count, "%3d", stored);
        put(record.record_lines, sizeof record.record_lines, count);
        std::snprintf(count, sizeof count, "%4d", total_lines);
        put(record.journal_lines, sizeof record.journal_lines, count);
        record.debit_total = debit_rounded;
        record.credit_total = credit_rounded;
        nljrn_writex(h.journal.get(), &record, &x);
        // The write reports failure through the global errcode, so it is tested before another
        // call can change it.
        if (errcode < 0) return -1;

        // The header record carries the totals and the line count so far.
        nljrn_record header{};
        char header_key[16] = {};
        std::snprintf(header_key, sizeof header_key, "%-14.14s", number);
        // In the first pass this reads back the record just written; in later passes it is still
        // the first record, which ends up with the totals of the whole journal.
        nljrn_aread(h.journal.get(), header_key, 1, &header);
        if (errcode < 0) return -1;
        header.debit_total = debit_rounded;
        header.credit_total = credit_rounded;
        std::snprintf(count, sizeof count, "%3d", total_lines);
        put(header.journal_lines, sizeof header.journal_lines, count);
        nljrn_arewrite(h.journal.get(), &header);
        if (errcode < 0) return -1;
        if (keys.projects && dbi_write(h.projects.get(), projects, sizeof projects, 0) < 0) return -1;

        ++continuation;
        // The next record's key is the first 10 characters of the number, a slash and the
        // continuation, so the second record ends in /001.
        std::snprintf(record_key, sizeof record_key, "%10.10s/%03d", number, continuation);
    }
    if (transaction.commit() < 0) return -1;
    // The caller sees the number only once the journal is committed.
    std::memcpy(journal_number, number, NLJRN_NUMBER_SIZE);
    return 0;
}
