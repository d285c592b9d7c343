/*
 * Maintains the header of a charge scheme: picks, creates, checks, saves, prints and deletes it,
 * and leads on to the scheme's rules or its single manual charge. The main loop asks for a code
 * and the entry screen then keeps that header locked in slot 2 while the clerk works on it. A new
 * scheme is written at once with a marker in new_record; the first complete save clears the
 * marker, and a header that still carries it when the screen ends is erased. Commits give up the
 * lock, so each one made while work goes on is followed by a relock. Most functions report through
 * errcode as well as their result.
 */
#include "sales/charge_maintenance/scheme_header.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/charge_maintenance/charge_kinds.h"
#include "sales/charge_maintenance/scheme_rules.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_schemes.h"

namespace {

constexpr int NLMAST_FILE = 244;
// The rules screen compares and sets this same text as a literal of its own, so the two must be
// changed together.
constexpr const char* NEW_MARKER = "NEWREC";
constexpr const char* GROUP = "SPIL";

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A text field: value cut to the field, the rest cleared.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

bool manual(const std::string& priority) { return priority == "M" || priority == "XM"; }

// A one-letter code that is one of letters (an empty code matches none).
bool one_of(const std::string& code, const char* letters) {
    return code.size() == 1 && std::strchr(letters, code[0]) != nullptr;
}

// "M", "X", "XM", "0" or a whole number 1 to 99.
bool valid_priority(const std::string& p) {
    // The letter codes and "0" are taken as they are; everything else must be one or two digits.
    // "05" passes as 5, while "100" fails on its length and "5A" on its letter.
    if (p == "M" || p == "X" || p == "XM" || p == "0") return true;
    if (p.empty() || p.size() > 2) return false;
    for (char c : p)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const int n = std::atoi(p.c_str());
    return n >= 1 && n <= 99;
}

// Pads or cuts the code to exactly four characters. The padding matters where the key serves as a
// prefix: "AB" becomes "AB  " and so does not match the rows of a scheme "ABC".
std::string scheme_key(const char* code) {
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", code ? code : "");
    return key;
}

std::string group_key(const char* code) { return cg_group_key(GROUP, scheme_key(code).c_str()); }

// Reads the header of code (slot 2 with lock, slot 3 without). true when
// read; errcode tells MISSING or LOCKED otherwise.
bool read_header(const char* code, cgchgsch_row& row, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", scheme_key(code).c_str());
    return FileRead(CG_SCHEMES_FILE, lock ? 2 : 3, 'D', 1, key, lock, &row, 0) && errcode == 0;
}

// The G/L code shown for a scheme: that of its first charge code.
std::string first_gl_code(const char* code) {
    char key[RECORD_KEY_MAX + 1] = {};
    const std::string scheme = scheme_key(code);
    std::snprintf(key, sizeof key, "%s", scheme.c_str());
    cgchcode_row row{};
    const int kept = errcode;
    bool found = FileRead(CG_CODES_FILE, 3, 'D', 1, key, 0, &row, 0) && errcode == 0;
    // No charge code has the bare scheme as its full key in the usual case, so the next row in key
    // order is read. That row may belong to the following scheme, hence the comparison of the
    // first four characters before its G/L code is used.
    if (!found) found = FileRead(CG_CODES_FILE, 3, 'N', 1, key, 0, &row, 0) && errcode == 0;
    errcode = kept;
    if (!found || std::strncmp(row.code_key, scheme.c_str(), 4) != 0) return "";
    return text_of(row.gl_code, sizeof row.gl_code);
}

// The rows of a table whose key 1 begins with prefix, erased one by one as
// the walk reads them with lock. 0, or the failed erase's status.
int erase_with_prefix(int file, const std::string& prefix) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    std::vector<char> row(1024);
    int ok = FileRead(file, 2, 'D', 1, key, 1, row.data(), 0) && errcode == 0;
    if (!ok) ok = FileRead(file, 2, 'N', 1, key, 1, row.data(), 0) && errcode == 0;
    // The comparison looks at the start of the row itself, so this works just for tables whose
    // rows begin with their key 1. The walk ends at the first row of another prefix.
    while (ok && std::strncmp(row.data(), prefix.c_str(), prefix.size()) == 0) {
        if (!FileErase(file, 2) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
        ok = FileRead(file, 2, 'N', 1, key, 1, row.data(), 0) && errcode == 0;
    }
    FileUnlock(file, 2);
    // A row locked by someone else stops the walk and is reported, so the caller can give up the
    // whole deletion. Other ends of the reading, such as the end of the table, count as done and
    // errcode is cleared.
    if (errcode == LOCKED) return LOCKED;
    errcode = 0;
    return 0;
}

// Erases the row of key 1 key when it is there. 0, or the failed erase's
// status.
int erase_exact(int file, const std::string& key_text) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text.c_str());
    std::vector<char> row(1024);
    if (!FileRead(file, 2, 'D', 1, key, 1, row.data(), 0) || errcode != 0) {
        const int status = errcode;
        errcode = 0;
        // A missing row is no failure, as there is nothing to erase. Other statuses are passed on,
        // and a failed read that left no negative status becomes DBI_ERROR, so callers can rely on
        // testing for less than 0.
        return status == MISSING ? 0 : (status < 0 ? status : DBI_ERROR);
    }
    if (!FileErase(file, 2) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    return 0;
}

