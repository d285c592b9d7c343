/*
 * Gathers the ledger transactions that share a transaction group, or failing a group a reference,
 * and lets the clerk page through them, switch the amount view, print them and open a line's text
 * or dispute. nl_group_enquiry loads the rows through nl_group_count, and nl_group_form then sizes
 * the pages before nl_group_pages runs the key loop, so the rows must be complete before the form
 * opens. One group_screen carries rows, page, view and cached code facts through that loop. Screen
 * and print both take their values from row_fields, which applies the code security in one place.
 */
#include "common/ledgers/journals/group_enquiry.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/journals/journal_disputes.h"
#include "common/ledgers/nominal_validation/code_security.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/extensions_base.h"

namespace {

constexpr int TRAN_FILE = 242;  // nltran.m
// Key numbers of TRAN_FILE; nl_group_count picks one of them and pads its search text to the width
// below that belongs to it.
constexpr int GROUP_KEY = 3;
constexpr int REFERENCE_KEY = 4;
constexpr int GROUP_WIDTH = 10;
constexpr int REFERENCE_WIDTH = 10;
constexpr int VIEWS = 3;

// Takes a pointer and a width, so that it can also cut slices out of a longer field, as
// posting_code_of does with the balance key. Trailing blanks are dropped, so a blank field
// compares as empty.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

// Left-justifies and cuts to exactly width characters; null gives all blanks. "J1" at width 10
// becomes "J1" and eight blanks. The buffer limits width to 63.
std::string padded(const char* text, int width) {
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, "%-*.*s", width, width, text ? text : "");
    return buffer;
}

// What the enquiry knows of a posting code: its description, account
// currency and whether the user group may see it.
struct code_facts {
    std::string description, account_currency;
    bool visible = true;
};

// Whether the current user group may see the values of a posting code
// whose access code is access: with SECURITY "YES" neither a refusal of
// the access code nor a code the group may only post to (or not use at
// all) lets its values show.
bool code_visible(const std::string& access) {
    if (std::string(rtrim(syskey_get("SECURITY", "00"))) != "YES") return true;
    // A blank access code skips this check and is judged by nl_code_security alone.
    if (!access.empty() && SecAccessCode(access.c_str(), 0) == 0) return false;
    const int answer = nl_code_security(access.c_str());
    return answer != 0 && answer != 3;
}

// Looks a posting code up once per map and answers later calls from memory, so a group of many
// rows on one code costs one master read. The returned reference stays valid while the map lives,
// because std::map does not move its entries on insertion.
const code_facts& facts_of(std::map<std::string, code_facts>& known, const std::string& code) {
    const auto found = known.find(code);
    if (found != known.end()) return found->second;
    code_facts f;
    std::array<char, nl_layout::MAST_ROW> row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
    // The open and the read may change errcode; the caller gets its old value back, since a
    // missing code is an ordinary answer here and not an error to report.
    const int saved = errcode;
    const int handle = FileOpen(nl_layout::MAST_FILE, 1);
    if (handle >= 0 && dbi_read(handle, DBI_EQUAL, key, 1, 0, row.data(), nl_layout::MAST_ROW) >= 0) {
        f.description = text_of(row.data() + nl_layout::MAST_DESCRIPTION, nl_layout::MAST_DESCRIPTION_WIDTH);
        f.account_currency = text_of(row.data() + nl_layout::MAST_CC_FIELD, 3);
        f.visible = code_visible(text_of(row.data() + nl_layout::MAST_SECURITY, nl_layout::SECURITY_WIDTH));
    } else {
        // With no master row there is no access code to ask about, so the security check runs on a
        // blank one. Description and currency stay empty, and that result is cached too.
        f.visible = code_visible("");
    }
    errcode = saved;
    return known.emplace(code, f).first->second;
}

// The balance key holds the year in bytes 0-1, the posting code in 2-17 and the period in 18-19;
// row_fields cuts the other two parts by the same offsets.
std::string posting_code_of(const nltran_row& row) { return text_of(row.balance_key + 2, 16); }

// A period as the clerk reads it: the opening, brought-forward and
// adjustment periods by their letters while INTPHASE is not 4 (the print
// knows no "B").
std::string period_text(const std::string& period, bool print) {
    // With the check off the period is returned as stored. With it on, "20" becomes "B" on the
    // screen but stays "20" on the print, and "05" is unchanged in both.
    if (!intphase_check()) return period;
    if (period == "00") return "O";
    if (period == "19") return "A";
    if (period == "20" && !print) return "B";
    return period;
}

