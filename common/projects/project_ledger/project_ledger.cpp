// The project postings run: a project posting file into project
// transactions and period summaries, all of the file or nothing of it.
#include "common/projects/project_ledger/project_ledger.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "common/projects/project_bom/project_bom_actuals.h"
#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/stock/units/units.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/periods/ledger_periods.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/tables/resource_units.h"

namespace {

constexpr int kSlot = 2;
// Longest line read from a file: a line with a few characters more than
// the writer writes is still taken, one longer is refused.
constexpr size_t kLineMax = 439;
// Deepest chain of parent projects a line is added to.
constexpr int kMaxDepth = 64;

// ---------------------------------------------------------------- the line

struct column {
    size_t offset;  // in the image
    int width;      // in the line
};

// The seventeen texts before the numbers and the seven after them, in the
// order of the line.
constexpr column kHeadTexts[] = {
    {offsetof(pr_posting_line, project), 20},      {offsetof(pr_posting_line, expense), 20},
    {offsetof(pr_posting_line, period), 4},        {offsetof(pr_posting_line, source_type), 10},
    {offsetof(pr_posting_line, nominal), 16},      {offsetof(pr_posting_line, reference), 10},
    {offsetof(pr_posting_line, reference2), 10},   {offsetof(pr_posting_line, reference3), 10},
    {offsetof(pr_posting_line, ref_name), 40},     {offsetof(pr_posting_line, description), 20},
    {offsetof(pr_posting_line, ledger), 2},        {offsetof(pr_posting_line, analysis), 10},
    {offsetof(pr_posting_line, analysis) + 11, 10}, {offsetof(pr_posting_line, analysis) + 22, 10},
    {offsetof(pr_posting_line, trans_date), 8},    {offsetof(pr_posting_line, resource_type), 10},
    {offsetof(pr_posting_line, unit), 10},
};
constexpr column kTailTexts[] = {
    {offsetof(pr_posting_line, tran_type), 3},  {offsetof(pr_posting_line, authoriser), 8},
    {offsetof(pr_posting_line, prod_code), 20}, {offsetof(pr_posting_line, prod_desc), 40},
    {offsetof(pr_posting_line, text), 30},      {offsetof(pr_posting_line, link), 9},
    {offsetof(pr_posting_line, link2), 9},
};

const char* at(const pr_posting_line& line, size_t offset) { return reinterpret_cast<const char*>(&line) + offset; }
char* at(pr_posting_line& line, size_t offset) { return reinterpret_cast<char*>(&line) + offset; }

void put_text(std::string& out, const pr_posting_line& line, const column& c) {
    const std::string_view v = field_text(at(line, c.offset), static_cast<size_t>(c.width) + 1);
    std::string f(static_cast<size_t>(c.width), ' ');
    f.replace(0, std::min(v.size(), f.size()), v.substr(0, std::min(v.size(), f.size())));
    out += f;
}

void put_number(std::string& out, double value, int decimals) {
    char n[64];
    std::snprintf(n, sizeof n, "%20.*f", decimals, std::isfinite(value) ? value : 0.0);
    out += n;
}

// The columns of the line from pos, blanks cut at the end.
std::string_view take(std::string_view text, size_t& pos, int width) {
    const size_t from = std::min(pos, text.size());
    pos += static_cast<size_t>(width);
    return rtrim(text.substr(from, std::min(static_cast<size_t>(width), text.size() - from)));
}

void get_text(pr_posting_line& line, const column& c, std::string_view text, size_t& pos) {
    field_set(at(line, c.offset), static_cast<size_t>(c.width) + 1, take(text, pos, c.width));
}

double get_number(std::string_view text, size_t& pos) {
    const std::string n(trim(take(text, pos, 20)));
    const double v = n.empty() ? 0.0 : std::strtod(n.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

std::string text_of(const char* s, size_t width) { return std::string(rtrim(field_text(s, width))); }
template <size_t N>
std::string text_of(const char (&f)[N]) {
    return text_of(f, N);
}

}  // namespace

int pr_write_line(std::FILE* file, const pr_posting_line& line) {
    if (!file) return -1;
    std::string out;
    out.reserve(PR_LINE_WIDTH + 1);
    for (const column& c : kHeadTexts) put_text(out, line, c);
    put_number(out, line.num_units, 6);
    put_number(out, line.rate, 6);
    put_number(out, line.amount, 5);
    out += line.status ? line.status : ' ';
    out += line.remap ? line.remap : ' ';
    for (const column& c : kTailTexts) put_text(out, line, c);
    put_number(out, line.num_units2, 6);
    put_text(out, line, {offsetof(pr_posting_line, rate_code), 10});
    // A number too wide for its column would shift every column after it.
    if (out.size() != static_cast<size_t>(PR_LINE_WIDTH)) return -1;
    out += '\n';
    return std::fwrite(out.data(), 1, out.size(), file) == out.size() ? static_cast<int>(out.size()) : -1;
}

bool pr_read_line(const char* text, pr_posting_line* line) {
    *line = pr_posting_line{};
    std::string_view t(text ? text : "");
    if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
    if (t.size() > kLineMax) return false;
    size_t pos = 0;
    for (const column& c : kHeadTexts) get_text(*line, c, t, pos);
    line->num_units = get_number(t, pos);
    line->rate = get_number(t, pos);
    line->amount = get_number(t, pos);
    const auto one = [&] {
        const char c = pos < t.size() ? t[pos] : ' ';
        ++pos;
        return c == ' ' ? '\0' : c;
    };
    line->status = one();
    line->remap = one();
    for (const column& c : kTailTexts) get_text(*line, c, t, pos);
    line->num_units2 = get_number(t, pos);
    get_text(*line, {offsetof(pr_posting_line, rate_code), 10}, t, pos);
    // The period as the ledger keeps it: the year made four-digit.
    const std::string p = text_of(line->period);
    if (!p.empty()) {
        const int year = year_fix(std::atoi(p.substr(0, 2).c_str()));
        char period[16];
        std::snprintf(period, sizeof period, "%04d%-2.2s", year % 10000, p.size() > 2 ? p.substr(2, 2).c_str() : "");
        field_set(line->period, period);
    }
    return true;
}

namespace {

// ---------------------------------------------------------------- summaries

// One of the four period summaries: table, the letter of its deferred
// nodes, its key width (the NUL not counted), where its two amounts lie
// and its messages.
struct summary_table {
    char letter;
    int file;
    int length;
    int key_width;
    bool second_key;
    size_t first_amount;
    const char* locked;
    const char* error;
};
constexpr summary_table kProject{'A', PR_FILE_PRSJ, 59, 26, false, 27, "prsjsum_locked", "projsum_err2"};
constexpr summary_table kGroup{'B', PR_FILE_PRSG, 106, 36, true, 74, "prsgsum_locked", "prsgsum_err2"};
constexpr summary_table kType{'C', PR_FILE_PRST, 126, 46, true, 94, "prstsum_locked", "prstsum_err2"};
constexpr summary_table kExpense{'D', PR_FILE_PRSE, 126, 46, true, 94, "prsesum_locked", "prsesum_err2"};
constexpr const summary_table* kSummaries[] = {&kProject, &kGroup, &kType, &kExpense};

// A deferred addition: the letter and key (the list's unique key), the
// second key and the two amounts.
#pragma pack(push, 1)
struct defer_node {
    char key[58];
    char key2[48];
    double own;
    double rolled;
    char spare[8];
};
#pragma pack(pop)
static_assert(sizeof(defer_node) == 130, "deferred summary node");
constexpr int kDeferKey = 57;

// The state of one run.
struct run_state {
    bool deferred = false;
    ll_list list{};
    bool list_made = false;
    int base_decimals = 2;
    bool rate_rounded = false;
    int rate_decimals = 6;
    std::map<std::string, int> stock_units;  // decimals by stock unit
    std::string today;                       // the posting date of the run's transactions
    ~run_state() {
        if (list_made) ll_destroy(&list);
    }
};

void log_error(const std::string& text) { printfld("errmess", "errline", text); }

// Reads a summary row with lock; a held row is waited for (a clerk paces
// the tries with the table's pop-up; a run without one gives up after
// about a minute, the key in the log). The read's status.
int summary_read_locked(const summary_table& t, const std::string& key, char* row) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    row_lock_policy policy;
    policy.popup = t.locked;
    policy.popup_text = key.c_str();
    policy.give_up = [&] { log_error(fmsg(t.locked, key)); };
    return wait_for_row_lock(
        [&] {
            std::snprintf(k, sizeof k, "%s", key.c_str());
            FileRead(t.file, kSlot, 'D', 1, k, 1, row, 0);
            return errcode;
        },
        policy);
}

// Adds own and rolled to the summary row of key (making it when missing).
// -1 done, 0 failed (logged).
int summary_add(const run_state& run, const summary_table& t, const std::string& key, const std::string& key2,
                double own, double rolled) {
    char row[160] = {};
    const int st = summary_read_locked(t, key, row);
    if (st == MISSING || st == ENDFILE) {
        std::memset(row, 0, sizeof row);
        field_set(row, static_cast<size_t>(t.key_width) + 1, key);
        if (t.second_key) field_set(row + t.key_width + 1, static_cast<size_t>(t.key_width) + 1, key2);
        field_put_double(row + t.first_amount, pellround(own, run.base_decimals));
        field_put_double(row + t.first_amount + 8, pellround(rolled, run.base_decimals));
        if (!FileWrite(t.file, kSlot, row, 0)) {
            log_error(fmsg(t.error, key));
            return 0;
        }
        return -1;
    }
    if (st < 0) {
        if (st != LOCKED) log_error(fmsg(t.error, key));
        return 0;
    }
    field_put_double(row + t.first_amount,
                     pellround(field_double(row + t.first_amount) + own, run.base_decimals));
    field_put_double(row + t.first_amount + 8,
                     pellround(field_double(row + t.first_amount + 8) + rolled, run.base_decimals));
    if (!FileRewrite(t.file, kSlot, row)) {
        log_error(fmsg(t.error, key));
        FileUnlock(t.file, kSlot);
        return 0;
    }
    return -1;
}

int defer_add(run_state& run, const summary_table& t, const std::string& key, const std::string& key2, bool ancestor,
              double amount) {
    defer_node node{};
    char find[kDeferKey + 1] = {};
    std::snprintf(find, sizeof find, "%c%s", t.letter, key.c_str());
    if (ll_read(&run.list, 'D', 0, find, &node) == -1) {
        (ancestor ? node.rolled : node.own) += amount;
        return ll_rewrite(&run.list, &node) == -1 ? -1 : 0;
    }
    node = defer_node{};
    std::snprintf(node.key, sizeof node.key, "%s", find);
    field_set(node.key2, key2);
    (ancestor ? node.rolled : node.own) = amount;
    return ll_write(&run.list, &node) == -1 ? -1 : 0;
}

// Applies the deferred additions in key order. -1 without a failure.
int defer_apply(run_state& run) {
    int result = -1;
    defer_node node{};
    for (int mode = 'F'; ll_read(&run.list, static_cast<char>(mode), 0, nullptr, &node) == -1; mode = 'N') {
        const summary_table* t = nullptr;
        for (const summary_table* s : kSummaries)
            if (s->letter == node.key[0]) t = s;
        if (!t) continue;
        if (summary_add(run, *t, std::string(node.key + 1), text_of(node.key2), node.own, node.rolled) != -1)
            result = 0;
    }
    return result;
}

// The four summary keys of a line for project: by project, group, type
// and expense code; the second keys beside them.
struct summary_keys {
    std::string key[4];
    std::string key2[4];
};

summary_keys keys_of(const std::string& project, const std::string& group, const std::string& type,
                     const std::string& expense, const std::string& period) {
    char b[4][64], c[4][64];
    std::snprintf(b[0], sizeof b[0], "%-20.20s%-6.6s", project.c_str(), period.c_str());
    std::snprintf(b[1], sizeof b[1], "%-20.20s%-10.10s%-6.6s", project.c_str(), group.c_str(), period.c_str());
    std::snprintf(c[1], sizeof c[1], "%-10.10s%-20.20s%-6.6s", group.c_str(), project.c_str(), period.c_str());
    std::snprintf(b[2], sizeof b[2], "%-20.20s%-20.20s%-6.6s", project.c_str(), type.c_str(), period.c_str());
    std::snprintf(c[2], sizeof c[2], "%-20.20s%-20.20s%-6.6s", type.c_str(), project.c_str(), period.c_str());
    std::snprintf(b[3], sizeof b[3], "%-20.20s%-20.20s%-6.6s", project.c_str(), expense.c_str(), period.c_str());
    std::snprintf(c[3], sizeof c[3], "%-20.20s%-20.20s%-6.6s", expense.c_str(), project.c_str(), period.c_str());
    c[0][0] = '\0';
    summary_keys k;
    for (int i = 0; i < 4; ++i) {
        k.key[i] = b[i];
        k.key2[i] = c[i];
    }
    return k;
}

// Adds the line's amount to the four summaries of project: its own
// amount, or a rolled-up one for an ancestor. -1 done, 0 failed.
int summaries_add(run_state& run, const summary_keys& k, bool ancestor, double amount) {
    for (int i = 0; i < 4; ++i) {
        const summary_table& t = *kSummaries[i];
        const int r = run.deferred ? defer_add(run, t, k.key[i], k.key2[i], ancestor, amount)
                                   : summary_add(run, t, k.key[i], k.key2[i], ancestor ? 0.0 : amount,
                                                 ancestor ? amount : 0.0);
        if (r != -1) return 0;
    }
    return -1;
}

// ---------------------------------------------------------------- a line

bool read_project(const std::string& code, pr_project_record* record) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", code.c_str());
    *record = pr_project_record{};
    return FileRead(PR_FILE_PRPJ, 1, 'D', 1, key, 0, record, 0) != 0;
}

bool read_expense(const std::string& code, pr_expense_record* record) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", code.c_str());
    *record = pr_expense_record{};
    return FileRead(PR_FILE_PRER, 1, 'D', 1, key, 0, record, 0) != 0;
}

