// The resource postings run: a resource posting file into resource
// transactions and the eight summaries, all of the file or nothing of it.
#include "common/projects/resource_postings/resource_postings.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"  // FileOpen
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/tables/resource_units.h"
#include "table_modules/project.h"
#include "table_modules/resource.h"
#include "tables/project_bom.h"
#include "tables/project_ledger.h"
#include "tables/projects.h"
#include "tables/resource.h"
#include "tables/resource_ledger.h"

namespace {

// Slot of the transactions and the summaries; the project and code tables are read on slot 1, away
// from the slot that holds a locked summary row.
constexpr int SLOT = 2;
constexpr int RLTA_FILE = 368;
// Longest line accepted, without its newline. The columns below take 657 characters, so up to 13
// more at the end of a line are passed over.
constexpr size_t LINE_MAX = 670;
// Deepest chain of parent projects a line is added to.
constexpr int MAX_DEPTH = 64;
// Transaction numbers tried past a number already on file.
constexpr int NUMBER_TRIES = 1000;

// ---------------------------------------------------------------- the line

struct column {
    // Start of the field in rl_posting_line and its width in the file; in the struct the field has
    // one byte more, for the terminator.
    size_t offset;
    int width;
};

// The text columns in the order of the file, 589 characters in all: 132 up to nominal2, 400 of
// texts and 57 after them. rl_write_line and rl_read_line both walk this list, so a change of
// order or width changes the format for both, and a file written before it no longer reads right.
std::vector<column> text_columns() {
    std::vector<column> c = {
        {offsetof(rl_posting_line, project), 20},       {offsetof(rl_posting_line, expense), 20},
        {offsetof(rl_posting_line, period_code), 5},    {offsetof(rl_posting_line, period), 4},
        {offsetof(rl_posting_line, code1), 10},         {offsetof(rl_posting_line, resource_type), 10},
        {offsetof(rl_posting_line, resource), 10},      {offsetof(rl_posting_line, unit), 10},
        {offsetof(rl_posting_line, code2), 10},         {offsetof(rl_posting_line, line_flag), 1},
        {offsetof(rl_posting_line, nominal1), 16},      {offsetof(rl_posting_line, nominal2), 16},
    };
    // Each text has 41 bytes in the struct and 40 characters in the file.
    for (size_t i = 0; i < 10; ++i) c.push_back({offsetof(rl_posting_line, texts) + 41 * i, 40});
    for (const column x : {column{offsetof(rl_posting_line, reference1), 10},
                           column{offsetof(rl_posting_line, reference2), 16},
                           column{offsetof(rl_posting_line, reference3), 10},
                           column{offsetof(rl_posting_line, group_key), 11},
                           column{offsetof(rl_posting_line, narrative), 10}})
        c.push_back(x);
    return c;
}

const std::vector<column>& columns() {
    static const std::vector<column> c = text_columns();
    return c;
}

const char* at(const rl_posting_line& l, size_t offset) { return reinterpret_cast<const char*>(&l) + offset; }
char* at(rl_posting_line& l, size_t offset) { return reinterpret_cast<char*>(&l) + offset; }

// Cuts the next column out of text. The position moves on by the full width even past the end, so
// a short line gives empty fields for the columns it lacks and nothing is read beyond it.
std::string_view take(std::string_view text, size_t& pos, int width) {
    const size_t from = std::min(pos, text.size());
    pos += static_cast<size_t>(width);
    return text.substr(from, std::min(static_cast<size_t>(width), text.size() - from));
}

// A blank column counts as 0, and so does one that reads as infinity or not a number, which would
// otherwise spoil every summary it is added to.
double number(std::string_view field) {
    const std::string n(trim(field));
    const double v = n.empty() ? 0.0 : std::atof(n.c_str());
    return std::isfinite(v) ? v : 0.0;
}

std::string text_of(const char* s, size_t width) { return std::string(rtrim(field_text(s, width))); }
template <size_t N>
std::string text_of(const char (&f)[N]) {
    return text_of(f, N);
}

}  // namespace

