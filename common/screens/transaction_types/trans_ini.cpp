#include "common/screens/transaction_types/trans_ini.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"

namespace {

constexpr int LINE_CHARS = 79;     // a longer line is read as several
constexpr int KEY_LONG = 11;       // keys are compared on 11 or 8 characters
constexpr int KEY_SHORT = 8;
constexpr int DESCRIPTION_CHARS = 30;

// One type of the browse.
struct ini_type {
    char shortname[4];
    char description[DESCRIPTION_CHARS + 1];
    char spare[43];
};
static_assert(sizeof(ini_type) == 78, "a browse record is 78 bytes");

// The open file, closed with the scope.
struct ini_file {
    FILE* f = nullptr;
    ini_file() {
        std::string path(rtrim(syskey_get("CEFILESDD", "00")));
        if (!path.empty() && path.back() != '/') path += '/';
        path += "trans.ini";
        const std::string name = rmc(path.c_str());
        f = topen(name.c_str(), "r");
        if (!f) {
            // A missing file is created empty, so that every later reader
            // finds a file with no types in it.
            if (FILE* created = topen(name.c_str(), "w")) tclose(created);
            f = topen(name.c_str(), "r");
        }
    }
    ~ini_file() {
        if (f) tclose(f);
    }
    ini_file(const ini_file&) = delete;
    ini_file& operator=(const ini_file&) = delete;

    // The next line without its newline; false at the end of the file.
    bool next(std::string& line) {
        char buf[LINE_CHARS + 1];
        if (!f || !std::fgets(buf, sizeof buf, f)) return false;
        line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return true;
    }
};

std::string section_line(const char* short_name) {
    char line[8];
    std::snprintf(line, sizeof line, "[%*.*s]", 3, 3, short_name ? short_name : "");
    return line;
}

// Reads up to the section line of the short name; true when found.
bool find_section(ini_file& file, const std::string& section) {
    std::string line;
    while (file.next(line))
        if (rtrim(line) == section) return true;
    return false;
}

// The value between the first double quote and the next (or the line's
// end), at most width characters.
std::string quoted(const std::string& line, size_t width) {
    const size_t open = line.find('"');
    if (open == std::string::npos) return "";
    const size_t close = line.find('"', open + 1);
    std::string value = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    return value.substr(0, width);
}

bool key_matches(const std::string& line, const std::string& key) {
    return rtrim(std::string_view(line).substr(0, KEY_LONG)) == key ||
           rtrim(std::string_view(line).substr(0, KEY_SHORT)) == key;
}

}  // namespace

int trans_ini_method(const char* short_name, const char* /*module*/, int show) {
    const std::string section = section_line(short_name);
    if (!short_name || rtrim(short_name).empty()) return -1;
    ini_file file;
    if (find_section(file, section)) return -1;
    if (show) fpopmsg("shortname_not_found", std::string(rtrim(short_name)));
    return 0;
}

const char* trans_ini_value(const char* short_name, const char* key, const char* deflt) {
    static char value[LINE_CHARS + 1];
    std::snprintf(value, sizeof value, "%s", deflt ? deflt : "");
    const std::string wanted(rtrim(key ? key : ""));
    ini_file file;
    if (wanted.empty() || !find_section(file, section_line(short_name))) return value;
    std::string line;
    while (file.next(line) && (line.empty() || line[0] != '[')) {
        if (line.find('"') == std::string::npos || !key_matches(line, wanted)) continue;
        std::snprintf(value, sizeof value, "%s", quoted(line, LINE_CHARS).c_str());
    }
    return value;
}

bool trans_ini_browse(char* short_name) {
    app_context_scope app("ce", "ini_browse", 0);
    ll_list list{};
    list.data_size = sizeof(ini_type);
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_offset[0] = 0;
    list.key_length[0] = 3;
    ll_create(&list);

    {
        ini_file file;
        std::string line;
        bool have = file.next(line);
        while (have) {
            if (line.empty() || line[0] != '[') {
                have = file.next(line);
                continue;
            }
            ini_type type{};
            std::snprintf(type.shortname, sizeof type.shortname, "%-3.3s", line.substr(1, 3).c_str());
            // The section's description; a section that ends (at the next
            // section line or the end of the file) without one is left out.
            bool described = false;
            while ((have = file.next(line)) && !(line.size() > 0 && line[0] == '[')) {
                if (described || line.compare(0, KEY_LONG, "DESCRIPTION") != 0) continue;
                std::snprintf(type.description, sizeof type.description, "%s",
                              quoted(line, DESCRIPTION_CHARS).c_str());
                described = true;
            }
            if (described) ll_write_quiet(&list, &type);
        }
    }

    bool chosen = false;
    if (list.count == 0) {
        fpopmsg("no_recs");
        fnkey = 0;
    } else {
        ini_type row{};
        // The browse starts at the caller's type, written as its section
        // line writes it.
        std::snprintf(row.shortname, sizeof row.shortname, "%3.3s", short_name ? short_name : "");
        lb_browse b;
        lb_init(&b, &list, &row, "inibrowse", "shortname");
        lb_column(&b, row.shortname, "shortname");
        lb_column(&b, row.description, "description");
        fnkey = lb_run(&b);
        if (fnkey == 9 && short_name) {
            std::memcpy(short_name, row.shortname, 3);
            short_name[3] = '\0';
            chosen = true;
        }
    }
    ll_destroy(&list);
    return chosen;
}