bool yes(char c) { return c == 'Y' || c == 'y'; }

// The journal and work-in-progress flags of a transaction of the code on
// project (installed with DA0715): both blank unless the code is an
// expense ('W') or a revenue ('R').
void trans_flags(const pr_project_record& project, const std::string& expense, char* journal, char* work) {
    pr_expense_record e{};
    if (!read_expense(expense, &e)) return;
    const char kind = e.row.code_type[0];
    if (kind == 'E') {
        work[0] = 'W';
        journal[0] = yes(project.wip_journal[0]) && yes(e.wip_ria_journ[0]) ? 'Y' : 'N';
    } else if (kind == 'R') {
        work[0] = 'R';
        journal[0] = yes(project.ria_journal[0]) && yes(e.wip_ria_journ[0]) ? 'Y' : 'N';
    }
}

// Writes the transaction of the line. False after "trans_err".
bool trans_write(const run_state& run, const pr_posting_line& line, const pr_project_record& project,
                 const std::string& group, const char* sequence) {
    pr_transaction_record t{};
    const std::string expense = text_of(line.expense);
    char key[80];
    std::snprintf(key, sizeof key, "%-20.20s%-10.10s%-20.20s%-6.6s%-10.10s", text_of(line.project).c_str(),
                  group.c_str(), expense.c_str(), text_of(line.period).c_str(), sequence);
    field_set(t.row.prtrkey_string, key);
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", text_of(line.source_type).c_str(), sequence);
    field_set(t.row.prtrkey2_string, key);
    field_set(t.row.prtrkey3_string, text_of(line.reference));
    field_set(t.row.prtrkey4_string, text_of(line.reference3));
    field_set(t.row.expense_code2, expense);
    field_set(t.row.glcode, text_of(line.nominal));
    field_set(t.row.sec_reference, text_of(line.reference2));
    field_set(t.row.ref_name, text_of(line.ref_name));
    field_set(t.row.description, text_of(line.description));
    field_set(t.row.source, text_of(line.ledger));
    for (int i = 0; i < 3; ++i) field_fill(t.row.analysis + 11 * i, 11, text_of(line.analysis[i]));
    t.row.status[0] = line.status;
    t.row.remap[0] = line.remap;
    field_set(t.row.trans_date, text_of(line.trans_date));
    field_set(t.row.post_date, run.today);
    field_set(t.row.resource_type, text_of(line.resource_type));
    field_set(t.row.units, text_of(line.unit));
    t.row.num_units = line.num_units;
    t.row.rate = line.rate;
    t.row.amount = line.amount;
    if (using_project("DA0589", 0)) {
        field_set(t.transaction_type, text_of(line.tran_type));
        field_set(t.authoriser, text_of(line.authoriser));
        field_set(t.prod_serv_code, text_of(line.prod_code));
        field_set(t.prod_serv_desc, text_of(line.prod_desc));
        field_set(t.empty_text, text_of(line.text));
    }
    if (using_da0715()) trans_flags(project, expense, t.include_in_jrn, t.wip_ria_ind);
    if (using_da0552()) field_set(t.link_id, text_of(line.link));
    if (using_pr_da0554()) field_set(t.ratecode, text_of(line.rate_code));
    FXMarkColumns(PR_FILE_PRTR, -1);
    if (!FileWrite(PR_FILE_PRTR, kSlot, &t, 0)) {
        log_error(fmsg("trans_err", std::string(t.row.prtrkey_string)));
        return false;
    }
    return true;
}

