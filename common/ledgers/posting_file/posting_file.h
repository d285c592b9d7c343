// The posting work file: the one text format in which every ledger hands
// its postings to the nominal ledger. A file is one batch: an optional
// HEADER line first, then postings, each a detail line followed by its
// extension lines: an " EMU" line (rates) when project DA0659 is installed,
// and for origin "PI" an "0838" line (second reference and account) when
// DA0789 or DA0838 is. Fields are fixed-width and positional; a line holds
// at most 269 characters before its newline, and a field beyond the end of
// a shorter line reads as blank.
//
// Writers use nl_posting_writer (a file, or, where in-memory posting lists
// are on, a list registered under the file's name); the posting engine
// and the intercompany expansion read through nl_posting_reader.
#pragma once
#include <cstdio>
#include <string>

#include "records/lists/linked_list.h"

constexpr int NLPF_LINE_MAX = 269;  // characters of a line, newline aside

// Forms of a detail line.
constexpr int NLPF_SHORT = 0;     // ends with the VAT code (column 177)
constexpr int NLPF_LONG = 1;      // with analysis codes and project fields (column 247)
constexpr int NLPF_LONG_TEXT = 2;  // the long form and the two journal text parts (column 255)

// The HEADER line. Texts are NUL-terminated; a field without a value is
// written blank.
struct nl_posting_header {
    char reference[11];         // replaces the reference of merged lines
    char batch_date[9];         // DD/MM/YY
    char description[21];       // narrative of merged lines
    char consolidate[2];        // "Y": lines of one consolidation key are merged
    char year_indicator[2];     // " " current, "N" next, "A" adjustment, "O" opening
    char journal_on_failure[2]; // "Y": a failed batch becomes a journal
    char future_periods[2];     // "Y": a period below the current one is next year's
    char batch_reference[11];   // the transaction group of the batch
};

// The fields of a detail line, in line order.
struct nl_posting_line {
    char nlcode[17];          // 1-16: posting code or short code
    char journal_no[11];      // 17-26: reference
    char journal_date[9];     // 27-34: document date
    char journal_desc[21];    // 35-54: narrative
    double journal_value;     // 55-74: amount in the nominal base currency
    char free_reference[17];  // 75-90
    char unread[3];           // 91-92
    char direct[2];           // 93: "Y" keyed directly by a user
    char origin[3];           // 94-95: source of the posting ("SI", "PI", "NJ", ...)
    char period_to[3];        // 96-97: posting period, blank for the current one
    char period_from[3];      // 98-99: the nominal period when written
    double journal_tran;      // 100-119: amount in the transaction currency
    double journal_rept;      // 120-139: amount in the account currency, 0 = worked out
    char transaction_date[9]; // 140-147
    char currency[4];         // 148-150: transaction currency, blank = base
    char currency_type[3];    // 151-152: rate type, blank = NLCURRTYPE
    double rate;              // 153-172: base to transaction currency
    char rate_indicator[2];   // 173: "O", or "X" to zero the transaction amount
    char rate_operator[2];    // 174: "*" or "/"
    char vat_code[4];         // 175-177
    char analysis[3][11];     // 178-207: three analysis codes (long form)
    char project[21];         // 208-227: project code (long form)
    char project2[21];        // 228-247: second project field (long form)
    char journal_text[9];     // 248-255: two journal text parts (long form with text)
    int form;                 // NLPF_SHORT, NLPF_LONG or NLPF_LONG_TEXT: how far the line reaches
};

// The " EMU" line: rates of the transaction and of the account currency.
struct nl_posting_emu {
    double txn_rate1;
    double txn_rate2;
    char txn_op1[2];
    char txn_op2[2];
    double rep_rate1;
    double rep_rate2;
    char rep_op1[2];
    char rep_op2[2];
};

// The "0838" line of a purchase-invoice posting.
struct nl_posting_0838 {
    char second_ref[11];
    char account[9];
};

// ---------------------------------------------------------------- line texts

// The texts of the four line kinds, newline included. Each answers 0, or -1
// (text empty) when a field does not fit its columns: an amount too wide
// or not a number.
int nlpf_header_text(const nl_posting_header& header, std::string* text);
int nlpf_detail_text(const nl_posting_line& line, std::string* text);
int nlpf_emu_text(const nl_posting_emu& emu, std::string* text);
int nlpf_0838_text(const nl_posting_0838& x, std::string* text);