// The scheme rows of the list, by the filter.
int list_filter = 0;
int list_row_shown(const char* row) {
    const cgchgsch_row& s = *reinterpret_cast<const cgchgsch_row*>(row);
    const std::string priority = text_of(s.priority, sizeof s.priority);
    const std::string level = text_of(s.order_line, sizeof s.order_line);
    // Filter 1 keeps manual schemes at order level, 3 those at line level and 2 the schemes of
    // priority X. Priority XM passes none of the three; any other filter shows everything.
    switch (list_filter) {
        case 1: return priority == "M" && level == "O";
        case 2: return priority == "X";
        case 3: return priority == "M" && level == "L";
        default: return 1;
    }
}

}  // namespace

// Returns -1 with the chosen code, else 0 with code left as it was. The caller's buffer must hold
// five bytes, four characters and the NUL.
int charge_scheme_list(char* code, int filter) {
    const int handle = FileOpen(CG_SCHEMES_FILE, 1);
    if (handle < 0) return 0;
    cgchgsch_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    brformat(1, fmsg("scheme_code"), BR_TEXT, 4, 0);
    brformat(2, fmsg("description"), BR_TEXT, 30, 31);
    brformat(3, fmsg("priority"), BR_TEXT, 4, 5);
    brformat(4, fmsg("OrderLine"), BR_TEXT, 1, 62);
    list_filter = filter;
    if (filter != 0) BrSelrec(list_row_shown);
    const int ended = browse(4, handle, key, 4, 1, &row, sizeof row);
    if (ended != 9) return 0;
    std::snprintf(code, 5, "%s", text_of(row.scheme_code, sizeof row.scheme_code).c_str());
    return -1;
}