// The expense type of a code: the code up to its first hyphen.
std::string expense_type(const std::string& expense) {
    const size_t hyphen = expense.find('-');
    return hyphen == std::string::npos ? expense : expense.substr(0, hyphen);
}

// Posts one line: its number, its transaction and the summaries of its
// project and of every project above it. -1 done, 0 failed (logged).
int post_line(run_state& run, const pr_posting_line& line, const std::string& text) {
    char sequence[16] = {};
    const int messages = seqkey_msgs(0, 0);
    seqkey_msgs(1, user_present() ? messages : 0);
    const int taken = run.deferred ? seqkey_next_value("PRSEQNUM", sequence, 10)
                                   : seqkey_next("PRSEQNUM", sequence, 10);
    seqkey_msgs(1, messages);
    if (!taken || !sequence[0]) {
        log_error(fmsg("error_prseqnum"));
        return 0;
    }
    const std::string project = text_of(line.project);
    pr_project_record p{};
    if (project.empty() || !read_project(project, &p)) {
        log_error(fmsg("missing_project", text));
        return 0;
    }
    const std::string expense = text_of(line.expense);
    const std::string type = expense_type(expense);
    std::string group;
    pr_expense_record e{};
    if (read_expense(type, &e)) group = text_of(e.row.code2, 11);
    if (!trans_write(run, line, p, group, sequence)) return 0;
    const std::string period = text_of(line.period);
    if (summaries_add(run, keys_of(project, group, type, expense, period), false, line.amount) != -1) return 0;
    // Up the parents: a chain that comes back to a project already seen,
    // or runs deeper than any real one, fails the line.
    std::set<std::string> seen{project};
    std::string parent = text_of(p.row.prpjkey2_string, 20);
    for (int depth = 0; !parent.empty(); ++depth) {
        if (depth >= kMaxDepth || !seen.insert(parent).second || !read_project(parent, &p)) {
            log_error(fmsg("missing_project", text));
            return 0;
        }
        if (summaries_add(run, keys_of(parent, group, type, expense, period), true, line.amount) != -1) return 0;
        parent = text_of(p.row.prpjkey2_string, 20);
    }
    return -1;
}