// Parses a line (without its newline) into its fields; columns past the
// end of the line read as blank (form tells how far the line reached).
void nlpf_header_parse(const std::string& text, nl_posting_header* header);
void nlpf_detail_parse(const std::string& text, nl_posting_line* line);
void nlpf_emu_parse(const std::string& text, nl_posting_emu* emu);
void nlpf_0838_parse(const std::string& text, nl_posting_0838* x);

// 1 when the line's first four characters are " EMU", else 0.
int nl_is_euro_line(const char* line);

// The header a file without a HEADER line posts with: today's date, no
// consolidation, the current year, a journal on failure, no future
// periods, blank references and description.
void nlpf_header_defaults(nl_posting_header* header);

// ---------------------------------------------------------------- writing

// A posting file being written: the file, or the in-memory list handed to
// the posting engine under the file's name. The writer must stay in scope
// until the engine has read the list.
struct nl_posting_writer {
    nl_posting_writer() = default;
    nl_posting_writer(const nl_posting_writer&) = delete;
    nl_posting_writer& operator=(const nl_posting_writer&) = delete;
    // A file still open is closed; a list still registered is removed.
    ~nl_posting_writer();
    FILE* file = nullptr;
    ll_list list{};
    bool in_memory = false;
    int lines = 0;
    int status = 0;  // 0, or -1 once a line could not be written
    std::string path;
};

// Starts the posting file at path. With in-memory posting lists on
// (project DA0651 and CONLINKEDL "YES") the lines go to a list registered
// under the file's name; otherwise the file is created (replacing one of
// that name). 0, or -1 when the file cannot be created.
int nlpf_create(nl_posting_writer* writer, const char* path);
// Writes the HEADER line (as the first line only). 0 or -1.
int nlpf_put_header(nl_posting_writer* writer, const nl_posting_header& header);
// Writes one posting: the detail line, then its " EMU" line when DA0659
// is installed (zeros and blanks when emu is null), then for origin "PI"
// its "0838" line when DA0789 or DA0838 is (blank when x is null). 0, or
// -1 when a line does not fit its format or cannot be written (nothing of
// the posting is written when a line does not fit).
int nlpf_put_posting(nl_posting_writer* writer, const nl_posting_line& line, const nl_posting_emu* emu,
                     const nl_posting_0838* x);
// Ends the writing: closes the file. 0 when every line was written, else
// -1 (the caller then does not hand the file to the engine).
int nlpf_finish(nl_posting_writer* writer);

// ---------------------------------------------------------------- reading

// One posting as read: the lines as they stand (newline removed) and
// their fields.
struct nl_posting_entry {
    std::string detail_text;
    std::string emu_text;   // empty when the posting has none
    std::string x0838_text; // empty when the posting has none
    nl_posting_line line;
    nl_posting_emu emu;
    nl_posting_0838 x0838;
};

struct nl_posting_reader {
    FILE* file = nullptr;
    ll_list* list = nullptr;  // the registered in-memory list, when there is one
    std::string path;
    bool pass_started = false;
    bool have_pending = false;
    std::string pending;  // a line read ahead
    bool has_header = false;
    nl_posting_header header{};
    std::string header_text;  // the HEADER line as it stands, when there is one
};

// Opens the posting file at path for reading: the in-memory list
// registered under its name when there is one, else the file. 0, or -1
// with message_out "posting_file_missing" for an empty path or a file that
// cannot be opened.
int nlpf_open(nl_posting_reader* reader, const char* path, std::string* message_out);
// Starts a pass over the postings (the first call of nlpf_next starts one
// too): the HEADER line, when the first line is one, gives the header;
// otherwise the defaults apply.
void nlpf_rewind(nl_posting_reader* reader);
// Reads the next posting into entry. 1 when one was read, 0 at the end,
// -1 with message_out the failure: "posting_line_too_long" (a line over
// 269 characters), "emu_line_missing", "0838_line_missing".
int nlpf_next(nl_posting_reader* reader, nl_posting_entry* entry, std::string* message_out);
// Reads the next line as it stands (newline removed) without taking it
// apart, for a reader that pairs the extension lines itself: 1 read, 0 at
// the end, -1 for a line over 269 characters. After nlpf_rewind the pass
// begins after the HEADER line.
int nlpf_read_line(nl_posting_reader* reader, std::string* line);
// Ends the reading: closes the file; with remove_list set an in-memory
// list is removed from the register.
void nlpf_close(nl_posting_reader* reader, int remove_list);
