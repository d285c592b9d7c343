// New records preset from the initial values of a form's fields.
#include "common/screens/record_defaults/record_defaults.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/report_prompts/report_prompts.h"
#include "common/screens/report_values/report_values.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dictionary.h"
#include "platform/screen/screen.h"

namespace {

// Decides how much room an initial value gets and how it is prepared; columns of kind other are
// left out of the presetting.
enum class column_kind { text, number, decimal, date, other };

column_kind kind_of(int type) {
    switch (type) {
        case 1:
            return column_kind::text;
        case 2: case 3: case 4: case 9: case 10: case 11: case 50: case 51: case 52: case 58: case 59:
            return column_kind::number;
        case 5: case 60:
            return column_kind::decimal;
        case 7: case 8: case 53: case 54: case 55: case 56: case 57:
            return column_kind::date;
        default:
            return column_kind::other;
    }
}

// Seconds (or, for minutes, minutes) of a time text "HH:MM[:SS]"; a text
// without ':' is read as a number.
long time_value(const std::string& text, bool minutes) {
    if (text.find(':') == std::string::npos) return std::atol(text.c_str());
    // Parts the text does not give stay 0: "01:30" comes to 5400 seconds, or to 90 when minutes
    // are asked for.
    int h = 0, m = 0, s = 0;
    std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s);
    return minutes ? h * 60L + m : h * 3600L + m * 60L + s;
}

// Converts the text of an initial value into the column's value and
// writes it into the record.
void write_value(const char* table, const db_column& c, char* record, std::string text) {
    rl_column column;
    column.table = table;
    column.type = c.type;
    column.offset = c.position;
    column.length = c.width;
    rl_value value;
    const std::string trimmed(trim(text));
    switch (c.type) {
        case 1:
        case 61: {
            // A terminated column keeps its last byte for the terminator, so a width of 11 holds
            // 10 characters; longer text is cut to fit.
            const size_t room = static_cast<size_t>(c.terminated && c.width > 0 ? c.width - 1 : c.width);
            if (text.size() > room) text.resize(room);
            value.text = text.data();
            // The size counts the terminating null too, so an empty text has size 1.
            value.text_size = text.size() + 1;
            break;
        }
        case 2:
        case 50:
            // A blank value becomes N, and "yes" becomes Y. The cast is needed because toupper is
            // undefined for negative characters.
            value.integer = trimmed.empty() ? 'N' : std::toupper(static_cast<unsigned char>(trimmed[0]));
            break;
        case 5:
        case 60:
            value.number = numval(trimmed);
            break;
        case 9:
        case 10:
            value.integer = time_value(trimmed, false);
            break;
        case 59:
            value.integer = time_value(trimmed, true);
            break;
        case 7: case 8: case 53: case 54: case 55: case 56: case 57: {
            const long day = datchk(trimmed);
            // A text that gives no valid day is stored as 0.
            value.integer = day > 0 ? day : 0;
            break;
        }
        default:
            // The cast drops any fraction, so 12.7 becomes 12.
            value.integer = static_cast<long>(numval(trimmed));
            break;
    }
    col_write(&column, record, &value);
}

}  // namespace

// Widest column from first_column on, but at least 10; a negative first_column counts as 0.
// dd_init_record sizes its work buffer by it and must pass the same first_column.
int dd_value_width(const db_description* description, int first_column) {
    int width = 10;
    if (!description) return width;
    for (size_t i = first_column < 0 ? 0 : static_cast<size_t>(first_column); i < description->columns.size(); ++i)
        if (description->columns[i].width > width) width = description->columns[i].width;
    return width;
}

// Returns 0, after a message, only when the table has no description. The result of opening the
// form goes to errcode and does not stop the loop, so a caller who cares about the form must look
// there.
int dd_init_record(const char* table, const char* form, void* record, int first_column, int all) {
    db_description* description = db_describe(table ? table : "", 0);
    if (!description) {
        fpopmsg("bad_dbtable_name", table ? table : "");
        return 0;
    }
    errcode = openform(form ? form : "");
    std::vector<char> work(static_cast<size_t>(dd_value_width(description, first_column)) + 1, '\0');
    char* row = static_cast<char*>(record);
    for (size_t i = first_column < 0 ? 0 : static_cast<size_t>(first_column); i < description->columns.size(); ++i) {
        const db_column& c = description->columns[i];
        const column_kind kind = kind_of(c.type);
        if (kind == column_kind::other) continue;
        size_t size = 12;
        if (kind == column_kind::text) size = static_cast<size_t>(c.width) + 1;
        else if (kind == column_kind::decimal) size = 11;
        // If no column is wider than 10 the buffer has 11 bytes, so the 12 asked for by numbers
        // and dates is cut to 11.
        if (size > work.size()) size = work.size();
        // Cleared for each column, so that a field without an initial value reads as empty and not
        // as the value of the column before.
        std::fill(work.begin(), work.end(), '\0');
        getinitval(c.name, work.data(), size);
        std::string value(work.data());
        if (kind == column_kind::date) {
            // Dates are never written empty, whatever all says.
            if (trim(value).empty()) continue;
            const long day = datchk(trim(value));
            // A recognised date is rewritten in the form datconv gives; other text goes on to the
            // normalising step unchanged.
            if (day > 0) value = datconv(day);
            char date[32];
            field_set(date, value);
            qmx_date_normalise(date, sizeof date);
            write_value(description->name.c_str(), c, row, date);
            continue;
        }
        if (kind == column_kind::text) {
            // Only a text that is exactly "?" or "=" stands for the current date or time; "?"
            // within a longer text is kept as it is.
            if (value == "?" || value == "=") {
                gettime();
                value = value == "?" ? sysdate : systime;
            }
        }
        // Without all, an empty value leaves the bytes already in the record. With all it is
        // written, which puts N into a column of type 2 and an empty text into a text column.
        if (value.empty() && !all) continue;
        write_value(description->name.c_str(), c, row, value);
    }
    // Released after the loop, because c refers into the description and its name is passed to
    // every write.
    db_undescribe(description);
    return 1;
}