// Builds the whole line in memory before it writes anything, so a line that is refused leaves no
// part of itself in the file. Gives the number of characters written, newline included, or -1.
int rl_write_line(std::FILE* file, const rl_posting_line& line) {
    if (!file) return -1;
    std::string out;
    out.reserve(RL_LINE_WIDTH + 1);
    for (const column& c : columns()) {
        const std::string_view v = field_text(at(line, c.offset), static_cast<size_t>(c.width) + 1);
        std::string f(static_cast<size_t>(c.width), ' ');
        // The field overwrites the start of a run of blanks, so a short value is padded and a long
        // one cut to the width.
        f.replace(0, std::min(v.size(), f.size()), v.substr(0, std::min(v.size(), f.size())));
        out += f;
    }
    char n[96];
    // The numbers take 6 + 20 + 20 + 20 characters and the flags one each, 68 in all. The widths
    // are minimums: a quantity of 14 digits needs 21 characters with its point and six decimals,
    // and the line is then refused below. An unset flag goes out as a blank, since a zero byte
    // would end the text for the reader.
    std::snprintf(n, sizeof n, "%6d%20.6f%20.6f%20.5f%c%c", static_cast<int>(line.date),
                  std::isfinite(line.quantity) ? line.quantity : 0.0, std::isfinite(line.amount2) ? line.amount2 : 0.0,
                  std::isfinite(line.value) ? line.value : 0.0, line.flag_a ? line.flag_a : ' ',
                  line.flag_b ? line.flag_b : ' ');
    out += n;
    // A number too wide for its column would shift every column after it.
    if (out.size() != static_cast<size_t>(RL_LINE_WIDTH)) return -1;
    out += '\n';
    return std::fwrite(out.data(), 1, out.size(), file) == out.size() ? static_cast<int>(out.size()) : -1;
}

// The reverse of rl_write_line: the same columns in the same order, with trailing blanks dropped.
// The line is cleared first, so fields a short text does not reach stay empty or 0. False only for
// a text longer than LINE_MAX.
bool rl_read_line(const char* text, rl_posting_line* line) {
    std::memset(line, 0, sizeof *line);
    std::string_view t(text ? text : "");
    if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
    if (t.size() > LINE_MAX) return false;
    size_t pos = 0;
    for (const column& c : columns())
        field_set(at(*line, c.offset), static_cast<size_t>(c.width) + 1, rtrim(take(t, pos, c.width)));
    line->date = static_cast<int32_t>(number(take(t, pos, 6)));
    line->quantity = number(take(t, pos, 20));
    line->amount2 = number(take(t, pos, 20));
    line->value = number(take(t, pos, 20));
    // Turns the blank that stands for an unset flag back into a zero byte.
    const auto flag = [&] {
        const std::string_view f = take(t, pos, 1);
        return f.empty() || f[0] == ' ' ? '\0' : f[0];
    };
    line->flag_a = flag();
    line->flag_b = flag();
    return true;
}