int stock_unit_decimals(run_state& run, const std::string& unit) {
    const auto found = run.stock_units.find(unit);
    if (found != run.stock_units.end()) return found->second;
    char text[4] = {};
    const int d = unit_decimals(1, unit.c_str(), text, "", 2);
    run.stock_units.emplace(unit, d);
    return d;
}

// Rounds the numbers of a line read back to the decimals they are kept in.
void round_line(run_state& run, pr_posting_line& line) {
    const std::string unit = text_of(line.unit);
    const std::string ledger = text_of(line.ledger);
    const int units = ledger == "ST" ? stock_unit_decimals(run, unit) : rl_unit_decimals(0, unit.c_str());
    line.num_units = pellround(line.num_units, units);
    if (run.rate_rounded) line.rate = pellround(line.rate, run.rate_decimals);
    line.amount = pellround(line.amount, run.base_decimals);
    line.num_units2 = pellround(line.num_units2, stock_unit_decimals(run, unit));
}

// Opens prtr.m with its extension tables; a table held by another
// process is waited for as a held row is.
bool open_transactions() {
    row_lock_policy policy;
    policy.popup = "prtr_open_err";
    policy.give_up = [] { log_error(fmsg("prtr_open_err")); };
    // The base table is tried without the open's own pop-up, which a run
    // without a clerk must not show; its extension tables follow it.
    const int st = wait_for_row_lock(
        [] {
            const int h = FileOpen(PR_FILE_PRTR, kSlot);
            return h >= 0 ? 0 : (h == FLOCKED ? LOCKED : h);
        },
        policy);
    return st >= 0 && FileOpenx(PR_FILE_PRTR, kSlot, FileSlotMode(kSlot)) >= 0;
}

