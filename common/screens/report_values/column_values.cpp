// Reading and writing dictionary columns between a row and a value,
// money and unit-quantity columns with their currency, rate type, unit and
// decimals.
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/report_values/money_cache.h"
#include "common/screens/report_values/report_values.h"
#include "common/screens/report_values/rl_dictionary.h"
#include "platform/base/strings.h"
#include "platform/db/dictionary.h"

using namespace rl_detail;

namespace {

// Finds a table by name and ends in fatal when there is none, so callers use the result without a
// null test. A null name is looked up as an empty one.
rl_table* described(const char* name) {
    rl_table* t = table_get(name ? name : "");
    if (!t) fatal("rl_missing_table", name ? name : "");
    return t;
}

// Keys are found by their number, not by their place in the list. The pointer leads into the
// description and is null when no key has the number.
const db_key* key_numbered(const db_description* d, int number) {
    for (const db_key& k : d->keys)
        if (k.number == number) return &k;
    return nullptr;
}

// The row of the foreign table of link that the owning row's key finds:
// the owning key's columns, one by one, fill the foreign key's columns.
bool foreign_row(const char* owner_name, const rl_link& link, const char* row, rl_table*& foreign,
                 std::vector<char>& out) {
    rl_table* owner = described(owner_name);
    foreign = described(link.table);
    const db_key* from = key_numbered(owner->description, link.owner_key);
    const db_key* to = key_numbered(foreign->description, link.foreign_key);
    if (!from || !to) fatal("rl_badcase", "money", 0, "foreign key");
    // The key buffer is as long as a whole foreign row, because key columns are written at their
    // row positions. Columns that are not filled stay zero.
    std::vector<char> key(static_cast<size_t>(row_length(foreign)), '\0');
    // The columns pair up by their place in the two keys, not by name; the shorter key sets how
    // many are copied.
    for (size_t i = 0; i < from->parts.size() && i < to->parts.size(); ++i) {
        const db_column* a = db_findcol(owner->description, from->parts[i].column.c_str());
        const db_column* b = db_findcol(foreign->description, to->parts[i].column.c_str());
        if (!a || !b) continue;
        // One byte more than the column is wide leaves room for the terminator.
        std::vector<char> buffer(static_cast<size_t>(a->width) + 1, '\0');
        rl_value v;
        v.text = buffer.data();
        v.text_size = buffer.size();
        plain_read(a->type, row + a->position, a->width, &v);
        plain_write(b->type, key.data() + b->position, b->width, &v);
    }
    // out belongs to the caller and holds the row found. It must outlive every pointer taken into
    // it.
    out.assign(static_cast<size_t>(row_length(foreign)), '\0');
    return read_equal(foreign, link.foreign_key, key.data(), out.data());
}

std::string column_text(const rl_table* t, int index, const char* row) {
    return text(column_at(t->description, index), row);
}

}  // namespace

// The amount and the defaults are set first, so each early return leaves a complete value. The
// currency comes from the code column; the rate type from the row's own column if filled, else
// from the default for module and transaction type.
void moneycol_read(const rl_column* col, const char* row, money_value* value) {
    value->amount = field_double(row + col->offset);
    value->currency = money_base_currency();
    value->rate_type = money_default_type(nullptr, nullptr);
    const rl_money_unit* mu = col->money_unit;
    if (!mu) return;
    rl_table* owner = described(col->table);
    const rl_table* code_table = owner;
    const char* code_row = row;
    // Declared outside the block because code_row points into it until the currency has been read.
    std::vector<char> foreign;
    if (mu->code_table.table) {
        rl_table* f = nullptr;
        // Without the foreign row the base currency and the general default type stand, and the
        // row's own rate type column is not read.
        if (!foreign_row(col->table, mu->code_table, row, f, foreign)) return;
        code_table = f;
        code_row = foreign.data();
    }
    if (mu->code_column >= 0) {
        const std::string code = column_text(code_table, mu->code_column, code_row);
        // Interned, because the local string ends here while the value keeps the pointer.
        if (!trim(code).empty()) value->currency = code_intern(std::string(trim(code)).c_str());
    }
    if (mu->second_column >= 0) {
        // The rate type is read from the owning row even when the currency came from a foreign
        // one; unitcol_read takes both of its columns from the same row.
        const std::string type = column_text(owner, mu->second_column, row);
        if (!trim(type).empty()) {
            value->rate_type = code_intern(std::string(trim(type)).c_str());
            return;
        }
    }
    // A fixed transaction type goes before the column, which is read only when none is given. If
    // both are missing, null is passed on and money_default_type takes it as blank.
    const char* transaction = mu->transaction_type;
    if (!transaction && mu->transaction_column >= 0) {
        const rl_table* t = owner;
        const char* t_row = row;
        std::vector<char> t_foreign;
        if (mu->transaction_table.table) {
            rl_table* f = nullptr;
            if (!foreign_row(col->table, mu->transaction_table, row, f, t_foreign)) return;
            t = f;
            t_row = t_foreign.data();
        }
        const std::string type = column_text(t, mu->transaction_column, t_row);
        if (!trim(type).empty()) transaction = code_intern(std::string(trim(type)).c_str());
    }
    value->rate_type = money_default_type(mu->module, transaction);
}