// The names stand in the order of the view numbers; a number outside 0 to 2 falls back to the base
// name instead of reading past the array.
const char* view_message(int view) {
    static const char* const names[VIEWS] = {"base", "reporting", "transaction"};
    return names[view >= 0 && view < VIEWS ? view : 0];
}

// The state of one enquiry run.
struct group_screen {
    // page counts from 1 and stays within pages; page_size is at least 1, as nl_group_form divides
    // by it. codes lives as long as the run, so facts are not read again when the page or the view
    // changes.
    std::string group_shown;
    std::string form;
    std::vector<nltran_row> rows;
    std::map<std::string, code_facts> codes;
    int page = 1, pages = 1, page_size = 1;
    int view = NL_VIEW_BASE;
    bool texts = false;
    // The posting codes of the page as the pick menu binds them.
    std::vector<std::array<char, 17>> picks;
};

// A NaN or infinite amount prints as 0.000, so a damaged value cannot put "nan" in an amount
// column.
std::string money(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%20.3f", std::isfinite(value) ? value : 0.0);
    return buffer;
}

// The fields of one transaction under the names the screen and the print
// give them; a code the group may not see shows neither itself nor its
// values.
std::vector<print_pair> row_fields(group_screen& s, const nltran_row& row, bool print) {
    // The names chosen with print must match the fields of the screen form or of the print layout;
    // a renamed field there has to be renamed here as well.
    const std::string code = posting_code_of(row);
    const code_facts& f = facts_of(s.codes, code);
    std::string side;
    const std::string amount = nl_group_amount_text(s.view, row, f.account_currency.c_str(), &side);
    char year[3] = {};
    std::memcpy(year, row.balance_key, 2);
    char rate[16];
    std::snprintf(rate, sizeof rate, "%7.3f", std::isfinite(row.rate) ? row.rate : 0.0);
    std::vector<print_pair> out = {
        {"tran_year", year},
        {"tran_period", period_text(text_of(row.balance_key + 18, 2), print)},
        {"origin", text_of(row.origin)},
        {"transaction", text_of(row.reference)},
        {"journal_date", text_of(row.journal_date)},
        {print ? "description" : "journal_desc", text_of(row.narrative)},
        {print ? "posted_date" : "post_date", text_of(row.batch_date)},
        {"nl_contra", text_of(row.free_reference)},
        {"vat_code", text_of(row.vat_code)},
        {"from_period", period_text(text_of(row.period_from), print)},
        {"currency_code", text_of(row.currency)},
        {print ? "history_reference" : "history_ref", text_of(row.history_ref)},
        {"transaction_date", text_of(row.document_date)},
        {"currency_type", text_of(row.currency_type)},
        {"revalue_status", text_of(row.rate_indicator)},
        {print ? "analysis1" : "analysis_code1", text_of(row.analysis1)},
        {print ? "analysis2" : "analysis_code2", text_of(row.analysis2)},
        {print ? "analysis3" : "analysis_code3", text_of(row.analysis3)},
        {"source1", text_of(row.source1)},
        {"source2", text_of(row.source2)},
        {print ? "operator" : "multidiv", text_of(row.rate_operator)},
        {"exchange_rate", rate},
        {"transaction_group", text_of(row.transaction_group)},
        {"sequence", text_of(row.sequence)},
        {"batch_reference", text_of(row.batch_reference)},
    };
    // Whatever goes through put is blanked for a hidden code, while the fields listed above are
    // filled for every row. A new field that reveals the code or an amount therefore belongs below
    // this line.
    const bool shown = f.visible;
    const auto put = [&](const char* name, const std::string& value) { out.push_back({name, shown ? value : ""}); };
    put("posting_code", code);
    put("posting_code_desc", f.description);
    put("account_code", text_of(row.account_code));
    const char* elements[5] = {row.element1, row.element2, row.element3, row.element4, row.element5};
    const size_t widths[5] = {sizeof row.element1, sizeof row.element2, sizeof row.element3, sizeof row.element4,
                              sizeof row.element5};
    for (int i = 0; i < 5; ++i) put(("element" + std::to_string(i + 1)).c_str(), text_of(elements[i], widths[i]));
    if (print) {
        put("base_amount", money(row.base_amount));
        put("currency_amount", money(row.amount));
        put("reporting_amount", money(row.report_amount));
        put("prev_base_amount", money(row.prev_base_amount));
        put("prev_rep_amount", money(row.prev_rep_amount));
        put("debit_credit", fmsg(side == "DEBIT" ? "debit_text" : "credit_text"));
    } else {
        // The opposite column is written as empty on purpose: the same screen line may still show
        // an amount there from the previous page or row.
        put(side == "DEBIT" ? "debit" : "credit", amount);
        put(side == "DEBIT" ? "credit" : "debit", "");
        put("currency_amount", money(row.amount));
        put("report_amount", money(row.report_amount));
        put("pre_base_amt", money(row.prev_base_amount));
        put("pre_rept_amt", money(row.prev_rep_amount));
    }
    return out;
}

