/*
 * Adds balancing lines to a batch of postings wherever a line belongs to another company than the
 * batch. intco_expand_file reads the postings into a line list, takes the batch's company from the
 * first or last of them and hands the list to intco_post_lines. That expands short codes, writes
 * the lines and, for a foreign company, finds the account pair through a cache and writes a "from"
 * and a "to" line. Lines are fixed-column text, so column numbers and format widths must agree.
 * The list is rewritten in expanded form, but the ordinals still point to the postings.
 */
#include "common/ledgers/intercompany/intercompany.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/nominal_validation.h"

namespace {

constexpr int kShortTargets = 10;
// Byte offsets into a raw nlcode.m row: 40 + 10 x 18 = 220, so the percentages follow directly on
// the codes.
constexpr int kTargetOffset = 40;   // ten target codes of 18 bytes
constexpr int kPercentOffset = 220;  // ten percentages (doubles)
// Short codes that name short codes are expanded this deep at most: a
// short code that names itself, directly or round a circle, stops there
// and is left for the validation to refuse.
constexpr int kShortDepth = 16;

// The own and the other company of the last "interco_err_cos". Both are cleared at the start of
// intco_expand_file, so a reference got from intco_message_arg changes with the next run.
std::string g_args[2];

// Columns of a line, counted from 1; beyond its end blank.
std::string cols(const std::string& line, size_t from, size_t to) {
    if (line.size() < from) return std::string(to - from + 1, ' ');
    std::string part = line.substr(from - 1, to - from + 1);
    part.resize(to - from + 1, ' ');
    return part;
}
// Columns from `from` to the end of the line.
std::string rest(const std::string& line, size_t from) { return line.size() >= from ? line.substr(from - 1) : ""; }
double number_at(const std::string& line, size_t from, size_t to) {
    return std::strtod(cols(line, from, to).c_str(), nullptr);
}

template <class... A>
std::string format(const char* fmt, A... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    return out;
}

std::string field(const char* text, size_t width) { return std::string(field_text(text, width)); }

// The length of a code's company part: the first segment of NLCCSTR.
int company_length() {
    int lengths[NL_SEGMENTS] = {};
    codestr_parse(syskey_get("NLCCSTR", "00"), lengths);
    // With length 0 every company compares as empty text, so intco_post_lines sees no foreign line
    // and adds no pairs.
    return lengths[0] > 0 ? lengths[0] : 0;
}

// A table of the nominal directory, opened for the call when the caller's
// handle is -1; closed again by the scope.
struct table_scope {
    int handle = -1;
    dbi_handle own;  // the handle opened here; none with the caller's
    table_scope(int given, const char* table, const char* directory = nullptr) {
        // A caller's handle is borrowed: own stays empty, so leaving the scope does not close it.
        if (given >= 0) {
            handle = given;
            return;
        }
        std::string path;
        if (directory) {
            path = directory;
        } else {
            char dir[32] = {};
            t_rdsys(-1, "NLFILESDD", dir, 0, 1);
            path = dir;
        }
        if (!path.empty() && path.back() != '/') path += '/';
        path += table;
        AOpen(path.c_str(), nullptr, 1, own.out(), 0, 0);
        handle = own.get();
    }
};

std::string entry_text(const char (&text)[INTCO_LINE]) { return field(text, INTCO_LINE); }
void set_text(char (&text)[INTCO_LINE], const std::string& value) { field_set(text, value.substr(0, INTCO_LINE - 1)); }

// The rows of short code `code` (first 10 characters of a line) on the
// nlcode.m handle, in key order; none when it is not a short code.
std::vector<nlcode_row> short_code_rows(int code_handle, const std::string& code) {
    std::vector<nlcode_row> rows;
    if (code_handle < 0 || rtrim(code).empty()) return rows;
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    // Meant to set the place in the index: no row is taken and the status is ignored, as the loop
    // below decides by comparing the short code.
    dbi_read(code_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    nlcode_row row{};
    while (dbi_read(code_handle, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        // code must hold at least 10 characters, since that many are compared; cols supplies them
        // padded with blanks.
        if (std::memcmp(row.short_code, code.data(), 10) != 0) break;
        rows.push_back(row);
    }
    return rows;
}

// The target lines of a line whose code is a short code: one per non-blank
// target, its share of the amounts; the last takes what the others left.
std::vector<std::string> short_code_targets(const std::vector<nlcode_row>& rows, const std::string& line) {
    const double base = number_at(line, 55, 74);
    const double txn = number_at(line, 100, 119);
    std::vector<std::string> targets;
    double base_given = 0;
    double txn_given = 0;
    for (const nlcode_row& row : rows) {
        const char* raw = reinterpret_cast<const char*>(&row);
        for (int i = 0; i < kShortTargets; ++i) {
            const std::string code(rtrim(field_text(raw + kTargetOffset + 18 * i, 18)));
            if (code.empty()) continue;
            const double percent = field_double(raw + kPercentOffset + 8 * i);
            const double base_share = percent / 100 * base;
            const double txn_share = percent / 100 * txn;
            // The pieces rebuild the column layout: 16 + 38 = 54 columns before the base amount,
            // 20 for it, 25 copied, 20 for the transaction amount and 20 for a zero, so that the
            // rest goes on at column 140. A target code is cut to 16 characters to fit.
            targets.push_back(format("%-16.16s%38.38s%-20.5f%25.25s%20.5f%20.5f%s", code.c_str(),
                                     cols(line, 17, 54).c_str(), base_share, cols(line, 75, 99).c_str(), txn_share,
                                     0.0, rest(line, 140).c_str()));
            // Sums the amounts as printed with 5 decimals, not the exact shares, so that the
            // remainder fits what the other lines really carry.
            base_given += number_at(targets.back(), 55, 74);
            txn_given += number_at(targets.back(), 100, 119);
        }
    }
    if (!targets.empty()) {
        std::string& last = targets.back();
        // Taking the last line's own share out again leaves the sum of the others. With 100 split
        // over three targets of 33.33 percent they hold 66.66, and the last line gets 33.34
        // instead of 33.33. Percentages that do not add up to 100 are absorbed in the same way.
        base_given -= number_at(last, 55, 74);
        txn_given -= number_at(last, 100, 119);
        last = format("%54.54s%20.5f%25.25s%20.5f%s", last.substr(0, 54).c_str(), base - base_given,
                      cols(last, 75, 99).c_str(), txn - txn_given, rest(last, 120).c_str());
    }
    return targets;
}

// Replaces each line whose code is a short code by its target lines at the
// end of the list (targets that are short codes in turn are expanded when
// reached).
void expand_short_codes(std::vector<intco_line_entry>& lines, int code_handle) {
    // Runs parallel to lines, so each erase and push_back is made on both. A line at depth 16 is
    // no longer looked up, which ends the loop for circular codes.
    std::vector<int> depth(lines.size(), 0);
    for (size_t i = 0; i < lines.size();) {
        const std::string line = entry_text(lines[i].detail);
        const std::vector<nlcode_row> rows =
            depth[i] < kShortDepth ? short_code_rows(code_handle, cols(line, 1, 10)) : std::vector<nlcode_row>{};
        const std::vector<std::string> targets = rows.empty() ? std::vector<std::string>{} : short_code_targets(rows, line);
        if (targets.empty()) {
            ++i;
            continue;
        }
        const intco_line_entry original = lines[i];
        const int level = depth[i] + 1;
        // i stays put, because the next line moves into the freed place. With A, S, B in the list
        // and S naming T1 and T2, the result is A, B, T1, T2.
        lines.erase(lines.begin() + static_cast<long>(i));
        depth.erase(depth.begin() + static_cast<long>(i));
        for (const std::string& t : targets) {
            // Each target inherits the extension lines and the ordinal, so a missing pair is still
            // reported against the posting it came from.
            intco_line_entry e = original;
            set_text(e.detail, t);
            lines.push_back(e);
            depth.push_back(level);
        }
    }
}

// Writes text and a newline; false when the write failed.
bool put_line(FILE* out, const std::string& text) { return std::fprintf(out, "%s\n", text.c_str()) >= 0; }

// A line's extension lines as the file carries them.
bool put_extensions(FILE* out, const intco_line_entry& e, const std::string& detail) {
    bool ok = true;
    if (using_da0659()) ok = put_line(out, entry_text(e.emu)) && ok;
    if (using_any_da0789_da0838() && cols(detail, 94, 95) == "PI") ok = put_line(out, entry_text(e.x0838)) && ok;
    return ok;
}

// The pair row for (own, other), from the cache or the table (either
// direction); the entry is cached in both directions while there is room.
intco_pair_entry find_pair(ll_list* cache, int intco_handle, const std::string& own, const std::string& other,
                           int* added) {
    intco_pair_entry entry{};
    char key[33] = {};
    std::snprintf(key, sizeof key, "%-16.16s%-16.16s", own.c_str(), other.c_str());
    // A pair known to be missing is also answered here, with result 0, and costs no second table
    // read.
    if (ll_read(cache, 'D', 0, key, &entry)) return entry;

    std::memset(&entry, 0, sizeof entry);
    nlintco_row row{};
    char read_key[33] = {};
    std::memcpy(read_key, key, sizeof read_key);
    bool found = intco_handle >= 0 && dbi_read(intco_handle, DBI_EQUAL, read_key, 1, 0, &row, sizeof row) >= 0;
    bool swapped = false;
    if (!found) {
        std::snprintf(read_key, sizeof read_key, "%-16.16s%-16.16s", other.c_str(), own.c_str());
        found = intco_handle >= 0 && dbi_read(intco_handle, DBI_EQUAL, read_key, 1, 0, &row, sizeof row) >= 0;
        swapped = found;
    }
    // The entry as it applies to (own, other), and its reverse.
    intco_pair_entry forward{};
    intco_pair_entry reverse{};
    std::memset(&forward, 0, sizeof forward);
    std::memset(&reverse, 0, sizeof reverse);
    if (found) {
        // The row may be stored the other way round, so company, code and reference change sides
        // in a copy. With a row stored as 01 to 02 and a lookup of 02 to 01, forward is the
        // flipped row and reverse the stored one.
        const nlintco_row& stored = row;
        nlintco_row flipped = stored;
        std::memcpy(flipped.from_company, stored.to_company, sizeof flipped.from_company);
        std::memcpy(flipped.to_company, stored.from_company, sizeof flipped.to_company);
        std::memcpy(flipped.from_code, stored.to_code, sizeof flipped.from_code);
        std::memcpy(flipped.to_code, stored.from_code, sizeof flipped.to_code);
        std::memcpy(flipped.from_ref, stored.to_ref, sizeof flipped.from_ref);
        std::memcpy(flipped.to_ref, stored.from_ref, sizeof flipped.to_ref);
        forward.row = swapped ? flipped : stored;
        reverse.row = swapped ? stored : flipped;
        forward.result = reverse.result = -1;
    }
    // Keys always as looked up, also for a missing pair.
    std::memcpy(&forward.row, key, 32);
    char reverse_key[33] = {};
    std::snprintf(reverse_key, sizeof reverse_key, "%-16.16s%-16.16s", other.c_str(), own.c_str());
    std::memcpy(&reverse.row, reverse_key, 32);
    // Both directions need room: at 98 two more are allowed, at 99 none. The entry is returned in
    // either case, so a full cache costs table reads but changes no answer. A write refused by the
    // list is not counted.
    if (*added + 2 <= INTCO_CACHE_ADDS) {
        if (ll_write_quiet(cache, &forward)) ++*added;
        if (std::strcmp(key, reverse_key) != 0 && ll_write_quiet(cache, &reverse)) ++*added;
    }
    return forward;
}

// The "from" and "to" lines of a line of another company.
std::string from_line(const intco_pair_entry& pair, const std::string& line) {
    return format("%-16.16s%18.18s%-20.20s%s", field(pair.row.from_code, sizeof pair.row.from_code).c_str(),
                  cols(line, 17, 34).c_str(), fmsg("from_intercompany").c_str(), rest(line, 55).c_str());
}
std::string to_line(const intco_pair_entry& pair, const std::string& line) {
    // The from line repeats the amounts as they are; here the signs are turned. For a posting of
    // 100 in company 02 by a batch of 01, the from line puts 100 on 01's account and this one -100
    // on 02's, so 02 comes to zero and 01 takes over the 100.
    return format("%-16.16s%18.18s%-20.20s%-20.5f%25.25s%20.5f%20.5f%s",
                  field(pair.row.to_code, sizeof pair.row.to_code).c_str(), cols(line, 17, 34).c_str(),
                  fmsg("to_intercompany").c_str(), -number_at(line, 55, 74), cols(line, 75, 99).c_str(),
                  -number_at(line, 100, 119), -number_at(line, 120, 139), rest(line, 140).c_str());
}

}  // namespace

int intco_cache_create(ll_list* list) {
    std::memset(list, 0, sizeof *list);
    list->data_size = sizeof(intco_pair_entry);
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = 0;
    list->key_length[0] = 32;
    return ll_create(list);
}

int intco_lines_create(ll_list* list) {
    std::memset(list, 0, sizeof *list);
    list->data_size = sizeof(intco_line_entry);
    list->dup_mode = 'D';
    list->key_count = 0;
    return ll_create(list);
}

void intco_line_company(char* out, const char* line, const void*) {
    const int l = company_length();
    std::string text(line ? line : "");
    table_scope codes(-1, "nlcode.m");
    const std::vector<nlcode_row> rows = short_code_rows(codes.handle, cols(text, 1, 10));
    if (!rows.empty()) {
        const std::vector<std::string> targets = short_code_targets(rows, text);
        if (!targets.empty()) text = targets.front();
    }
    // At most 16 characters fit; a null line gives an empty company.
    std::snprintf(out, 17, "%.*s", l, text.c_str());
}

int intco_post_lines(ll_list* lines, ll_list* cache, int write, FILE* out, const char* own_company, int intco_handle,
                     int mast_handle, int code_handle) {
    table_scope pairs(intco_handle, "nlintco.m");
    table_scope master(mast_handle, "nlmast.m");
    table_scope codes(code_handle, "nlcode.m");
    if (pairs.handle < 0 || codes.handle < 0) return -1;

    const int l = company_length();
    std::vector<intco_line_entry> entries;
    intco_line_entry e{};
    for (int more = ll_read0(lines, 'F', &e); more; more = ll_read0(lines, 'N', &e)) entries.push_back(e);
    expand_short_codes(entries, codes.handle);
    // The caller's list then holds the expanded lines, which intco_expand_file searches by ordinal
    // after a failure.
    ll_clear(lines);
    for (const intco_line_entry& x : entries) ll_write(lines, &x);

    const std::string own = std::string(own_company ? own_company : "").substr(0, static_cast<size_t>(l));
    int added = 0;
    for (const intco_line_entry& x : entries) {
        const std::string line = entry_text(x.detail);
        // A line goes out before its pair is looked up, so after a failure out holds an incomplete
        // copy. Without write, out is not touched and may be null.
        if (write && !(put_line(out, line) && put_extensions(out, x, line))) return -1;
        const std::string company = line.substr(0, std::min(line.size(), static_cast<size_t>(l)));
        if (company == own) continue;
        const intco_pair_entry pair = find_pair(cache, pairs.handle, own, company, &added);
        if (pair.result != -1) return x.ordinal;
        if (write) {
            const std::string from = from_line(pair, line);
            const std::string to = to_line(pair, line);
            if (!(put_line(out, from) && put_extensions(out, x, from) && put_line(out, to) &&
                  put_extensions(out, x, to)))
                return -1;
        }
    }
    return 0;
}

std::string intco_expanded_path() {
    char dir[512] = {};
    buildpath(dir, "WORKDD", "");
    if (!dir[0]) return "";
    std::string path = dir;
    if (path.back() != '/') path += '/';
    return format("%sepst%ld.t", path.c_str(), uniqueno());
}

const std::string& intco_message_arg(int n) {
    static const std::string none;
    return n >= 0 && n < 2 ? g_args[n] : none;
}

int intco_expand_file(nl_posting_reader* in, FILE* out, std::string* message, int intco_handle, int mast_handle,
                      int code_handle, char* own_company) {
    g_args[0].clear();
    g_args[1].clear();
    message->clear();
    own_company[0] = '\0';
    ll_list lines{};
    ll_list cache{};
    intco_lines_create(&lines);
    intco_cache_create(&cache);
    // Frees both lists on every return below.
    struct lists_scope {
        ll_list* a;
        ll_list* b;
        ~lists_scope() {
            ll_destroy(a);
            ll_destroy(b);
        }
    } scope{&lines, &cache};

    // Reading starts at the first posting, however far the reader has already come.
    nlpf_rewind(in);
    nl_posting_entry entry;
    int ordinal = 0;
    std::string first_detail;
    std::string last_detail;
    for (;;) {
        const int got = nlpf_next(in, &entry, message);
        if (got < 0) return 0;
        if (got == 0) break;
        intco_line_entry e{};
        std::memset(&e, 0, sizeof e);
        set_text(e.detail, entry.detail_text);
        set_text(e.emu, entry.emu_text);
        set_text(e.x0838, entry.x0838_text);
        e.ordinal = ++ordinal;
        ll_write(&lines, &e);
        if (ordinal == 1) first_detail = entry.detail_text;
        last_detail = entry.detail_text;
    }
    // A first posting with N in column 94 decides the batch's company; otherwise the last one
    // does. For a file without postings both texts are empty, and so is the company.
    const std::string& owner = cols(first_detail, 94, 94) == "N" ? first_detail : last_detail;
    intco_line_company(own_company, owner.c_str(), nullptr);

    if (in->has_header && !put_line(out, in->header_text)) {
        *message = "interco_post_err";
        return 0;
    }
    // A file without postings is complete once its header is copied.
    if (ordinal == 0) return -1;
    ll_list* line_list = &lines;
    const int missing = intco_post_lines(line_list, &cache, 1, out, own_company, intco_handle, mast_handle, code_handle);
    if (missing == 0) return -1;
    // The two companies are named when intphase_check agrees; otherwise, and for a failed table or
    // write (-1), the general message is used.
    if (missing > 0 && intphase_check()) {
        // The first line without a pair names the other company.
        intco_line_entry e{};
        std::string other;
        for (int more = ll_read0(&lines, 'F', &e); more; more = ll_read0(&lines, 'N', &e))
            if (e.ordinal == missing) {
                const std::string text = entry_text(e.detail);
                // Several targets of one short code share the ordinal, so those of the own company
                // are passed over.
                if (text.compare(0, std::strlen(own_company), own_company) == 0) continue;
                other = text.substr(0, std::min(text.size(), static_cast<size_t>(company_length())));
                break;
            }
        g_args[0] = rtrim(own_company);
        g_args[1] = rtrim(other);
        *message = "interco_err_cos";
    } else {
        *message = "interco_post_err";
    }
    return 0;
}

int intco_rounding_pair(const nl_valid_context* context, intco_pair_entry* pair, const char* rounding_acc,
                        int intco_handle, const char* own_company, const char* nlmulti) {
    std::memset(pair, 0, sizeof *pair);
    const std::string own(own_company ? own_company : "");
    const std::string account(rounding_acc ? rounding_acc : "");
    if (std::string(rtrim(nlmulti ? nlmulti : "")) != "YES" || account.compare(0, own.size(), own) == 0) return -1;
    // Opened here because intco_post_lines would look in NLFILESDD, not in the caller's directory.
    table_scope pairs(intco_handle, "nlintco.m", context ? context->directory : nullptr);
    ll_list lines{};
    ll_list cache{};
    intco_lines_create(&lines);
    intco_cache_create(&cache);
    intco_line_entry e{};
    std::memset(&e, 0, sizeof e);
    // A line with nothing but the code: its amounts read as 0 and do not matter, as nothing is
    // written.
    set_text(e.detail, format("%-16.16s", account.c_str()));
    e.ordinal = 1;
    ll_write(&lines, &e);
    const int missing = intco_post_lines(&lines, &cache, 0, nullptr, own.c_str(), pairs.handle, -1, -1);
    char key[33] = {};
    // The key must match the one find_pair cached, so own_company needs the length of the company
    // part: own 01 and account 02-9000 give 01 and 02, each padded to 16. With another length the
    // entry would not be found.
    std::snprintf(key, sizeof key, "%-16.16s%-16.16s", own.c_str(), account.substr(0, own.size()).c_str());
    intco_pair_entry found{};
    const bool cached = ll_read(&cache, 'D', 0, key, &found) != 0;
    ll_destroy(&lines);
    ll_destroy(&cache);
    if (missing != 0 || !cached || found.result != -1) return 0;
    *pair = found;
    return -1;
}

const char* intco_company_rounding_acc(const char* line, int cost_handle, const char* default_acc) {
    static char account[17];
    errcode_kept keep;
    std::string code = cols(line ? line : "", 1, 16);
    // 01-4000 is looked up as 01; a code without a hyphen is used whole.
    const size_t hyphen = code.find('-');
    if (hyphen != std::string::npos) code.resize(hyphen);
    code = std::string(rtrim(code));
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-16.16s", code.c_str());
    nlcost_row row{};
    // A table that is not open, a missing row and a blank account all lead to default_acc, and a
    // null default to empty text.
    if (cost_handle >= 0 && dbi_read(cost_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0 &&
        !rtrim(field_text(row.rounding_acc)).empty()) {
        std::snprintf(account, sizeof account, "%s", std::string(rtrim(field_text(row.rounding_acc))).c_str());
    } else {
        std::snprintf(account, sizeof account, "%s", default_acc ? default_acc : "");
    }
    return account;
}