// The decimals come from the one-character override if it is filled, else from the unit, else from
// the column's default. An override of '3' gives 3 whatever the unit says.
void unitcol_read(const rl_column* col, const char* row, unit_value* value) {
    value->quantity = field_double(row + col->offset);
    value->unit = nullptr;
    value->decimals = -1;
    const rl_money_unit* mu = col->money_unit;
    const rl_table* holder = nullptr;
    const char* holder_row = row;
    std::vector<char> foreign;
    if (mu) {
        holder = described(col->table);
        if (mu->code_table.table) {
            rl_table* f = nullptr;
            // Without the foreign row the unit stays null and the decimals stay -1, which
            // col_write stores as a blank override.
            if (!foreign_row(col->table, mu->code_table, row, f, foreign)) return;
            holder = f;
            holder_row = foreign.data();
        }
        if (mu->code_column >= 0) {
            const std::string code = column_text(holder, mu->code_column, holder_row);
            // Only the first character decides whether there is a code, so a code that starts with
            // a blank counts as none.
            if (!code.empty() && code[0] != ' ') value->unit = code_intern(std::string(rtrim(code)).c_str());
        }
    }
    char override_dp = ' ';
    if (mu && mu->second_column >= 0) {
        const db_column* c = column_at(holder->description, mu->second_column);
        // A zero byte, as in a row never filled, counts as blank and so as no override. holder is
        // set here, since it is set whenever mu is.
        if (c && holder_row[c->position] != '\0') override_dp = holder_row[c->position];
    }
    if (override_dp == ' ') {
        const unit_entry* u = value->unit ? unit_lookup(value->unit) : nullptr;
        value->decimals = static_cast<int16_t>(u ? u->decimals : col->default_decimals);
    } else if (override_dp >= '0' && override_dp <= '9') {
        value->decimals = static_cast<int16_t>(override_dp - '0');
    } else {
        fatal("rl_illegal_override", override_dp);
    }
}

// Takes the start of the row and adds the column's offset itself. Only the part of value that
// belongs to the column's type is filled.
void col_read(const rl_column* col, const char* row, rl_value* value) {
    if (col->type == RL_MONEY) {
        moneycol_read(col, row, &value->money);
    } else if (col->type == RL_UNIT) {
        unitcol_read(col, row, &value->unit);
    } else if (plain_type(col->type)) {
        plain_read(col->type, row + col->offset, col->length, value);
    } else {
        fatal("rl_badcase", "report values", 0, "col_read");
    }
}

// Here destination is the column itself, not the start of the row. For money and units just the
// number is stored; currency, rate type, unit and decimals are left to col_write.
void _col_write(const rl_column* col, char* destination, const rl_value* value) {
    if (col->type == RL_MONEY) {
        std::memcpy(destination, &value->money.amount, sizeof(double));
    } else if (col->type == RL_UNIT) {
        std::memcpy(destination, &value->unit.quantity, sizeof(double));
    } else if (plain_type(col->type)) {
        plain_write(col->type, destination, col->length, value);
    } else {
        fatal("rl_badcase", "report values", 0, "_col_write");
    }
}

void col_write(const rl_column* col, char* row, const rl_value* value) {
    const rl_money_unit* mu = col->money_unit;
    if (col->type != RL_MONEY && col->type != RL_UNIT) {
        _col_write(col, row + col->offset, value);
        return;
    }
    // Nothing is written when the code lies in another table.
    if (mu && mu->code_table.table)
        fatal(col->type == RL_MONEY ? "rl_foreign_money_code" : "rl_foreign_unit_code");
    _col_write(col, row + col->offset, value);
    if (!mu) return;
    const rl_table* owner = described(col->table);
    if (col->type == RL_MONEY) {
        if (mu->code_column >= 0)
            put_text(column_at(owner->description, mu->code_column), row,
                     value->money.currency ? value->money.currency : "");
        if (mu->second_column >= 0)
            put_text(column_at(owner->description, mu->second_column), row,
                     value->money.rate_type ? value->money.rate_type : "");
        return;
    }
    if (mu->code_column >= 0)
        put_text(column_at(owner->description, mu->code_column), row, value->unit.unit ? value->unit.unit : "");
    if (mu->second_column >= 0) {
        const db_column* c = column_at(owner->description, mu->second_column);
        // The column holds one character, so decimals of 0 to 9 fit, and a negative number becomes
        // the blank that unitcol_read takes as no override. A value read with a blank override
        // carries the unit's decimals, so writing it back stores a digit.
        if (c) row[c->position] = value->unit.decimals < 0 ? ' ' : static_cast<char>('0' + value->unit.decimals);
    }
}