// Repaints the whole page from the state, so callers change page or view and leave the drawing to
// the next turn of the loop.
void nl_group_page_show(group_screen& s) {
    char text[16];
    putfield(s.form, "group", s.group_shown);
    std::snprintf(text, sizeof text, "%6.6d", static_cast<int>(s.rows.size()));
    putfield(s.form, "nitems", text);
    putfield(s.form, "currency", fmsg(view_message(s.view)));
    std::snprintf(text, sizeof text, "%5.5d", s.page);
    putfield(s.form, "page", text);
    std::snprintf(text, sizeof text, "%5.5d", s.pages);
    putfield(s.form, "total_pages", text);
    // The buffers are renewed for each page, before nl_group_row_pick binds them to the menu. A
    // hidden code leaves an empty string here, so the menu does not reveal it either.
    s.picks.assign(s.page_size, {});
    // Index of the page's first row: page 3 with 12 lines a page starts at (3 - 1) * 12 = 24.
    const size_t first = static_cast<size_t>(s.page - 1) * s.page_size;
    static const char* const columns[] = {"posting_code", "posting_code_desc", "origin", "transaction",
                                          "journal_date", "tran_period", "tran_year", "currency_code",
                                          "sequence", "journal_desc", "debit", "credit"};
    for (int i = 0; i < s.page_size; ++i) {
        const size_t at = first + i;
        if (at >= s.rows.size()) {
            // Lines past the end of the group are cleared, otherwise a short last page would keep
            // rows of the page before it.
            for (const char* c : columns) putarray(s.form, c, i + 1, "");
            continue;
        }
        for (const print_pair& p : row_fields(s, s.rows[at], false)) {
            putarray(s.form, p.name, i + 1, p.value);
            if (p.name == "posting_code")
                std::snprintf(s.picks[i].data(), s.picks[i].size(), "%s", p.value.c_str());
        }
    }
}

// The page prompt: true when a page from 1 to the number of pages was
// accepted (it becomes the current page).
bool nl_group_page_prompt(int* page, int pages) {
    char text[8] = {};
    openform("get_page");
    fkeys(fmsg("fkeys_get_page"));
    bool accepted = false;
    for (;;) {
        allowkey({1, 9, 0});
        usefield(1, "page", 0, field_ref(text, sizeof text));
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key != 9 && key != 0) continue;
        // Text that is not a number reads as 0 and is refused by the range check, as an empty
        // entry is; the prompt then asks again and *page keeps its value.
        const int wanted = std::atoi(text);
        if (wanted < 1 || wanted > pages) {
            fpopmsg("invalid_page");
            continue;
        }
        *page = wanted;
        accepted = true;
        break;
    }
    allowkey({0});
    closform("get_page");
    return accepted;
}

void nl_group_print_row(group_screen& s, const nltran_row& row) { printfld_list("detail", row_fields(s, row, true)); }

// Prints every row of the group, not just the page on screen. A negative answer from spoolopn ends
// it before anything is written.
void nl_group_print(group_screen& s) {
    if (spoolopn(4, fmsg("print_title")) < 0) return;
    useprint("group_print");
    gettime();
    char count[16];
    std::snprintf(count, sizeof count, "%6d", static_cast<int>(s.rows.size()));
    usefield_text(1, "date", 0, sysdate);
    usefield_text(2, "time", 0, systime);
    usefield_text(3, "dtgroup", 0, s.group_shown);
    usefield_text(4, "number_trans", 0, count);
    printhdx("header", 4);
    print_clear_fields();
    for (const nltran_row& row : s.rows) nl_group_print_row(s, row);
    endprint("group_print");
    spoolcl();
}

