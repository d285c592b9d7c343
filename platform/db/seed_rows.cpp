/*
 * Turns the text of the rows files into binary table records and writes them through an open
 * handle. The parser looks a line's table up in the definitions, starts from a zeroed record of
 * the table's length and fills it column by column; a record joins the result once its last column
 * has fitted. The data home's rows are parsed on first use and kept for the life of the process,
 * and the writer picks from that list the records of one table.
 */
#include "platform/db/seed_rows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/globals.h"
#include "platform/base/env.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"

namespace {

// Dates and times of these types stand in a rows file as plain whole numbers; no date format is
// read.
bool whole_type(int type) {
    return type == DB_LONG || type == DB_INT || type == DB_SHORT || type == DB_TIME || type == DB_SECONDS ||
           type == DB_MINUTES || type == DB_TIMEMIN || type == DB_DATE;
}

bool decimal_type(int type) {
    return type == DB_DOUBLE || type == DB_MONEY || type == DB_NUMBER || type == DB_NUMBER2;
}

// Puts value into the column of row; false with why set when it does not fit.
bool put_value(const db_column& c, const std::string& value, char* row, std::string& why) {
    char* at = row + c.position;
    if (db_type_is_text(c.type) || c.type == DB_YESNO || c.type == DB_YESNO2 || c.type == DB_DATETEXT) {
        // A terminated column gives up one byte to its NUL, so a width of 8 takes at most 7
        // characters.
        const size_t room = c.terminated ? static_cast<size_t>(c.width) - 1 : static_cast<size_t>(c.width);
        if (value.size() > room) {
            why = "value \"" + value + "\" longer than column " + c.name;
            return false;
        }
        std::memcpy(at, value.data(), value.size());
        // The NUL of a terminated column is not written here: it is there because the caller hands
        // over a zeroed row.
        if (!c.terminated) std::memset(at + value.size(), ' ', room - value.size());
        return true;
    }
    char* end = nullptr;
    if (whole_type(c.type)) {
        const long n = std::strtol(value.c_str(), &end, 10);
        // The empty test is needed: strtol reads nothing from "" and leaves end on the closing
        // NUL, which would pass as 0. So "-" is refused for a number column, and "12x" because end
        // stops at the x.
        if (value.empty() || *end) {
            why = "column " + c.name + " wants a whole number, not \"" + value + "\"";
            return false;
        }
        if (c.width == 2) {
            const int16_t v = static_cast<int16_t>(n);
            // Copied bytewise, since a column's position need not be aligned for its type.
            std::memcpy(at, &v, sizeof v);
        } else {
            const int32_t v = static_cast<int32_t>(n);
            std::memcpy(at, &v, sizeof v);
        }
        return true;
    }
    if (decimal_type(c.type)) {
        const double d = std::strtod(value.c_str(), &end);
        if (value.empty() || *end) {
            why = "column " + c.name + " wants a number, not \"" + value + "\"";
            return false;
        }
        std::memcpy(at, &d, sizeof d);
        return true;
    }
    why = "column " + c.name + " has a type seed rows cannot fill";
    return false;
}

}  // namespace

void seed_rows_parse(std::string_view text, std::string_view source, const table_defs& defs,
                     std::vector<seed_row>& into, std::vector<std::string>& errors) {
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        // Blank and comment lines are passed over but already counted, so faults name the line as
        // an editor shows it.
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        auto fault = [&](const std::string& why) {
            errors.push_back(std::string(source) + ":" + std::to_string(number) + ": " + why);
        };
        std::string file;
        if (word != "row" || !(words >> file)) {
            fault("a line must read \"row FILE VALUE...\"");
            continue;
        }
        const db_description* d = table_defs_by_file(defs, file);
        if (!d) {
            fault("no table " + file);
            continue;
        }
        seed_row r;
        r.file = d->file;
        r.row.assign(static_cast<size_t>(d->reclen), '\0');
        std::vector<std::string> values;
        while (words >> word) values.push_back(word == "-" ? std::string() : word);
        // The count must match exactly, as values are tied to columns by order alone; an empty
        // column still needs its "-".
        if (values.size() != d->columns.size()) {
            fault(file + " has " + std::to_string(d->columns.size()) + " columns, the line " +
                  std::to_string(values.size()) + " values");
            continue;
        }
        bool ok = true;
        // Stops at the first value that does not fit, so a line yields one fault at most.
        for (size_t i = 0; ok && i < values.size(); ++i) {
            std::string why;
            ok = put_value(d->columns[i], values[i], r.row.data(), why);
            if (!ok) fault(why);
        }
        if (ok) into.push_back(std::move(r));
    }
}

const std::vector<seed_row>& seed_rows_home() {
    // A function-local static: the lambda runs on the first call, even with several threads, and
    // later callers share the same list.
    static const std::vector<seed_row> rows = [] {
        std::vector<seed_row> out;
        std::vector<std::string> errors;
        const std::string dir = data_path("tables");
        std::vector<std::string> files;
        files_ending(dir, ".rows", files);
        for (const std::string& f : files) {
            std::ifstream in(dir + "/" + f);
            std::stringstream text;
            text << in.rdbuf();
            seed_rows_parse(text.str(), f, table_defs_home(), out, errors);
        }
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return out;
    }();
    return rows;
}

int seed_rows_write(int handle, std::string_view file) {
    for (const seed_row& r : seed_rows_home()) {
        if (r.file != file) continue;
        const int st = dbi_write(handle, r.row.data(), static_cast<int>(r.row.size()), 0);
        // Passing over DUPLICATE lets a table that is already partly filled be seeded again. On
        // another failure the rows written so far are not taken back here.
        if (st < 0 && st != DUPLICATE) return st;
    }
    // Clears whatever status a passed-over duplicate left in errcode; a file with no seed rows
    // also ends here with 0.
    return errcode = 0;
}