namespace {

// ---------------------------------------------------------------- summaries

// The fields summary keys are made of.
enum field { P, X, EG, RG, C1, RT, RS, U, PC, PE };
// In the order of the enum, which indexes it. PE is six wide though the period has at most four
// characters, so "2605" is followed by two blanks in a key.
constexpr int WIDTH[] = {20, 20, 10, 10, 10, 10, 10, 10, 5, 6};

// One summary table: its file number, its name for the log and the fields of each of its keys. Key
// 1 finds the row; the others are only written, when a row is made.
struct summary_table {
    int file;
    const char* name;
    std::vector<std::vector<field>> keys;  // key 1 first
};

// In the order they are updated.
const std::vector<summary_table>& summaries() {
    // Tables whose keys end in PC sum by the period code of the line, those ending in PE by the
    // period it is posted in. The order of the keys is also their order in the row, so summary_add
    // finds the amounts through this list.
    static const std::vector<summary_table> t = {
        {369, "rlrp.m", {{P, EG, RG, RT, RS, U, PC}, {P, RG, RT, RS, U, PC}, {P, EG, RT, RS, U, PC}}},
        {370, "rlpp.m", {{P, EG, RG, RS, U, PE}, {P, RG, RS, U, PE}, {P, EG, RS, U, PE}}},
        {371, "rlgr.m",
         {{P, EG, RG, C1, RT, RS, U, PC}, {P, RG, C1, RT, RS, U, PC}, {P, EG, C1, RT, RS, U, PC},
          {EG, P, RG, C1, RT, RS, U, PC}, {RG, P, C1, RT, RS, U, PC}, {EG, P, C1, RT, RS, U, PC}}},
        {372, "rlgp.m",
         {{P, EG, RG, C1, RT, RS, PE}, {P, RG, C1, RT, RS, PE}, {P, EG, C1, RT, RS, PE}, {EG, P, RG, C1, RT, RS, PE},
          {RG, P, C1, RT, RS, PE}, {EG, P, C1, RT, RS, PE}}},
        {373, "rltr.m",
         {{P, X, RG, C1, RT, RS, U, PC}, {P, X, C1, RT, RS, U, PC}, {P, X, RG, RT, RS, U, PC},
          {X, P, RG, C1, RT, RS, U, PC}, {X, P, C1, RT, RS, U, PC}, {X, P, RG, RT, RS, U, PC}}},
        {374, "rltp.m",
         {{P, X, RG, RT, RS, U, PE}, {P, X, RT, RS, U, PE}, {P, X, RG, RS, U, PE}, {X, P, RG, RT, RS, U, PE},
          {X, P, RT, RS, U, PE}, {X, P, RG, RS, U, PE}}},
        {375, "rlcr.m",
         {{P, X, EG, C1, RT, RS, U, PC}, {P, X, C1, RT, RS, U, PC}, {P, X, EG, RT, RS, U, PC},
          {X, P, EG, C1, RT, RS, U, PC}, {X, P, C1, RT, RS, U, PC}, {X, P, EG, RT, RS, U, PC}}},
        {376, "rlcs.m",
         {{P, X, C1, RT, RS, U, PE}, {P, X, RT, RS, U, PE}, {P, X, C1, RS, U, PE}, {X, P, C1, RT, RS, U, PE},
          {X, P, RT, RS, U, PE}, {X, P, C1, RS, U, PE}}},
    };
    return t;
}

// Joins the fields at their fixed widths, each cut or padded with blanks, so keys made of the same
// fields always have the same length whatever the values are.
std::string key_of(const std::vector<field>& fields, const std::string (&values)[10]) {
    std::string k;
    for (const field f : fields) {
        std::string v = values[f].substr(0, std::min(values[f].size(), static_cast<size_t>(WIDTH[f])));
        v.resize(static_cast<size_t>(WIDTH[f]), ' ');
        k += v;
    }
    return k;
}

// The state of one run.
struct run_state {
    int base_decimals = 2;
    std::string today;
    std::string resource;       // the last resource asked and its description
    std::string description;
    std::map<std::string, std::string> project_parent;  // projects read, by code
    std::set<std::string> missing_projects;
};

void log_error(const std::string& text) { printfld("errmess", "errline", text); }

// Reads row (of table file) of key with lock, waiting while another
// process holds it. The read's status.
int read_locked(int file, const std::string& key, char* row) {
    char k[RECORD_KEY_MAX + 1] = {};
    row_lock_policy policy;
    policy.give_up = [&] { log_error(fmsg("row_locked", key)); };
    return wait_for_row_lock(
        [&] {
            // The key is copied afresh for every try, because the read gets a buffer it may write
            // to.
            std::snprintf(k, sizeof k, "%s", key.c_str());
            FileRead(file, SLOT, 'D', 1, k, 1, row, 0);
            return errcode;
        },
        policy);
}

// Adds quantity and value to the own or the inherited columns of the row
// of the table (made when missing). False after a log line.
bool summary_add(const run_state& run, const summary_table& t, const std::string (&values)[10], bool inherited,
                 double quantity, double value, int unit_decimals) {
    // Large enough for the longest layout, that of rltr.m and rlcr.m: 530 characters of keys, 6
    // terminators and 32 bytes of amounts make 568.
    char row[600] = {};
    const std::string key1 = key_of(t.keys[0], values);
    const int st = read_locked(t.file, key1, row);
    size_t amounts = 0;
    // The amounts follow the keys, each key with its terminator. For rlrp.m that is 75 + 65 + 65 +
    // 3 = 208: the project's own quantity and value are at 208 and 216, the inherited ones at 224
    // and 232.
    for (const auto& k : t.keys) amounts += key_of(k, values).size() + 1;
    const size_t q = amounts + (inherited ? 16 : 0);
    if (st == MISSING || st == ENDFILE) {
        // A new row starts from zeros, so the pair of columns not written here begins at 0 and the
        // keys get their terminators.
        std::memset(row, 0, sizeof row);
        size_t pos = 0;
        for (const auto& k : t.keys) {
            const std::string text = key_of(k, values);
            std::memcpy(row + pos, text.data(), text.size());
            pos += text.size() + 1;
        }
        field_put_double(row + q, pellround(quantity, unit_decimals));
        field_put_double(row + q + 8, pellround(value, run.base_decimals));
        if (!FileWrite(t.file, SLOT, row, 0)) {
            log_error(fmsg("summary_write_err", t.name, key1));
            return false;
        }
        return true;
    }
    if (st < 0) {
        log_error(fmsg("summary_write_err", t.name, key1));
        return false;
    }
    // The read above took the lock and it is held until after the rewrite, so no other process can
    // change the sums between the two. The new sum is rounded, not just the amount added, which
    // keeps small remainders from building up.
    field_put_double(row + q, pellround(field_double(row + q) + quantity, unit_decimals));
    field_put_double(row + q + 8, pellround(field_double(row + q + 8) + value, run.base_decimals));
    const bool done = FileRewrite(t.file, SLOT, row) != 0;
    FileUnlock(t.file, SLOT);
    if (!done) log_error(fmsg("summary_write_err", t.name, key1));
    return done;
}

// The parent of project into parent; false when the project is not on file.
bool project_parent(run_state& run, const std::string& project, std::string& parent) {
    // Each project found is read once per run and its parent kept, since the lines of a file often
    // share projects and parents. A project that is not found is not kept.
    const auto found = run.project_parent.find(project);
    if (found != run.project_parent.end()) {
        parent = found->second;
        return true;
    }
    pr_project_record p{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project.c_str());
    if (project.empty() || !prpj_read(&p, 0, 1, 'D', 1, key)) return false;
    parent = text_of(p.row.prpjkey2_string, 20);
    run.project_parent.emplace(project, parent);
    return true;
}

// ---------------------------------------------------------------- a line

std::string expense_type(const std::string& expense) {
    // The type is the part before the first hyphen: "LAB-02" gives "LAB", and "LAB" stays as it
    // is.
    const size_t hyphen = expense.find('-');
    return hyphen == std::string::npos ? expense : expense.substr(0, hyphen);
}

// Reads the row of code without lock through the table's own read function. The row is cleared
// first, so a failed read leaves nothing of an earlier one; a blank code fails without a read.
template <class Row>
bool read_code(int (*read)(void*, int, int, char, int, char*), Row& row, const std::string& code) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code.c_str());
    row = Row{};
    return !code.empty() && read(&row, 0, 1, 'D', 1, key) != 0;
}

