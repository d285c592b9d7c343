// Archive sets of orders: the settings of a module, the choice of a set,
// the test that its tables are there and the paths of its tables.
#include "common/orders/archive_sets/archive_sets.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/works/works_tables/works_lines.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/spool.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

// A null module name gives an empty string. The cast to unsigned char is needed because toupper is
// undefined for a negative char, which an accented letter can be.
std::string upper(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
std::string lower(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of a system key, trailing blanks cut; false when it is missing.
bool key_value(const std::string& name, std::string& value) {
    char text[64] = {};
    // On failure value is left as the caller had it, so a caller that passes an empty string may
    // ignore the answer and read a missing key as blank.
    if (t_rdsys(-1, name.c_str(), text, 0, 1) != 0) return false;
    value = std::string(rtrim(text));
    return true;
}

bool projects_installed() { return syskey_yes("PR_INSTAL", "00") != 0; }

// A null buffer or a size of 0 is skipped, and a longer text is cut to size - 1 characters, with
// the closing null always written.
void copy_out(char* out, size_t size, const std::string& text) {
    if (out && size) std::snprintf(out, size, "%s", text.c_str());
}

}  // namespace

bool archive_name_valid(const char* set) {
    // The set is the start of the last part of every archived table's
    // name: the test name is the set followed by "a" and the code "t".
    if (!set || !*set) return false;
    const std::string name = std::string(set) + "at";
    // The limit is 8 + 3 = 11, the length of the longest set with "a" and a two-character code
    // such as "14".
    return spool_plain_name(name, ARCHIVE_SET_MAX + 3);
}

bool archive_set_dir(const char* module, char* directory, size_t directory_size, char* set, size_t set_size) {
    const std::string code = upper(module);
    // Both results are cleared before the first key is read, so the early return cannot leave the
    // caller's old contents in them.
    copy_out(directory, directory_size, "");
    copy_out(set, set_size, "");
    std::string flag;
    if (!key_value(code + "ARCHIVE", flag)) return false;
    std::string dir, name;
    key_value(code + "ARCHDD", dir);
    key_value(code + "ARCHSET", name);
    name = std::string(trim(name));
    const std::string set_key = code + "ARCHSET";
    // Blank and "*" stand for no particular set and skip the name test. "Y20011234" has 9
    // characters and fails on length, "a/b" fails as a file name.
    if (name.size() > ARCHIVE_SET_MAX || (!name.empty() && name != "*" && !archive_name_valid(name.c_str()))) {
        // A fault of the settings, told in the module's archive texts.
        setapp(lower(module), "archive", 10);
        aborterr(fmsg(name.size() > ARCHIVE_SET_MAX ? "archive_set_error" : "file_name_error", set_key));
    }
    // The values are handed over whatever the flag says: with "NO" the answer is false, yet set
    // still receives "Y2001".
    copy_out(directory, directory_size, dir);
    copy_out(set, set_size, name);
    return flag.substr(0, 3) == "YES";
}

// No separator is put in, so directory must bring its own "/": "/arc" with "S1" and "14" gives
// "/arcS1a14". Null parts count as empty.
std::string archive_table_name(const char* directory, const char* set, const char* code) {
    std::string path(directory ? directory : "");
    path += set ? set : "";
    path += "a";
    path += code ? code : "";
    return path;
}

const char* archive_table_label(const char* code) {
    struct label {
        const char* code;
        const char* description;
        int rule;  // 0 always, 1 project accounting, 2 separate works tables, 3 combined works table
    };
    // The live tables' descriptions where this system defines the table,
    // so that an archived table is read with the live layout.
    static const label labels[] = {
        {"o", "sop_order_header", 0},      {"l", "sop_order_detail", 0},     {"h", "bm_wo_header", 0},
        {"11", "works_order_pr", 0},       {"d", "bm_wo_line", 0},           {"12", "works_order_linepr", 0},
        {"c", "works_order_cct_re", 0},    {"p", "works_operation", 0},      {"13", "works_operation_pr", 0},
        {"s8", "works_op_sc", 0},          {"s9", "works_op_mat_sc", 0},     {"e", "works_op_desc_tl", 2},
        {"m", "works_op_material_", 2},    {"t", "works_op_tool_tl", 2},     {"x", "works_op_desc", 3},
        {"4", "works_order_cost", 0},      {"14", "works_cost_line", 0},     {"2", "purchase_order_head", 0},
        {"b", "purchase_order_line", 0},   {"k", "pop_invoice_batch", 0},    {"i", "po_invoice_head", 0},
        {"j", "po_invoice_line", 0},       {"3", "po_receipt_narrow", 0},    {"8", "po_receipt_wide", 0},
        {"v", "pop_order_head_lp", 0},     {"w", "pop_order_det_lp", 0},     {"n", "po_nominal_coding", 0},
        {"q", "po_coding_project", 1},     {"s", "order_line_project", 1},
    };
    if (!code) return nullptr;
    for (const label& l : labels) {
        // Whole codes are compared, so "s" does not stop at "s8" or "s9". The rule of the matching
        // row is then tested on each call, as it depends on the company's settings.
        if (std::strcmp(l.code, code) != 0) continue;
        if (l.rule == 1 && !projects_installed()) return nullptr;
        if (l.rule == 2 && ws_combined_tables()) return nullptr;
        if (l.rule == 3 && !ws_combined_tables()) return nullptr;
        return l.description;
    }
    return nullptr;
}

bool archive_table_exists(const char* directory, const char* set, const char* code) {
    const std::string path = archive_table_name(directory, set, code);
    // An open of a missing table under a known description would make it.
    const int there = dbi_exists(path.c_str());
    if (there == FLOCKED) return true;
    // This return must stay ahead of AOpen, which would create the missing table.
    if (there != 1) return false;
    dbi_handle table;
    const int status = AOpen(path.c_str(), archive_table_label(code), 0, table.out(), 0, 0);
    // A lock taken between the two calls may show in the status or in errcode; either one means
    // that the table is there.
    if (status == FLOCKED || errcode == FLOCKED) return true;
    return status >= 0 && table.ok();
}

bool archive_set_exists(const char* module, const char* directory, const char* set) {
    const std::string code = upper(module);
    // Codes are parted by single blanks because some archive codes have two characters. The list
    // stays empty for an unknown module, so the loop below does not run.
    std::string tables;
    if (code == "OP") {
        tables = "o l";
    } else if (code == "WO") {
        tables = syskey_yes("BMCCTREFS", "00") ? "h d c" : "h d";
    } else if (code == "WS") {
        tables = "h d";
    } else if (code == "PO") {
        tables = "2 b i j k n";
        if (projects_installed()) tables += " q";
        tables += using_any_da0262_da0526_da0615() ? " 8" : " 3";
    }
    size_t at = 0;
    while (at < tables.size()) {
        size_t end = tables.find(' ', at);
        // The last code has no blank after it and runs to the end: in "h d" the second pass takes
        // "d" from 2 to 3, and at becomes 4, which ends the loop.
        if (end == std::string::npos) end = tables.size();
        if (!archive_table_exists(directory, set, tables.substr(at, end - at).c_str())) return false;
        at = end + 1;
    }
    return true;
}

bool archive_set_choose(const char* module, char* directory, size_t directory_size, char* set, size_t set_size,
                        int mode) {
    const std::string given = set ? std::string(trim(set)) : std::string();
    // This return comes before the form and the mode 1 table test, and leaves both buffers as they
    // were passed.
    if (!given.empty() && given != "*" && mode != -1) return true;
    const app_context_scope archive(lower(module), "archive", 10);
    const std::string archive_key = upper(module) + "ARCHDD";
    // The form works on copies, so giving up with F1 leaves the caller's directory and set
    // unchanged. The name has room for 8 characters and the closing null.
    char dir[161] = {};
    char name[9] = {};
    std::snprintf(dir, sizeof dir, "%s", directory ? directory : "");
    openform("archive_set");
    if (mode != -1)
        getinitval("set_name", name, sizeof name);
    else
        std::snprintf(name, sizeof name, "%s", given.c_str());
    usefield(1, "directory", 0, field_ref(dir), "S30");
    usefield(2, "set_name", 0, field_ref(name), "S8");
    bool chosen = false;
    // The field where the next input starts: 1 is the directory, 2 the set name.
    int start = 1;
    for (;;) {
        fkeys(fmsg("list_19"));
        keys_allow_only({1, 9});
        keys_apply();
        const int k = newget(start, 0);
        if (k == 1) break;
        if (k != 9) {
            bell();
            continue;
        }
        std::string d(trim(dir));
        // archive_table_name adds no "/", so "arc" must become "arc/" for set "S1" to give
        // "arc/S1ao". A blank directory stays blank.
        if (!d.empty() && d.back() != '/') d += '/';
        std::snprintf(dir, sizeof dir, "%s", d.c_str());
        // The sets lie in the company's folders, or in the folder that the
        // module's archive key names: a typed path reaches no other.
        std::string resolved;
        // This comes before the table test, so no table is looked for in a refused folder.
        if (!clerk_path(d, {archive_key.c_str()}, resolved)) {
            fpopmsg("path_outside", d);
            start = 1;
            continue;
        }
        const std::string s(trim(name));
        // The directory has passed, so a fault from here on sends the clerk back to the set name.
        start = 2;
        if (s.empty() || s == "*") {
            fpopmsg("set_name_invalid");
            continue;
        }
        // The name becomes part of a path below, so one such as "a/b" has to be stopped before
        // archive_set_exists.
        if (!archive_name_valid(s.c_str())) {
            fpopmsg("file_name_invalid", s);
            continue;
        }
        // Other modes accept a set whose tables are not there.
        if (mode == 1 && !archive_set_exists(module, d.c_str(), s.c_str())) {
            fpopmsg("set_not_found", s);
            continue;
        }
        copy_out(directory, directory_size, d);
        copy_out(set, set_size, s);
        chosen = true;
        break;
    }
    // F1 and an accepted set both leave the loop by break, so the form is closed on either way
    // out.
    closform("archive_set");
    return chosen;
}