// Returns -1 when the header is valid, else 0 after a pop-up with the failing field in *cursor.
// The tests stop at the first failure and later ones build on earlier ones: the calculation
// letters, for instance, are judged by a level already known to be L or O.
int charge_scheme_header_check(const cgchgsch_row& h, int* cursor, const char* priority_as_read, char* gl_code) {
    // The field numbers are those the entry screen gives to usefield, since it puts the cursor
    // there.
    const auto refuse = [cursor](const char* message, int field) {
        fpopmsg(message);
        *cursor = field;
        return 0;
    };
    // 1. The G/L code against the nominal code structure.
    int segments[5] = {};
    codestr_parse(syskey_get("NLCODESTR", "00"), segments);
    // The structure is tested here, but its outcome is used only at the end, so faults in the
    // other fields are reported first.
    const int structured = code_check_struct(gl_code, 17, segments);
    const std::string priority = text_of(h.priority, sizeof h.priority);
    const std::string as_read(rtrim(priority_as_read ? priority_as_read : ""));
    const std::string level = text_of(h.order_line, sizeof h.order_line);
    // An empty flag counts as "N".
    const bool foc = one_of(text_of(h.foc, sizeof h.foc), "Yy");
    const std::string calculation = text_of(h.calculation, sizeof h.calculation);
    const std::string after = text_of(h.after_discount, sizeof h.after_discount);
    const std::string services = text_of(h.include_services, sizeof h.include_services);
    const std::string own = text_of(h.scheme_code, sizeof h.scheme_code);
    if (!valid_priority(priority)) return refuse("incorrect_priority", 1);
    if (!one_of(level, "LO")) return refuse("lineorder_error", 3);
    // A scheme cannot change between manual and not manual once it has a priority: "M" to "XM"
    // passes, "M" to "10" and "10" to "M" are refused. For a new scheme the priority as read is
    // empty and either sort may be chosen.
    if (manual(as_read) && !manual(priority)) return refuse("must_be_manual", 1);
    if (!as_read.empty() && !manual(as_read) && manual(priority)) return refuse("invalid_manual", 1);
    if (!after.empty() && after == own) return refuse("not_same_scheme", 6);
    if (foc) {
        if (manual(priority)) return refuse("no_foc_manual", 4);
        if (!calculation.empty()) return refuse("no_calc_foc", 5);
        if (!after.empty()) return refuse("no_after_discount", 6);
    } else if (level == "O") {
        if (!one_of(calculation, "NGCK")) return refuse("ordercalc_error", 5);
    } else if (!one_of(calculation, "LDC")) {
        return refuse("linecalc_error", 5);
    }
    // From here on D can only belong to a line-level scheme, as the tests above refuse it
    // elsewhere. It needs the scheme it follows, and the next two tests forbid that field for the
    // other line calculations and for K and C at order level; N and G may have it or not.
    if (calculation == "D" && after.empty()) return refuse("after_disc_needed", 6);
    if (!foc && level == "L" && calculation != "D" && !after.empty()) return refuse("no_after_discount", 6);
    if (!foc && level == "O" && one_of(calculation, "KC") && !after.empty()) return refuse("no_after_discount", 6);
    if (one_of(services, "Yy") && (level != "O" || foc)) return refuse("no_include_service", 7);
    // 16. The G/L code: present, filling the structure, on the ledger.
    const std::string gl(rtrim(gl_code));
    if (gl.empty()) return refuse("not_empty_posting", 10);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", gl.c_str());
    std::vector<char> row(2048);
    const int kept = errcode;
    const bool on_ledger = FileRead(NLMAST_FILE, 3, 'D', 1, key, 0, row.data(), 0) && errcode == 0;
    errcode = kept;
    if (structured != 0 || !on_ledger) return refuse("invalid_posting", 10);
    return -1;
}