const std::string& resource_description(run_state& run, const std::string& resource) {
    if (resource == run.resource) return run.description;
    rlrs_row r{};
    if (read_code(rlrs_read, r, resource)) {
        run.description = text_of(r.description);
    } else {
        // The description stays that of the last resource found.
        log_error(fmsg("resource_missing", resource));
    }
    // Set for a missing resource too, so lines in a row with the same missing resource log it
    // once.
    run.resource = resource;
    return run.description;
}

// Writes the transaction of the line under a new number. False after a
// log line.
// The next transaction number into out (16 bytes); false when it cannot
// be taken (out empty). The key's own pop-ups only before a clerk.
bool number_next(char* out) {
    // The message setting is saved, changed for the one call and put back, so the rest of the
    // process keeps its own. An empty number counts as a failure even when the call reports
    // success.
    const int messages = seqkey_msgs(0, 0);
    seqkey_msgs(1, user_present() ? messages : 0);
    const int taken = seqkey_next("RLSEQNUM", out, 10);
    seqkey_msgs(1, messages);
    return taken && out[0];
}

// Fills the transaction from the line and writes it under a fresh number, taking another number
// for as long as the one in hand is already on file. False after a log line, which fails the whole
// run.
bool transaction_write(run_state& run, const rl_posting_line& l, const std::string (&v)[10]) {
    char first[16] = {};
    if (!number_next(first)) {
        log_error(fmsg("rlseqnum_missing"));
        return false;
    }
    rlta_row t{};
    field_set(t.narrative, text_of(l.narrative));
    field_set(t.nominal1, text_of(l.nominal1));
    field_set(t.nominal2, text_of(l.nominal2));
    field_set(t.description, resource_description(run, v[RS]));
    for (int i = 0; i < 10; ++i) field_set(t.texts + 41 * i, 41, text_of(l.texts[i]));
    // Date 0 means none and is left blank instead of being converted.
    const std::string date = l.date != 0 ? datconv(l.date) : std::string();
    field_set(t.txn_date, date);
    field_set(t.post_date, run.today);
    field_set(t.period, text_of(l.period));
    field_set(t.reference1, text_of(l.reference1));
    field_set(t.reference2, text_of(l.reference2));
    field_set(t.reference3, text_of(l.reference3));
    field_set(t.line_flag, text_of(l.line_flag));
    field_set(t.code2, text_of(l.code2));
    t.quantity = l.quantity;
    t.amount2 = l.amount2;
    t.value = l.value;
    char x[10] = {};
    std::snprintf(x, sizeof x, "%.9s", date.c_str());
    std::string number = first;
    // Only the number changes from try to try, and with it the end of both keys; all other fields
    // are filled once above.
    for (int tries = 0; tries < NUMBER_TRIES; ++tries) {
        char key[160];
        // Key 1 is 115 characters: the codes of the line at fixed widths, then the number in the
        // last ten, which keeps lines with equal codes apart.
        std::snprintf(key, sizeof key, "%-20.20s%-10.10s%-20.20s%-10.10s%-10.10s%-10.10s%-10.10s%-10.10s%-5.5s%-10.10s",
                      v[P].c_str(), v[EG].c_str(), v[X].c_str(), v[C1].c_str(), v[RG].c_str(), v[RT].c_str(),
                      v[RS].c_str(), v[U].c_str(), v[PC].c_str(), number.c_str());
        field_set(t.key1, key);
        std::snprintf(key, sizeof key, "%-10.10s%-10.10s", text_of(l.group_key).c_str(), number.c_str());
        field_set(t.key2, key);
        if (rlta_write(&t, SLOT, 0, x)) return true;
        // Only a duplicate key is worth another number; any other error would come back with the
        // next one too.
        if (errcode != DUPLICATE) {
            log_error(fmsg("rlta_write_err", std::string(t.key1)));
            return false;
        }
        char next[16] = {};
        if (!number_next(next)) {
            log_error(fmsg("rlseqnum_missing"));
            return false;
        }
        // The sequence has come round to where it began, so further tries would only repeat
        // numbers already refused.
        if (std::string(next) == first) break;
        number = next;
    }
    log_error(fmsg("no_next_rlseqnum", first));
    return false;
}