// The summary rows the lines of the file move (those of each line's
// project and of every project above it), by table and key: the one order
// in which every run takes them. A line the posting will refuse adds
// nothing. The file is read again from its start afterwards.
std::set<std::pair<int, std::string>> file_summaries(std::FILE* file) {
    std::set<std::pair<int, std::string>> rows;
    char buffer[kLineMax + 8];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        pr_posting_line line{};
        if (rtrim(text).empty() || !pr_read_line(text.c_str(), &line)) continue;
        std::string project = text_of(line.project);
        pr_project_record p{};
        if (project.empty() || !read_project(project, &p)) continue;
        const std::string expense = text_of(line.expense);
        const std::string type = expense_type(expense);
        std::string group;
        pr_expense_record e{};
        if (read_expense(type, &e)) group = text_of(e.row.code2, 11);
        const std::string period = text_of(line.period);
        std::set<std::string> seen{project};
        for (int depth = 0;; ++depth) {
            const summary_keys k = keys_of(project, group, type, expense, period);
            for (int i = 0; i < 4; ++i) rows.emplace(i, k.key[i]);
            project = text_of(p.row.prpjkey2_string, 20);
            if (project.empty() || depth >= kMaxDepth || !seen.insert(project).second || !read_project(project, &p))
                break;
        }
    }
    std::rewind(file);
    return rows;
}

