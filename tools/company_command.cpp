// vestra-company create [--backend=sqlite|pg] [--connect=CONNINFO] NAME [TITLE]
// vestra-company put NAME PATH COLUMN=VALUE...
//
// Creates the company NAME under $VESTRA_ROOT: its directory, store,
// system keys, dictionary, tables and its row in the master company list
// (see README.md, "Companies"). The tables lie in the runtime's own store
// (sqlite) or on PostgreSQL (pg); without --backend, VESTRA_BACKEND
// chooses. CONNINFO is the libpq connection string of the PostgreSQL
// server (default VESTRA_PG, else libpq's defaults); it must not hold a
// password. Exits 0 on success, 1 when the company cannot be created (the
// reason on the error stream), 2 for a wrong call.
//
// put writes one row into the table at PATH (relative to the company, such
// as st/stkwh.m) of company NAME, for setting up a demonstration company
// (with PATH "-" the rows of the standard input, one a line: the path and
// the COLUMN=VALUE words separated by tabs):
// the table's definition (data/tables) names the columns; a text column
// takes the value cut to its width, a number column the number (a date
// column a date DD/MM/YY or its day number; anything else is refused), a
// column named twice takes the last value; columns not named are blank texts and
// zero numbers. Exits 1 when the row cannot
// be written (a row of the same key is there already).
//
// keys lists the system keys of company NAME: name, value, description.
// set-key sets one: the key must be there already, and the value must be one
// its readers take (see system_key_rules.h); the change is written through
// the record layer, so that the audit trail records it where sysdir.m is
// audited. Exits 0 when set, 1 when refused or not written (the reason on
// the error stream, nothing changed), 2 for a wrong call.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/table_defs.h"
#include "records/catalogue/system_keys.h"
#include "records/tables/row_layout.h"
#include "table_modules/row_layouts.h"
#include "tools/system_key_rules.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vestra-company create [--backend=sqlite|pg] [--connect=CONNINFO] NAME [TITLE]\n"
                 "       vestra-company put NAME PATH COLUMN=VALUE...\n"
                 "       vestra-company put NAME - < ROWS   (a row a line: PATH<tab>COLUMN=VALUE<tab>...)\n"
                 "       vestra-company keys NAME\n"
                 "       vestra-company set-key NAME KEY VALUE\n"
                 "  NAME: 1 to 8 letters, digits, - and _; the company lives in $VESTRA_ROOT/NAME\n"
                 "  --backend: where its tables lie (default: VESTRA_BACKEND, else sqlite)\n"
                 "  --connect: the PostgreSQL connection string (default: VESTRA_PG), without a password\n");
    return 2;
}

bool option(const char* arg, const char* name, std::string& value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    value = arg + n + 1;
    return true;
}

// The characters a text column holds: a one-character column is a flag
// whose one byte is its value, with no room left for an end mark.
int text_room(const db_column& c) { return c.width == 1 ? 1 : c.width - (c.terminated ? 1 : 0); }

// The value of a number column: a number written with "." (blank for 0),
// whole and within its width where the column holds whole numbers; a
// date column also takes a date as the programs show it (DD/MM/YY or
// DD/MM/YYYY). False for anything else, which is refused rather than
// stored as whatever part of it reads as a number (a date typed into a
// day-number column would otherwise become day 1).
bool number_value(const db_column& c, const char* value, double& out) {
    const std::string text(trim(std::string_view(value)));
    out = 0;
    if (text.empty()) return true;
    if (c.type == DB_DATE && text.find('/') != std::string::npos) {
        const long day = valdat(text);
        if (day <= 0) return false;
        out = static_cast<double>(day);
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    if (c.width == 8) {
        out = v;
        return true;
    }
    const double limit = c.width == 4 ? 2147483647.0 : 32767.0;
    if (v != std::floor(v) || v > limit || v < -limit - 1) return false;
    out = v;
    return true;
}

// Builds the row of the table at path from its COLUMN=VALUE words: 0, or
// 2 after saying on the error stream what is wrong with them.
int row_of_words(const std::string& path, const std::vector<std::string>& words, std::vector<char>& row) {
    const size_t slash = path.rfind('/');
    const db_description* def = table_defs_by_file(table_defs_home(), path.substr(slash == std::string::npos ? 0 : slash + 1));
    if (!def) {
        std::fprintf(stderr, "vestra-company: no table definition for %s\n", path.c_str());
        return 2;
    }
    row.assign(static_cast<size_t>(def->reclen), '\0');
    for (const db_column& c : def->columns)
        if (db_type_is_text(c.type)) std::memset(row.data() + c.position, ' ', text_room(c));
    for (const std::string& word : words) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) return usage();
        const std::string column = word.substr(0, eq);
        const char* value = word.c_str() + eq + 1;
        const db_column* col = nullptr;
        for (const db_column& c : def->columns)
            if (c.name == column) col = &c;
        if (!col) {
            std::fprintf(stderr, "vestra-company: %s has no column %s\n", path.c_str(), column.c_str());
            return 2;
        }
        char* at = row.data() + col->position;
        if (db_type_is_text(col->type)) {
            const int room = text_room(*col);
            const size_t n = std::min(std::strlen(value), static_cast<size_t>(room));
            // A column named again replaces the whole of its earlier value.
            std::memset(at, ' ', static_cast<size_t>(room));
            std::memcpy(at, value, n);
        } else {
            double v = 0;
            if (!number_value(*col, value, v)) {
                std::fprintf(stderr, "vestra-company: %s\n",
                             fmsg(col->type == DB_DATE ? "tool_put_date" : "tool_put_number", path, column, value)
                                 .c_str());
                return 2;
            }
            if (col->width == 8) {
                std::memcpy(at, &v, sizeof v);
            } else if (col->width == 4) {
                const auto n = static_cast<int32_t>(v);
                std::memcpy(at, &n, sizeof n);
            } else {
                const auto n = static_cast<int16_t>(v);
                std::memcpy(at, &n, sizeof n);
            }
        }
    }
    return 0;
}