// Checks and posts one line. False when it failed (logged).
bool post_line(run_state& run, const rl_posting_line& l) {
    // The values are indexed by the field enum. EG and RG are not in the line: they come from the
    // expense type and the resource type read below.
    std::string v[10];
    v[P] = text_of(l.project);
    v[X] = text_of(l.expense);
    v[C1] = text_of(l.code1);
    v[RT] = text_of(l.resource_type);
    v[RS] = text_of(l.resource);
    v[U] = text_of(l.unit);
    v[PC] = text_of(l.period_code);
    v[PE] = text_of(l.period);
    const std::string type = expense_type(v[X]);
    pr_expense_record e{};
    // A code that is not on file is logged and the line goes on, with the group it would have
    // given left blank in the keys.
    if (!read_code(prer_read, e, type)) {
        log_error(fmsg("exp_type_missing", type));
    } else {
        v[EG] = text_of(e.row.code2);
        preg_row g{};
        if (!read_code(preg_read, g, v[EG])) log_error(fmsg("grp_type_missing", v[EG]));
    }
    rlrt_row rt{};
    if (!read_code(rlrt_read, rt, v[RT])) {
        log_error(fmsg("res_type_missing", v[RT]));
    } else {
        v[RG] = text_of(rt.group_code);
        rlrg_row rg{};
        if (!read_code(rlrg_read, rg, v[RG])) log_error(fmsg("res_grp_missing", v[RG]));
    }
    // Written once, under the project of the line itself; the parents get summary amounts only. It
    // comes before the project is looked up, so a missing project relies on the abort of the run
    // to take it away again.
    if (!transaction_write(run, l, v)) return false;
    const int unit_decimals = rl_unit_decimals(0, v[U].c_str());
    // Up the parents: a chain that comes back to a project already seen,
    // or runs deeper than any real one, fails the line.
    std::set<std::string> seen;
    std::string project = v[P];
    // A line without a project skips the loop: it leaves a transaction and no summaries.
    for (int depth = 0; !project.empty(); ++depth) {
        std::string parent;
        // With A under B and B under A, the third step asks for A again, the insert fails and the
        // line ends here instead of going round for ever.
        if (depth >= MAX_DEPTH || !seen.insert(project).second || !project_parent(run, project, parent)) {
            log_error(fmsg("project_missing", project));
            return false;
        }
        // key_of takes the project from here, so the same eight tables are updated for each level.
        // Depth 0 adds to the own columns, every parent above to the inherited ones.
        v[P] = project;
        for (const summary_table& t : summaries())
            if (!summary_add(run, t, v, depth > 0, l.quantity, l.value, unit_decimals)) return false;
        project = parent;
    }
    return true;
}