// With DA0583: the clerk picks a row of the page from the menu of its
// posting codes; the key that ended the pick, and in *row the row (from
// 0 of the group), -1 when the page has none there.
int nl_group_row_pick(group_screen& s, int* start, int* row) {
    const size_t first = static_cast<size_t>(s.page - 1) * s.page_size;
    // Rows left from the page's first one on, cut to the page size: 30 rows at 12 a page leave 30
    // - 24 = 6 on page 3. The subtraction cannot go below zero while page stays within pages.
    int on_page = static_cast<int>(s.rows.size() - first);
    if (on_page > s.page_size) on_page = s.page_size;
    for (int i = 0; i < on_page; ++i) usefield(i + 1, "posting_code", i + 1, field_ref(s.picks[i].data(), 17));
    // The remembered line may lie beyond a shorter page, so it goes back to the first line.
    if (*start < 1 || *start > on_page) *start = 1;
    const int key = menu(on_page, *start, 0);
    *start = fieldnum;
    *row = fieldnum >= 1 && fieldnum <= on_page ? static_cast<int>(first) + fieldnum - 1 : -1;
    return key;
}

// The text (F8) or the dispute (F9) of a picked row, in view mode: only
// journal lines with a sequence have them, and only where the clerk may
// see the row's code.
void open_row_text(group_screen& s, int row, int key) {
    if (row < 0 || row >= static_cast<int>(s.rows.size())) return;
    const nltran_row& r = s.rows[row];
    // A hidden code is turned into an empty reference, so it gets the same refusal as a row that
    // has no reference.
    const std::string reference = facts_of(s.codes, posting_code_of(r)).visible ? text_of(r.reference) : "";
    const std::string sequence = text_of(r.sequence);
    if (reference.empty()) {
        fpopmsg("enquiry_denied");
        return;
    }
    if (text_of(r.origin) != "NJ" || sequence.empty()) {
        fpopmsg("option_not_available");
        return;
    }
    char key_text[64];
    // The text and dispute entries share this key of fixed columns: 6 characters for "NL001", 10
    // for the reference and 30 for the sequence. Changing a width would address different records.
    std::snprintf(key_text, sizeof key_text, "%-6.6s%-10.10s%-30.30s", "NL001", reference.c_str(), sequence.c_str());
    if (key == 8) nl_text_entry(key_text, 2, 0);
    else nl_dispute_entry(key_text, 2, "nl", "journal_entry", 0);
    useform(s.form);
}

// Each turn redraws, waits for one key and acts on it; key 1 is the way out. The print, the prompt
// and the text entries may leave another form current, so s.form is selected again after them,
// before the next redraw.
void nl_group_pages(group_screen& s) {
    int start = 1;
    for (;;) {
        nl_group_page_show(s);
        fkeys(fmsg(s.texts ? "fkeys_group_texts" : "fkeys_group"));
        int key = 0;
        int row = -1;
        // With texts on, the key comes from the pick menu, which also sets row. Without them a
        // plain getkey is used, row stays -1, and keys 8 and 9 just ring the bell.
        if (s.texts) {
            allowkey({1, 3, 6, 7, 8, 9, 10, 11, 0});
            key = nl_group_row_pick(s, &start, &row);
        } else {
            allowkey({0});
            key = getkey();
        }
        switch (key) {
            case 1: allowkey({0}); return;
            case 3:
                s.page = 1;
                start = 1;
                break;
            case 6:
                if (s.page >= s.pages) {
                    fpopmsg("last_page");
                } else {
                    ++s.page;
                    start = 1;
                }
                break;
            case 7:
                if (nl_group_page_prompt(&s.page, s.pages)) start = 1;
                useform(s.form);
                break;
            case 8:
            case 9:
                if (s.texts) open_row_text(s, row, key);
                else bell();
                break;
            case 10:
                nl_group_print(s);
                useform(s.form);
                break;
            // Steps through views 0, 1, 2 and back to 0, so the NL_VIEW_ values must stay within
            // that range. The redraw recomputes the debit and credit amounts from the rows already
            // loaded.
            case 11: s.view = (s.view + 1) % VIEWS; break;
            default: bell(); break;
        }
    }
}

void nl_group_form(group_screen& s) {
    s.form = using_project("DA0659", 0) > 0 ? "group_enquiry_emu" : "group_enquiry";
    if (openform(s.form) < 0) return;
    // The number of screen lines comes from the open form, so this has to follow openform. If
    // posting_code is no array there, the description column is asked, and failing both a page
    // holds one row.
    int size = arraylim("posting_code");
    if (size <= 0) size = arraylim("posting_code_desc");
    s.page_size = size > 0 ? size : 1;
    // Rounds up: 25 rows at 12 a page give (25 + 11) / 12 = 3 pages.
    s.pages = static_cast<int>((s.rows.size() + s.page_size - 1) / s.page_size);
    if (s.pages < 1) s.pages = 1;
    s.texts = using_project("DA0583", 0) > 0;
    nl_group_pages(s);
    closform(s.form);
}

}  // namespace