// Writes the row into the table at path of the open company: 0, or 1
// after saying on the error stream that it was not written.
int write_row(const std::string& path, const std::vector<char>& native) {
    const dbi_handle h(dbi_open(path.c_str(), 1, 0, 1));
    std::vector<char> row = native;
    // A table whose row the SQL back end stores narrower takes the row the
    // record layer would write there, converted by the table's layout.
    if (h.ok() && DBIsTablefd(h.get())) {
        const size_t slash = path.rfind('/');
        const db_description* def =
            table_defs_by_file(table_defs_home(), path.substr(slash == std::string::npos ? 0 : slash + 1));
        if (def && def->sql_reclen && def->sql_reclen != def->reclen) {
            static const row_map* const maps[] = {&journal_layout, &cash_layout, &purchase_cash_layout,
                                                  &project_xref_layout, &wide_row_layout};
            const row_map* map = nullptr;
            for (const row_map* m : maps)
                if (m->native_length == def->reclen && m->sql_length == def->sql_reclen) map = m;
            if (!map) {
                std::fprintf(stderr, "vestra-company: %s has no row layout for the SQL back end\n", path.c_str());
                return 1;
            }
            row.assign(static_cast<size_t>(map->sql_length), '\0');
            if (!row_layout_to_sql(*map, map->table, native.data(), row.data())) {
                std::fprintf(stderr, "vestra-company: the row does not fit the SQL row of %s\n", path.c_str());
                return 1;
            }
        }
    }
    const int st =
        h.ok() ? dbi_write(h.get(), const_cast<char*>(row.data()), static_cast<int>(row.size()), 0) : h.get();
    if (st == DUPLICATE) {
        std::fprintf(stderr, "vestra-company: %s\n", fmsg("tool_put_duplicate", path).c_str());
        return 1;
    }
    if (st < 0) {
        std::fprintf(stderr, "vestra-company: the row was not written to %s (status %d)\n", path.c_str(), st);
        return 1;
    }
    return 0;
}

