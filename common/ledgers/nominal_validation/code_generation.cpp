/*
 * Finds a posting code or creates it together with its missing parents. nl_code_lookup_auto reads
 * the master row first; on a miss nl_auto_access loads and checks the cost centre and account
 * rows, and nl_audit_generate writes the code from them and climbs to shorter codes until one
 * exists or none is left. nl_master_from_parts lays out each row that is written. The audit writer
 * is state shared by all calls, so it must be registered before a creation that is to be audited.
 */
#include "common/ledgers/nominal_validation/code_generation.h"

#include "common/ledgers/nominal_posting/nominal_posting.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/access.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

using namespace nl_layout;

namespace {

constexpr int KEY_BUFFER = 64;
constexpr int NO_MAPPING = 2;  // the suspense-mapping test found no mapping
constexpr const char* CREATED = "c";

nlmst_audit_print_fn audit_writer = nullptr;

// An open table of the nominal directory, closed when the guard goes.
class nominal_table {
public:
    // An empty table name opens nothing.
    nominal_table(const char* directory, const char* table, int writable) {
        // With no name the handle stays unopened, which lets nl_audit_generate declare its audit
        // table even when no audit is wanted.
        if (!table || !*table) return;
        std::string path = directory ? directory : "";
        if (!path.empty() && path.back() != '/') path += '/';
        path += table;
        AOpen(path.c_str(), nullptr, 1, handle_.out(), writable, 0);
        // A failed open is seen through errcode; the handle is then reset, and callers test for a
        // negative handle().
        if (errcode < 0) handle_.reset();
    }
    int handle() const { return handle_.get(); }

private:
    dbi_handle handle_;
};

// An equal read without lock; false when the handle is not open or the
// row is missing.
bool read_row(int handle, std::string_view key_text, char* row, int length) {
    if (handle < 0) return false;
    // The view need not end in a NUL, so the key is copied into a zeroed buffer, cut at 63
    // characters.
    char key[KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", std::string(key_text).c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, row, length) >= 0;
}

bool flag_yes(char c) { return c == 'Y' || c == 'y'; }

std::string text_of(const char* row, int offset, int width) {
    return std::string(field_text(row + offset, static_cast<size_t>(width)));
}

// A posting code: at most 16 characters (trailing blanks aside) of
// letters, digits and '-'.
bool posting_code_form(std::string_view code) {
    // Nothing is trimmed here: callers pass the code through rtrim first, and a blank left in it
    // is refused.
    if (code.empty() || code.size() > static_cast<size_t>(NL_CODE_MAX)) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// With cost_length 4, "ABCD-123" gives "ABCD"; a code shorter than that is returned whole.
std::string cost_part(std::string_view code, int cost_length) {
    return std::string(code.substr(0, std::min(code.size(), static_cast<size_t>(cost_length))));
}
std::string account_part(std::string_view code, int cost_length, int account_length) {
    // The extra 1 skips the hyphen. With lengths 4 and 3, "ABCD-123-XY" is read from position 5
    // and gives "123"; the parent "ABCD" ends before that and gives an empty account.
    const size_t from = static_cast<size_t>(cost_length) + 1;
    return from < code.size() ? std::string(code.substr(from, static_cast<size_t>(account_length))) : std::string();
}

// The parent of a code: its first segments up to the longest run of whole
// segments shorter than the code; the code itself when it has one segment.
std::string parent_of(std::string_view code, const int* lengths) {
    const int length = static_cast<int>(code.size());
    int shown = lengths[0];
    if (length != shown) {
        for (int i = 1; i < NL_SEGMENTS && lengths[i] > 0; ++i) {
            // The 1 counts the hyphen. With lengths 4, 3, 2 the whole runs are 4, 8 and 11
            // characters, so "ABCD-123-XY" (11) stops at 8 and gives "ABCD-123", which in turn
            // gives "ABCD". The comparison is >= so that a code is not its own parent while it has
            // a shorter run.
            const int longer = shown + lengths[i] + 1;
            if (longer >= length) break;
            shown = longer;
        }
    }
    return std::string(code.substr(0, std::min(code.size(), static_cast<size_t>(std::max(shown, 0)))));
}

// Writes the audit entry of a created row; the writer's status.
int audit_entry(int audit_handle, const char* row, std::string_view code) {
    // A missing writer counts as success: the 0 lets nl_audit_generate go on and commit the row
    // without an audit entry.
    if (!audit_writer) {
        runlog_write(fmsg("nl_audit_unavailable", code));
        return 0;
    }
    return audit_writer(audit_handle, row, MAST_FILE, "", CREATED);
}

}  // namespace

void nl_set_audit_print(nlmst_audit_print_fn writer) {
    hook_note("nl_set_audit_print", writer != nullptr);
    // A later registration replaces the earlier one, and null switches the writer off.
    audit_writer = writer;
}

void nl_master_from_parts(const char* code, const void* cost_row, const void* account_row, void* record_out,
                          int full) {
    const char* cost = static_cast<const char*>(cost_row);
    const char* account = static_cast<const char*>(account_row);
    char* record = static_cast<char*>(record_out);
    std::memset(record, 0, MAST_ROW);
    std::memcpy(record + MAST_FLAGS, account + ACC_FLAGS, FLAGS_SPAN);
    std::memcpy(record + MAST_SECURITY, account + ACC_SECURITY, SECURITY_WIDTH);
    // The last byte of the access code is forced to NUL, whatever the account row held there.
    record[MAST_SECURITY + SECURITY_WIDTH - 1] = '\0';
    const std::string text(rtrim(code ? code : ""));
    field_set(record, MAST_CODE_WIDTH, text);
    const std::string account_description(rtrim(text_of(account, ACC_DESCRIPTION, 31)));
    char description[MAST_DESCRIPTION_WIDTH + 1];
    if (cost)
        s_joinstr(description, sizeof description,
                  {rtrim(text_of(cost, COST_DESCRIPTION, 31)), " ", account_description});
    else
        s_joinstr(description, sizeof description, {account_description});
    // The join puts a blank between the two descriptions even when the account's is empty, as for
    // a parent that is only a cost centre; trimming removes it again.
    field_set(record + MAST_DESCRIPTION, MAST_DESCRIPTION_WIDTH, rtrim(description));
    std::memcpy(record + MAST_CC_FIELD, cost ? cost + COST_CC_FIELD : account + ACC_CURRENCY, 3);
    if (!full) return;
    char elements[NL_SEGMENTS][17];
    nl_code_elements(text.c_str(), elements[0], elements[1], elements[2], elements[3], elements[4]);
    for (int i = 0; i < NL_SEGMENTS; ++i)
        field_set(record + MAST_ELEMENTS[i], static_cast<size_t>(MAST_ELEMENT_WIDTHS[i]), elements[i]);
    for (int at : MAST_BLANK_FIELDS) field_set(record + at, MAST_BLANK_WIDTH, "          ");
}

int nl_auto_access(const char* code, int cost_length, int account_length, void* cost_row, void* account_row,
                   const nl_valid_context* context) {
    // The context is used without a null test, so callers must supply one. The cost centre is
    // checked completely before the account is read, so its refusal is the one reported when both
    // would fail.
    if (!syskey_yes("NLAUTO", "00") || cost_length == 0) return -1;
    const std::string_view c = rtrim(code ? code : "");
    char* cost = static_cast<char*>(cost_row);
    if (!read_row(context->nlcost_handle, cost_part(c, cost_length), cost, COST_ROW)) return -2;
    if (!flag_yes(cost[COST_CREATE])) return -3;
    if (!SecAccessRow("nlcost.m", cost, 0)) return -5;
    char* account = static_cast<char*>(account_row);
    if (!read_row(context->nlacc_handle, account_part(c, cost_length, account_length), account, ACC_ROW))
        return -2;
    if (!flag_yes(account[ACC_CREATE])) return -3;
    if (!SecAccessRow("nlacc.m", account, 0)) return -4;
    return 0;
}

int nl_audit_generate(const char* code, const char* directory, const void* cost_row, const void* account_row,
                      int cost_length, int account_length, const int* segment_lengths) {
    std::string current(rtrim(code ? code : ""));
    if (!posting_code_form(current)) return errcode = -1;

    char audit_key[32] = {};
    t_rdsys(-1, "NLAUDTRAIL", audit_key, 0, 1);
    const bool audit_wanted = upcase(rtrim(audit_key)) == "YES";

    dbi_transaction transaction;
    nominal_table master(directory, "nlmast.m", 1);
    // Returns a negative status even if errcode does not hold one. This has to come before the
    // audit table is opened, since that open can change errcode.
    if (master.handle() < 0) return errcode = errcode < 0 ? errcode : -1;
    nominal_table audit(directory, audit_wanted ? "nlamast.m" : "", 1);
    // An audit table that does not open only turns auditing off; the codes are still created.
    const bool audit_on = audit_wanted && audit.handle() >= 0;

    char cost[COST_ROW] = {};
    char account[ACC_ROW] = {};
    // Work on copies: the walk overwrites both rows for each parent, while the caller still needs
    // its own, as nl_code_lookup_auto does for the currency. A null row counts as all zero.
    if (cost_row) std::memcpy(cost, cost_row, COST_ROW);
    if (account_row) std::memcpy(account, account_row, ACC_ROW);
    const bool with_cost = cost_length > 0;

    // Each pass creates one code; a parent is strictly shorter, so the
    // walk ends within the five segments.
    for (int pass = 0; pass < NL_SEGMENTS; ++pass) {
        char row[MAST_ROW];
        nl_master_from_parts(current.c_str(), with_cost ? cost : nullptr, account, row, 1);
        const int status = AWrite(master.handle(), row, MAST_ROW, 0);
        // A duplicate is accepted and the walk goes on to the parents, but no audit entry is
        // written because nothing was created. Any other failure leaves before the commit.
        if (status < 0 && status != DUPLICATE) return errcode = status;
        if (status >= 0 && audit_on) {
            const int written = audit_entry(audit.handle(), row, current);
            if (written < 0) return errcode = written;
        }

        const std::string parent = parent_of(current, segment_lengths);
        // A one-segment code is its own parent, so the equal size ends the walk here.
        if (parent.size() >= current.size() || parent.empty()) break;
        char existing[MAST_ROW];
        // The first parent that exists ends the walk; codes above it are not looked at.
        if (read_row(master.handle(), parent, existing, MAST_ROW)) break;

        // Clearing keeps the previous code's data out of the parent's row. "ABCD" has no account
        // part, so no account is read and its fields stay zero.
        std::memset(cost, 0, sizeof cost);
        std::memset(account, 0, sizeof account);
        std::string account_code;
        if (cost_length > 0) {
            const nominal_table costs(directory, "nlcost.m", 0);
            read_row(costs.handle(), cost_part(parent, cost_length), cost, COST_ROW);
            account_code = account_part(parent, cost_length, account_length);
        } else {
            // Without a cost centre the account starts the code: with account_length 4, "ABCD-123"
            // gives "ABCD".
            account_code = parent.substr(0, std::min(parent.size(), static_cast<size_t>(std::max(account_length, 0))));
        }
        if (!rtrim(account_code).empty()) {
            const nominal_table accounts(directory, "nlacc.m", 0);
            read_row(accounts.handle(), account_code, account, ACC_ROW);
        }
        current = parent;
    }
    const int committed = transaction.commit();
    // A commit that succeeds also clears any status left by the reads, such as that of a parent
    // not found.
    return errcode = committed < 0 ? committed : 0;
}

int nl_code_lookup_auto(const char* code, int cost_length, int account_length, const int* segment_lengths,
                        const char* directory, char* currency) {
    const std::string text(rtrim(code ? code : ""));
    if (!posting_code_form(text)) return -1;
    {
        // The inner block closes this read-only handle before nl_audit_generate opens the same
        // table for writing.
        const nominal_table master(directory, "nlmast.m", 0);
        char row[MAST_ROW];
        if (read_row(master.handle(), text, row, MAST_ROW)) {
            field_set(currency, 4, field_text(row + MAST_CC_FIELD, 4));
            return 0;
        }
    }
    if (cost_length == 0) return -1;

    nl_valid_context context{};
    // nl_auto_access reads only through the cost centre and account handles; -1 marks the other
    // two as not open.
    context.nlmast_handle = context.nlcode_handle = -1;
    const nominal_table costs(directory, "nlcost.m", 0);
    const nominal_table accounts(directory, "nlacc.m", 0);
    context.nlcost_handle = costs.handle();
    context.nlacc_handle = accounts.handle();
    char cost[COST_ROW] = {};
    char account[ACC_ROW] = {};
    if (nl_auto_access(text.c_str(), cost_length, account_length, cost, account, &context) != 0) return -1;

    // A code that the engine could not map to a suspense account is
    // created suspended.
    if (using_da0304() && nl_post_suspense_answer() == NO_MAPPING) account[ACC_SUSPENDED] = 'Y';

    if (nl_audit_generate(text.c_str(), directory, cost, account, cost_length, account_length, segment_lengths) < 0)
        return -1;
    // Taken from the same row as the new code's own field, so a later lookup that finds the code
    // reads the same three characters. On the -1 returns currency is left untouched.
    field_set(currency, 4, field_text(cost_length > 0 ? cost + COST_CC_FIELD : account + ACC_CURRENCY, 4));
    return 0;
}