// Returns 0 or a negative status and opens no transaction, so the caller commits or aborts the
// header together with what belongs to it.
int charge_scheme_header_save(cgchgsch_row& header) {
    const std::string priority = text_of(header.priority, sizeof header.priority);
    if (!priority.empty() && priority != "M" && priority != "XM" && priority != "X") {
        char two[8];
        // Numbers are stored with two digits, "5" as "05", so that their order as text is their
        // order as numbers. The letter priorities and an empty one are left alone.
        std::snprintf(two, sizeof two, "%02d", std::atoi(priority.c_str()) % 100);
        put(header.priority, two);
    }
    const std::string code = text_of(header.scheme_code, sizeof header.scheme_code);
    cgchgsch_row stored{};
    const bool exists = read_header(code.c_str(), stored, 0);
    errcode = 0;
    // From this save on the scheme counts as complete, and the entry screen no longer erases it
    // when it ends.
    std::memset(header.new_record, 0, sizeof header.new_record);
    char gkey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(gkey, sizeof gkey, "%s", group_key(code.c_str()).c_str());
    cggrpsch_row group{};
    const bool grouped = FileRead(CG_GROUPS_FILE, 3, 'D', 1, gkey, 0, &group, 0) && errcode == 0;
    errcode = 0;
    // The group row is written once, the first time the scheme is saved without one; later saves
    // find it and leave it as it is.
    if (!grouped) {
        group = cggrpsch_row{};
        // The group code is filled with blanks and not with NULs before the name goes in, so there
        // is no terminator in it and it must be handled by its width.
        std::memset(group.group_code, ' ', sizeof group.group_code);
        std::memcpy(group.group_code, GROUP, std::strlen(GROUP));
        put(group.member_code, code);
        put(group.group_flag, "S");
        if (!FileWrite(CG_GROUPS_FILE, 2, &group, 0) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    }
    if (exists) {
        // The program holds the header: it is rewritten through its slot.
        cgchgsch_row held{};
        // What is read into held is not used. The read puts slot 2 on the row and locks it, which
        // the rewrite through that slot depends on; the content written is the caller's whole
        // header.
        if (!read_header(code.c_str(), held, 1)) return errcode < 0 ? errcode : DBI_ERROR;
        if (!FileRewrite(CG_SCHEMES_FILE, 2, &header) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    } else {
        put(header.charge_class, "DISC");
        if (!FileWrite(CG_SCHEMES_FILE, 2, &header, 0) || errcode < 0) return errcode < 0 ? errcode : DBI_ERROR;
    }
    return 0;
}

// Takes the header's lock again after a commit and reads the stored row into header. The waiting
// is left to wait_for_row_lock; if it gives up, a line goes to the run log and the function still
// returns, so the caller gets no sign of it.
void charge_scheme_relock(const char* code, cgchgsch_row& header) {
    const std::string shown(rtrim(code));
    row_lock_policy policy;
    policy.popup = "unable_to_relock";
    // The policy keeps a pointer into shown, which therefore has to live until the wait is over.
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { runlog_write(fmsg("unable_to_relock", shown)); };
    wait_for_row_lock(
        [&] {
            if (read_header(code, header, 1)) return 0;
            // 0 means success to the waiting loop, so a failed read without a negative status is
            // turned into DBI_ERROR.
            return errcode < 0 ? errcode : static_cast<int>(DBI_ERROR);
        },
        policy);
}

int charge_scheme_delete(const char* code) {
    if (!confirm(fmsg("remove_all", std::string(rtrim(code))))) return 0;
    const std::string scheme = scheme_key(code);
    // All tables are cleared in one transaction. Each early return below leaves before the commit,
    // with the failed status in errcode, so a scheme is not meant to go in part.
    dbi_transaction txn;
    if (txn.status() < 0) {
        errcode = txn.status();
        return 0;
    }
    for (int file : {CG_RULES_FILE, CG_CODES_FILE, CG_DETAILS_FILE, CG_RATE_CODES_FILE, CG_RATE_DETAILS_FILE,
                     CG_BASE_CALCS_FILE, CG_BASE_LINES_FILE}) {
        if (const int status = erase_with_prefix(file, scheme); status < 0) {
            errcode = status;
            return 0;
        }
    }
    // The criteria keys have a type letter in front of the scheme, so they need two walks: for
    // scheme "AB" the prefixes are "CAB  " and "RAB  ".
    for (const char* type : {"C", "R"}) {
        if (const int status = erase_with_prefix(CG_CRITERIA_FILE, type + scheme); status < 0) {
            errcode = status;
            return 0;
        }
    }
    // The header and its group row are found by their keys (their codes
    // are held unpadded).
    if (const int status = erase_exact(CG_GROUPS_FILE, group_key(code)); status < 0) {
        errcode = status;
        return 0;
    }
    if (const int status = erase_exact(CG_SCHEMES_FILE, scheme); status < 0) {
        errcode = status;
        return 0;
    }
    // -1 is returned only after the commit succeeded; the entry screen then leaves and skips its
    // own clean-up of the header.
    if (txn.commit() < 0) return 0;
    return -1;
}

void print_scheme_header(const cgchgsch_row& h, const char* gl_code) {
    // When the spool cannot be opened nothing is printed, and the endprint and spoolcl calls below
    // are not reached.
    if (spoolopn(4, getprog()) < 0) return;
    useprint("print_header");
    printfld("header", "charge_scheme_code", text_of(h.scheme_code, sizeof h.scheme_code), "order_line",
             text_of(h.order_line, sizeof h.order_line), "foc", text_of(h.foc, sizeof h.foc), "header_description",
             text_of(h.description, sizeof h.description), "printing_group",
             text_of(h.printing_group, sizeof h.printing_group), "priority", text_of(h.priority, sizeof h.priority),
             "calculation", text_of(h.calculation, sizeof h.calculation), "include_services",
             text_of(h.include_services, sizeof h.include_services), "after_discount",
             text_of(h.after_discount, sizeof h.after_discount), "alpha_code",
             text_of(h.alpha_code, sizeof h.alpha_code), "gl_code", std::string(rtrim(gl_code ? gl_code : "")));
    endprint();
    spoolcl();
}

void charge_scheme_header_entry(const char* code) {
    openform("header_details");
    cgchgsch_row h{};
    const std::string scheme(rtrim(code));
    if (!read_header(scheme.c_str(), h, 1)) {
        // A lock held elsewhere ends the screen. After any other failed read the scheme is treated
        // as not on file and a new header is made.
        if (errcode == LOCKED) {
            fpopmsg("record_locked", scheme);
            closform("header_details");
            return;
        }
        h = cgchgsch_row{};
        put(h.scheme_code, scheme);
        put(h.include_services, "N");
        put(h.foc, "N");
        put(h.charge_class, "DISC");
        put(h.new_record, NEW_MARKER);
        errcode = 0;
        // The new header is stored before anything is typed, and the read below then locks it like
        // an existing one. The code is thus taken from the start, and the marker lets the end of
        // this function tell an abandoned scheme.
        if (!FileWrite(CG_SCHEMES_FILE, 2, &h, 0) || errcode < 0) {
            fpopmsg("write_failed", scheme, errcode);
            closform("header_details");
            return;
        }
        if (!read_header(scheme.c_str(), h, 1)) {
            fpopmsg("record_locked", scheme);
            closform("header_details");
            return;
        }
    }
    const bool is_new = text_of(h.new_record, sizeof h.new_record) == NEW_MARKER;
    // Kept apart because the field on the screen writes straight into h.priority; the check needs
    // both values to see a change from or to manual.
    const std::string priority_as_read = text_of(h.priority, sizeof h.priority);
    char gl_code[17] = {};
    std::snprintf(gl_code, sizeof gl_code, "%s", is_new ? "" : first_gl_code(scheme.c_str()).c_str());
    putfield("header_details", "charge_scheme_code", scheme);
    int start = 1;
    bool deleted = false;
    bool closed = false;
    for (;;) {
        // Each size is the length of the field on the form plus one for the NUL: 3 for "S2", 21
        // for "S20", 5 for "S4".
        usefield(1, "priority", 0, field_ref(h.priority, 3), "S2");
        usefield(2, "header_description", 0, field_ref(h.description, 21), "S20");
        usefield(3, "order_line", 0, field_ref(h.order_line, 2), "S1");
        usefield(4, "foc", 0, field_ref(h.foc, 2), "S1");
        usefield(5, "calculation", 0, field_ref(h.calculation, 2), "S1");
        usefield(6, "after_discount", 0, field_ref(h.after_discount, 5), "S4");
        usefield(7, "include_services", 0, field_ref(h.include_services, 2), "S1");
        usefield(8, "alpha_code", 0, field_ref(h.alpha_code, 11), "S10");
        usefield(9, "printing_group", 0, field_ref(h.printing_group, 5), "S4");
        usefield(10, "gl_code", 0, field_ref(gl_code, sizeof gl_code), "S16");
        fkeys(fmsg("header_keys"));
        allowkey({1, 2, 5, 9, 10});
        const int key = newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) break;
        if (key == 2) {
            if (fieldnum == 6) {
                char chosen[5] = {};
                if (charge_scheme_list(chosen, 0)) put(h.after_discount, chosen);
            } else if (fieldnum == 10) {
                int segments[5] = {};
                codestr_parse(syskey_get("NLCODESTR", "00"), segments);
                nl_post_code_browse(gl_code, FileOpen(NLMAST_FILE, 1), segments);
            } else {
                fpopmsg("no_browse");
            }
            useform("header_details");
            continue;
        }
        if (key == 5) {
            if (charge_scheme_delete(scheme.c_str())) {
                deleted = true;
                break;
            }
            useform("header_details");
            continue;
        }
        if (key == 10) {
            print_scheme_header(h, gl_code);
            useform("header_details");
            continue;
        }
        if (key != 9) continue;
        int cursor = 1;
        if (!charge_scheme_header_check(h, &cursor, priority_as_read.c_str(), gl_code)) {
            start = cursor;
            continue;
        }
        if (text_of(h.foc, sizeof h.foc).empty()) put(h.foc, "N");
        if (!is_new) {
            // The priority, alpha code and description are stored at once;
            // the other fields go with the next rule or charge saved.
            dbi_transaction txn;
            // A fresh copy of the row takes the three fields, so changes typed in the others are
            // not stored by this write.
            cgchgsch_row stored{};
            if (read_header(scheme.c_str(), stored, 1)) {
                std::memcpy(stored.priority, h.priority, sizeof stored.priority);
                std::memcpy(stored.alpha_code, h.alpha_code, sizeof stored.alpha_code);
                std::memcpy(stored.description, h.description, sizeof stored.description);
                if (FileRewrite(CG_SCHEMES_FILE, 2, &stored) && errcode >= 0) {
                    FileUnlock(CG_SCHEMES_FILE, 2);
                    txn.commit();
                } else {
                    fpopmsg("write_failed", scheme, errcode);
                }
            }
            charge_scheme_relock(scheme.c_str(), h);
        }
        // The rules or the charge are shown without the header behind them.
        closform("header_details");
        // Remembers that the form is gone, so that the end of the function does not close it a
        // second time.
        closed = true;
        // A manual scheme has a single charge and goes straight to it; the others go to the list
        // of their rules. Either way the header stays on here until that screen returns.
        if (manual(text_of(h.priority, sizeof h.priority))) manual_scheme_charge_entry(h, gl_code);
        else scheme_rules_list(h, gl_code);
        break;
    }
    if (!deleted) {
        cgchgsch_row stored{};
        // The marker is looked up in the stored row and not in h, because the rules screen clears
        // the one in memory after a cancelled rule. A scheme left before its first save is found
        // this way and erased; the locked read puts slot 2 on the row for it.
        if (read_header(scheme.c_str(), stored, 0) &&
            text_of(stored.new_record, sizeof stored.new_record) == NEW_MARKER) {
            dbi_transaction txn;
            cgchgsch_row held{};
            if (read_header(scheme.c_str(), held, 1) && FileErase(CG_SCHEMES_FILE, 2) && errcode >= 0) txn.commit();
        }
        errcode = 0;
    }
    // Releases the header that was kept locked while the screen ran, whichever way the loop ended.
    FileUnlock(CG_SCHEMES_FILE, 2);
    if (!closed) closform("header_details");
}

int charge_scheme_entry_main(program_params) {
    setapp("op", "charge_scheme_entry", 2);
    blkscn();
    if (!using_project("DA0514", 0)) aborterr(fmsg("proj_not_installed", "DA0514"));
    openform("scheme_entry");
    header(fmsg("title"), "1.40.1.3");
    char code[5] = {};
    for (;;) {
        usefield(1, "charge_scheme_code", 0, field_ref(code, sizeof code), "S4");
        fkeys(fmsg("entry_keys"));
        allowkey({1, 2, 9});
        const int key = newget(1, 0);
        if (key == 1) break;
        if (key == 2) {
            // The result can be ignored: a choice fills the field, leaving the list keeps what was
            // typed, and either way the clerk still has to accept the code with key 9.
            charge_scheme_list(code, 0);
            useform("scheme_entry");
            continue;
        }
        if (key != 9) continue;
        const std::string typed(rtrim(code));
        if (typed.empty()) {
            fpopmsg("blank_scheme");
            continue;
        }
        // A scheme code is a plain code: it goes into keys and criteria.
        if (typed.find_first_of("\"|() ") != std::string::npos) {
            fpopmsg("invalid_scheme_code", typed);
            continue;
        }
        charge_scheme_header_entry(typed.c_str());
        useform("scheme_entry");
        // The field is emptied so that the next scheme starts from a blank code; after a refused
        // code it is kept for correction.
        std::memset(code, 0, sizeof code);
    }
    closform("scheme_entry");
    finish(0);
    return 0;
}