// One row, or with PATH "-" the rows of the standard input: a line each,
// the table's path and its COLUMN=VALUE words separated by tabs (blank
// lines and lines beginning "#" passed over). The rows are written in
// turn; the first that cannot be built or written ends the command, with
// the rows before it written.
int put_row(int argc, char** argv) {
    if (argc < 4) return usage();
    const char* name = argv[2];
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    if (std::strcmp(argv[3], "-") == 0) {
        if (argc != 4) return usage();
        char* text = nullptr;
        size_t room = 0;
        ssize_t n;
        while ((n = getline(&text, &room, stdin)) >= 0) {
            std::string line(text, static_cast<size_t>(n));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> words;
            for (size_t at = 0;;) {
                const size_t tab = line.find('\t', at);
                words.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
                if (tab == std::string::npos) break;
                at = tab + 1;
            }
            const std::string path = words.front();
            words.erase(words.begin());
            rows.emplace_back(path, words);
        }
        std::free(text);
    } else {
        rows.emplace_back(argv[3], std::vector<std::string>(argv + 4, argv + argc));
    }
    std::vector<std::vector<char>> built(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (const int st = row_of_words(rows[i].first, rows[i].second, built[i])) return st;
    setenv("VESTRA_COMPANY", name, 1);
    if (db_company_open(name) != 0) {
        std::fprintf(stderr, "vestra-company: company %s cannot be opened: %s\n", name, dbi_errmsg());
        return 1;
    }
    int st = 0;
    for (size_t i = 0; i < rows.size() && st == 0; ++i) st = write_row(rows[i].first, built[i]);
    dbi_shutdown();
    return st;
}

// Opens company name as the current company: true, or false after saying
// why on the error stream.
bool open_company(const char* name) {
    setenv("VESTRA_COMPANY", name, 1);
    if (db_company_open(name) == 0) return true;
    std::fprintf(stderr, "vestra-company: %s\n", fmsg("tool_company_closed", name, dbi_errmsg()).c_str());
    return false;
}

// The stored value of a key of the current company, trailing blanks removed.
bool stored_key(const char* name, std::string& value) {
    char text[32];
    if (t_rdsys(-1, name, text, 0, 1) < 0) return false;
    value = text;
    return true;
}

// Lists the system keys of the company, one a line, in key order.
int list_keys(int argc, char** argv) {
    if (argc != 3) return usage();
    if (!open_company(argv[2])) return 1;
    int st = 0;
    {
        dbi_handle h;
        if (copenr("sysdir.m", 0, h.out()) < 0) {
            std::fprintf(stderr, "vestra-company: %s\n", dbi_errmsg());
            dbi_shutdown();
            return 1;
        }
        sysdir_rec row{};
        for (int mode = DBI_FIRST; dbi_read(h.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
            std::printf("%-12s %-31s %s\n", std::string(rtrim(field_text(row.key))).c_str(),
                        std::string(rtrim(field_text(row.value))).c_str(),
                        std::string(rtrim(field_text(row.descr))).c_str());
        }
        st = errcode;
    }
    dbi_shutdown();
    if (st != ENDFILE) {
        std::fprintf(stderr, "vestra-company: %s\n", dbi_errmsg());
        return 1;
    }
    return 0;
}

// Sets one system key of the company after the checks of its readers.
int set_key(int argc, char** argv) {
    if (argc != 5) return usage();
    const char* company = argv[2];
    const std::string name = argv[3];
    const std::string value = argv[4];
    if (name.empty() || name.size() > 12) {
        std::fprintf(stderr, "vestra-company: %s\n", fmsg("tool_key_missing", company, name, company).c_str());
        return 1;
    }
    setprog("vestra-company");
    if (!open_company(company)) return 1;
    auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "vestra-company: %s\n", why.c_str());
        run_finish_handlers();
        dbi_shutdown();
        return 1;
    };
    std::string current;
    if (!stored_key(name.c_str(), current)) return refuse(fmsg("tool_key_missing", company, name, company));
    const std::string why = system_key_refusal(name, current, value, stored_key);
    if (!why.empty()) return refuse(why);
    // The row and its audit rows are kept together or not at all.
    std::string failure;
    {
        dbi_transaction txn;
        if (!syskey_set(name.c_str(), value.c_str()))
            failure = errcode == LOCKED ? fmsg("tool_key_locked", name) : fmsg("tool_key_not_set", name, dbi_errmsg());
        else if (txn.commit() < 0)
            failure = fmsg("tool_key_not_set", name, dbi_errmsg());
    }
    if (!failure.empty()) return refuse(failure);
    std::printf("%s\n", fmsg("tool_key_set", name, company, value, current).c_str());
    run_finish_handlers();
    dbi_shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "put") == 0) return put_row(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "keys") == 0) return list_keys(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "set-key") == 0) return set_key(argc, argv);
    if (argc < 3 || std::strcmp(argv[1], "create") != 0) return usage();
    db_backend backend;
    if (!db_backend_default(backend)) {
        std::fprintf(stderr, "vestra-company: VESTRA_BACKEND must be sqlite or pg\n");
        return 2;
    }
    std::string connect;
    std::vector<const char*> words;
    for (int i = 2; i < argc; ++i) {
        std::string value;
        if (option(argv[i], "--backend", value)) {
            if (value == "sqlite") backend = db_backend::native;
            else if (value == "pg" || value == "postgres" || value == "postgresql") backend = db_backend::postgres;
            else return usage();
        } else if (option(argv[i], "--connect", value)) {
            connect = value;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usage();
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.empty() || words.size() > 2) return usage();
    const char* name = words[0];
    const std::string title = words.size() == 2 ? words[1] : name;
    const int st = db_company_create_on(name, title.c_str(), backend, connect.c_str());
    dbi_shutdown();
    if (st < 0) {
        std::fprintf(stderr, "vestra-company: %s\n", dbi_errmsg());
        return 1;
    }
    std::printf("Company %s created in %s%s\n", name, db_company_dir(name).c_str(),
                backend == db_backend::postgres ? " (tables on PostgreSQL)" : "");
    return 0;
}