// Uses a map of its own, so each call reads the master afresh. An unknown or null code gives an
// empty currency.
std::string nl_account_currency_of(const char* code) {
    std::map<std::string, code_facts> known;
    return facts_of(known, std::string(rtrim(code ? code : ""))).account_currency;
}

// Picks amount and currency by view, then returns the size without its sign, 20 wide, and reports
// the sign through side. In base view -12.5 with two decimals gives "12.50" right-justified and
// "CREDIT"; zero counts as "CREDIT" too. Side may be null.
std::string nl_group_amount_text(int view, const nltran_row& row, const char* account_currency, std::string* side) {
    double amount = row.base_amount;
    std::string currency = std::string(rtrim(syskey_get("NLBASECURR", "00")));
    if (view == NL_VIEW_REPORTING) {
        amount = row.report_amount;
        currency = account_currency ? account_currency : "";
    } else if (view == NL_VIEW_TRANSACTION) {
        amount = row.amount;
        currency = text_of(row.currency);
    }
    if (!std::isfinite(amount)) amount = 0;
    if (side) *side = amount > 0 ? "DEBIT" : "CREDIT";
    int decimals = curr_decimals(currency.c_str());
    // A number of decimals outside 0 to 9, such as a negative answer for a currency, is replaced
    // by 2.
    if (decimals < 0 || decimals > 9) decimals = 2;
    char text[64];
    std::snprintf(text, sizeof text, "%20.*f", decimals, std::fabs(amount));
    return text;
}

// A group takes precedence, and the reference is then not used to narrow the rows. All out
// parameters may be null; those given are reset first, so a failed search leaves no rows of an
// earlier one. Both texts blank, or a file that does not open, count as nothing found.
bool nl_group_count(const char* group, const char* reference, int* count, std::vector<nltran_row>* rows,
                    std::string* first_group) {
    const std::string g(rtrim(group ? group : ""));
    const std::string ref(rtrim(reference ? reference : ""));
    int n = 0;
    if (rows) rows->clear();
    if (first_group) first_group->clear();
    const int saved = errcode;
    const int handle = FileOpen(TRAN_FILE, 1);
    if (handle >= 0 && (!g.empty() || !ref.empty())) {
        const bool by_group = !g.empty();
        const std::string wanted = by_group ? padded(g.c_str(), GROUP_WIDTH) : padded(ref.c_str(), REFERENCE_WIDTH);
        const int keyno = by_group ? GROUP_KEY : REFERENCE_KEY;
        char key[64] = {};
        std::snprintf(key, sizeof key, "%s", wanted.c_str());
        nltran_row row{};
        int status = dbi_read(handle, DBI_EQUAL, key, keyno, 0, &row, sizeof row);
        // If the exact read fails, the next row in key order is tried. It need not belong to the
        // search, which is why the loop compares every row, the first included, with wanted.
        if (status < 0) status = dbi_read(handle, DBI_NEXT, key, keyno, 0, &row, sizeof row);
        while (status >= 0) {
            const std::string have = by_group ? padded(text_of(row.transaction_group).c_str(), GROUP_WIDTH)
                                              : padded(text_of(row.reference).c_str(), REFERENCE_WIDTH);
            // Rows come in key order, so the first one with another key ends the group.
            if (have != wanted) break;
            // For a reference longer than 10 characters the padded comparison sees just the first
            // 10; the full text is compared here, so a match on the shortened part does not count.
            if (!by_group || ref.empty() || text_of(row.reference) == ref) {
                if (n == 0 && first_group) *first_group = text_of(row.transaction_group);
                if (rows) rows->push_back(row);
                ++n;
            }
            status = dbi_read(handle, DBI_NEXT, key, keyno, 0, &row, sizeof row);
        }
    }
    errcode = saved;
    if (count) *count = n;
    return n > 0;
}

void nl_group_enquiry(const char* group, const char* reference) {
    app_context_scope app("nl", "transaction_enquiry", 0);
    group_screen s;
    int count = 0;
    std::string first_group;
    const std::string g(rtrim(group ? group : ""));
    // The group found is the one of the first row, needed when the clerk gave a reference alone.
    if (!nl_group_count(group, reference, &count, &s.rows, &first_group)) {
        fpopmsg("no_trans_for_gr", g);
        return;
    }
    // Rows found by reference may belong to several groups. If all share one its code is shown,
    // otherwise the word for "various"; the same text heads the print.
    s.group_shown = g.empty() ? first_group : g;
    if (g.empty())
        for (const nltran_row& row : s.rows)
            if (text_of(row.transaction_group) != first_group) {
                s.group_shown = fmsg("various");
                break;
            }
    nl_group_form(s);
}