// Opens rlta.m with its extension; a table held by another process is
// waited for as a held row is.
bool open_transactions() {
    row_lock_policy policy;
    policy.give_up = [] { log_error(fmsg("rlta_open_err")); };
    const int st = wait_for_row_lock(
        [] {
            const int h = FileOpen(RLTA_FILE, SLOT);
            // A table held by another process is reported as a locked row, the status the wait
            // tries again on.
            return h >= 0 ? 0 : (h == FLOCKED ? LOCKED : h);
        },
        policy);
    if (st < 0) {
        // A wait that was given up has already logged the error through give_up.
        if (st != LOCKED) log_error(fmsg("rlta_open_err"));
        return false;
    }
    return FileOpenx(RLTA_FILE, SLOT, FileSlotMode(SLOT)) >= 0;
}

// Posts the file line by line and stops at the first failure: -1 when every line was posted, 0
// otherwise. Lines posted before the failure are left for the caller's transaction to undo.
int post_lines(run_state& run, std::FILE* file, const std::string& current, bool* in_period) {
    char buffer[LINE_MAX + 8];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string text(buffer);
        // A text without a newline is fine as the last line of the file; anywhere else it means
        // the line did not fit the buffer, and going on would read its rest as a line of its own.
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        } else if (!std::feof(file)) {
            log_error(fmsg("rl_line_too_long", text.substr(0, 60)));
            return 0;
        }
        // Blank lines are skipped; read as a posting line they would make a transaction without
        // codes or amounts.
        if (rtrim(text).empty()) continue;
        rl_posting_line line{};
        if (!rl_read_line(text.c_str(), &line)) {
            log_error(fmsg("rl_line_too_long", text.substr(0, 60)));
            return 0;
        }
        if (!post_line(run, line)) return 0;
        *in_period = text_of(line.period_code) == current;
    }
    // fgets ends the loop on a read error just as at the end of the file, so the two are told
    // apart here; a file read only in part must not count as posted.
    if (std::ferror(file)) {
        log_error(fmsg("rl_file_read_err"));
        return 0;
    }
    return -1;
}

// A company without the key goes without it (the log says so); a key that
// cannot be rewritten fails the run.
bool key_set(const char* name, const char* value) {
    if (!syskey_exists(name)) {
        log_error(fmsg("rl_key_missing", name));
        return true;
    }
    if (syskey_set(name, value)) return true;
    log_error(fmsg("rl_key_err", name));
    return false;
}

}  // namespace

// Runs the whole file inside one database transaction, between the opening and closing of the log
// form. The result starts at 0 and becomes -1 only through post_lines, so a file or table that
// does not open, or a transaction that does not start, fails the run without further checks.
int rl_post_resource(const char* path) {
    const app_context_scope context("rl", "resource_postings", 10);
    run_state run;
    nl_base_decimals(1);
    run.base_decimals = nl_base_decimals(0);
    sysopen();
    useprint("rl_sys_form");
    gettime();
    run.today = sysdate;
    printfld("heading", "sysdate", sysdate, "systime", systime);
    const std::string name = path ? path : "";
    const std::string current(rtrim(syskey_get("PRPERIOD", "00")));

    int result = 0;
    bool in_period = false;
    std::FILE* file = name.empty() ? nullptr : file_open(name, "r");
    if (!file) {
        log_error(fmsg("rl_file_open_err", name));
    } else if (open_transactions()) {
        dbi_transaction txn;
        if (txn.status() >= 0) {
            result = post_lines(run, file, current, &in_period);
            // The keys are set before the commit: one that cannot be rewritten turns the result to
            // 0, the commit is skipped and the postings go as well.
            if (result == -1 && in_period && (!key_set("RLTRANPOST", "YES") || !key_set("RLGLRECON", "NO")))
                result = 0;
            // Nothing of a run that failed stays: the guard aborts it.
            if (result == -1 && txn.commit() < 0) result = 0;
        }
    }
    if (file) std::fclose(file);
    // The file goes only after the commit has succeeded. After a failure it is the one copy of the
    // lines, so it stays and the log names it.
    if (result == -1) {
        file_remove(name);
    } else if (!name.empty()) {
        log_error(fmsg("rl_file_kept", name));
    }
    gettime();
    printfld("sysend", "time", systime);
    endprint("rl_sys_form");
    sysclose();
    return result;
}