// The summaries are rewritten line by line as the lines post, so every
// row the file moves is taken first, before the run writes anything, each
// at one try and in the order of their keys. When another user holds one,
// the run gives back every row it took and waits for that one with
// nothing of its own held (a clerk paces the tries with the table's
// pop-up; a run without one gives up after about a minute, the key in the
// log), then takes them all again. 0, or LOCKED when the wait was given up.
int summaries_hold(std::FILE* file) {
    const std::set<std::pair<int, std::string>> rows = file_summaries(file);
    const std::vector<std::pair<int, std::string>> order(rows.begin(), rows.end());
    size_t held = 0;
    const int status = rows_take_in_order(
        order.size(),
        [&](size_t i) {
            char k[RECORD_KEY_MAX] = {};
            std::snprintf(k, sizeof k, "%s", order[i].second.c_str());
            char row[160] = {};
            FileRead(kSummaries[order[i].first]->file, kSlot, 'D', 1, k, 1, row, 0);
            return errcode;
        },
        [] {
            for (const summary_table* t : kSummaries) FileUnlock(t->file, kSlot);
        },
        [&](size_t i) {
            char row[160] = {};
            return summary_read_locked(*kSummaries[order[i].first], order[i].second, row);
        },
        &held);
    if (status == 0) return 0;
    // A wait given up told it in the log already.
    if (status == ROWS_TAKEN_AGAIN) log_error(fmsg(kSummaries[order[held].first]->locked, order[held].second));
    return LOCKED;
}

// The lines of the file posted inside the open transaction. -1 when every
// line was posted and the summaries stand; *in_period whether the last
// line lies in the current project period.
int post_lines(run_state& run, std::FILE* file, const std::string& current, bool* in_period) {
    char buffer[kLineMax + 8];
    int result = -1;
    bool bom_failed = false;
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        } else if (!std::feof(file)) {
            log_error(fmsg("pr_line_too_long", text.substr(0, 60)));
            return 0;
        }
        if (rtrim(text).empty()) continue;
        pr_posting_line line{};
        if (!pr_read_line(text.c_str(), &line)) {
            log_error(fmsg("pr_line_too_long", text.substr(0, 60)));
            return 0;
        }
        round_line(run, line);
        if (using_da0552()) {
            char key[16];
            std::snprintf(key, sizeof key, "PBPOST%-4.4s", text_of(line.ledger).c_str());
            const std::string ledger = text_of(line.ledger);
            if (rtrim(syskey_get(key, "11")).empty()) {
                log_error(fmsg("pb_post_key_err", ledger));
                if (user_present()) poplist({fmsg("pb_post_key_err", ledger)});
                return 0;
            }
            // Expense codes are booked on the bill of materials (the link
            // of the line is where the booking may go); any other line
            // keeps no link.
            pr_expense_record e{};
            const bool booked_kind = read_expense(text_of(line.expense), &e) &&
                                     (e.row.code_type[0] == 'E' || e.row.code_type[0] == 'B');
            char link[sizeof line.link] = {};
            if (booked_kind && !pr_bom_actuals_book(line, link)) bom_failed = true;
            std::memcpy(line.link, link, sizeof line.link);
        }
        if (!using_pr_da0554()) std::memset(line.rate_code, 0, sizeof line.rate_code);
        if (post_line(run, line, text) != -1) return 0;
        *in_period = text_of(line.period) == current;
    }
    if (std::ferror(file)) {
        log_error(fmsg("pr_file_read_err"));
        return 0;
    }
    if (bom_failed) {
        log_error(fmsg("pb_post_err"));
        if (user_present()) fpopmsg("pb_post_err");
    }
    if (run.deferred) result = defer_apply(run);
    return result;
}

// Sets a key that tells the other ledgers the project period has new
// transactions. A company without the key goes without it (the log says
// so); a key that cannot be rewritten fails the run.
bool period_key_set(const char* name, const char* value) {
    if (!syskey_exists(name)) {
        log_error(fmsg("pr_key_missing", name));
        return true;
    }
    if (syskey_set(name, value)) return true;
    log_error(fmsg("pr_key_err", name));
    return false;
}

}  // namespace

int pr_post_project(const char* path) {
    const app_context_scope context("pr", "project_postings", 10);
    run_state run;
    run.deferred = using_da0651() != 0;
    if (run.deferred) {
        std::memset(&run.list, 0, sizeof run.list);
        run.list.data_size = static_cast<int32_t>(sizeof(defer_node));
        run.list.dup_mode = 'U';
        run.list.key_count = 1;
        run.list.key_offset[0] = 0;
        run.list.key_length[0] = kDeferKey;
        run.list_made = ll_create(&run.list) == -1;
    }
    nl_base_decimals(1);
    run.base_decimals = nl_base_decimals(0);
    if (syskey_exists("RLRATEDEC") && !rtrim(syskey_get("RLRATEDEC", "11")).empty()) {
        run.rate_rounded = true;
        run.rate_decimals = syskey_int("RLRATEDEC", "11");
    }

    sysopen();
    useprint("pr_sys_form");
    gettime();
    run.today = sysdate;
    printfld("heading", "sysdate", sysdate, "systime", systime);
    const std::string name = path ? path : "";
    const std::string current = period_yyyypp(std::string(rtrim(syskey_get("PRPERIOD", "11"))).c_str());

    int result = 0;
    bool in_period = false;
    std::FILE* file = name.empty() ? nullptr : file_open(name, "r");
    if (!file) {
        log_error(fmsg("pr_file_open_err", name));
    } else if (run.deferred && !run.list_made) {
        log_error(fmsg("pr_list_err"));
    } else if (open_transactions()) {
        dbi_transaction txn;
        if (txn.status() >= 0) {
            // Inside a caller's transaction that has written, his writes stay
            // open whatever the run does: the rows are then taken as the
            // lines post.
            const bool held = !dbi_idle_holds_writes() && summaries_hold(file) == LOCKED;
            if (!held) result = post_lines(run, file, current, &in_period);
            if (result == -1 && in_period && (!period_key_set("PRTRANPOST", "YES") || !period_key_set("PRGLRECON", "NO")))
                result = 0;
            // Nothing of a run that failed stays: the guard aborts it
            // (and with it the caller's transaction it joined).
            if (result == -1 && txn.commit() < 0) result = 0;
        }
    }
    if (file) std::fclose(file);
    if (result == -1) {
        file_remove(name);
    } else if (!name.empty()) {
        log_error(fmsg("pr_file_kept", name));
    }
    gettime();
    printfld("sysend", "time", systime);
    endprint("pr_sys_form");
    sysclose();
    return result;
}

bool pr_bom_actuals_book(const pr_posting_line& line, char* link) {
    const std::string ledger = text_of(line.ledger);
    // Purchase-ledger lines count their second units (the stock units).
    const double units = ledger == "PL" ? line.num_units2 : line.num_units;
    const std::string target = text_of(line.link);
    const std::string start = text_of(line.link2);
    const int booked = pb_actuals_post(text_of(line.project).c_str(), text_of(line.expense).c_str(), ledger.c_str(),
                                       target.c_str(), start.c_str(), line.amount, units);
    if (!link) return booked == -1;
    std::memset(link, 0, sizeof line.link);
    if (booked != -1) return false;
    field_set(link, sizeof line.link, pb_actuals_last_link());
    return true;
}

int pr_post_project_hook(const char* path) { return pr_post_project(path) == -1 ? 0 : -1; }
