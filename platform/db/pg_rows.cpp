// Records to columns and back for tables on PostgreSQL.
#include "platform/db/pg_rows.h"

#include <endian.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <set>

#include "platform/base/dates.h"
#include "platform/db/pg_conn.h"
#include "platform/db/table_defs.h"

namespace {

// Day numbers that have an SQL date: 1 January 1800 to 31 December 9999.
// The server counts days from 1 January 2000.
struct day_range {
    long epoch = daynum(2000, 1, 1);
    long last = daynum(9999, 12, 31);
};
// Built at the first call and kept, so daynum runs once for each bound and not for every row.
const day_range& days() {
    static const day_range r;
    return r;
}

// Day 0 (no date), negative numbers and days after the last one are not dates, and pg_row_pack
// sends them as NULL.
bool is_date(int32_t day) { return day >= 1 && day <= days().last; }

// The text of a field: up to its NUL, trailing blanks dropped.
std::string_view field_value(const unsigned char* p, int width) {
    // The search is bounded by the width, so a text that fills its field without a NUL is never
    // read past its end.
    const void* nul = std::memchr(p, 0, static_cast<size_t>(width));
    size_t n = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - p) : static_cast<size_t>(width);
    while (n > 0 && p[n - 1] == ' ') --n;
    // The result points into the record and is valid only as long as those bytes stay in place and
    // unchanged.
    return std::string_view(reinterpret_cast<const char*>(p), n);
}

// Writes a text as a record holds it when nothing else is known: the text,
// then NULs (blanks for a text without NUL).
void put_text(const pg_column& c, std::string_view text, unsigned char* row) {
    unsigned char* p = row + c.position;
    // A longer text is cut to the width. With width 5, "AB" becomes A, B and three NULs, or A, B
    // and three blanks when c.full is set.
    const size_t n = std::min(text.size(), static_cast<size_t>(c.width));
    std::memcpy(p, text.data(), n);
    std::memset(p + n, c.full ? ' ' : 0, static_cast<size_t>(c.width) - n);
}

int32_t get_i4(const unsigned char* p) {
    int32_t v;
    // Copied bytewise because a column may start at any position in the record, so p need not be
    // aligned for an int32_t.
    std::memcpy(&v, p, 4);
    return v;
}

void put_i4(int32_t v, unsigned char* p) { std::memcpy(p, &v, 4); }

// True for a non-empty name of lower-case letters, digits and '_' that does not start with a
// digit. Such a name also holds neither ':' nor ';', which pg_columns_text relies on as
// separators.
bool plain(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char ch : name) {
        if (!(std::islower(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) || ch == '_'))
            return false;
    }
    return true;
}

}  // namespace

std::vector<pg_column> pg_columns_of(const db_description* d, int reclen) {
    std::vector<pg_column> out;
    if (!d) return out;
    // A narrower SQL row keeps the columns of its common part.
    int limit = reclen;
    if (d->reclen != reclen) {
        if (d->sql_reclen != reclen) return out;
        limit = d->sql_common;
    }
    // Names the server keeps for itself, and the runtime's own columns.
    std::set<std::string> taken = {"tableoid", "xmin", "cmin", "xmax", "cmax", "ctid", "oid"};
    // A column skipped in this loop is not lost: pg_row_pack finds its bytes missing from the
    // rebuilt record and sends the whole record, unless those bytes are all zero.
    for (const auto& dc : d->columns) {
        pg_column c;
        for (char ch : dc.name) c.name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Names are compared after folding to lower case, so of two that differ only in case the
        // first is carried and the second left out.
        if (!plain(c.name) || c.name.compare(0, 3, "vx_") == 0 || taken.count(c.name)) continue;
        if (dc.position < 0 || dc.width <= 0 || dc.position + dc.width > limit) continue;
        // The kind follows from the size alone once texts and dates are set apart. A type of any
        // other size has no SQL form here and is skipped.
        const int size = db_type_size(dc.type);
        if (db_type_is_text(dc.type)) c.kind = pg_kind::text;
        else if (dc.type == DB_DATE) c.kind = pg_kind::date;
        else if (size == 2) c.kind = pg_kind::i2;
        else if (size == 4) c.kind = pg_kind::i4;
        else if (size == 8) c.kind = pg_kind::f8;
        else continue;
        // A size of 0 sets no fixed width; otherwise the dictionary's width must equal it, since
        // packing copies that many bytes.
        if (size && dc.width != size) continue;
        c.position = dc.position;
        c.width = dc.width;
        c.full = !dc.terminated;
        taken.insert(c.name);
        out.push_back(std::move(c));
    }
    return out;
}

// Items are name:kind:position:width:F or T, joined by ';'. A full text "code" of 12 bytes
// followed by an integer "qty" might give "code:t:0:12:F;qty:i:12:4:T". The kind's letter is the
// enum's own value, so changing one makes stored texts unreadable.
std::string pg_columns_text(const std::vector<pg_column>& columns) {
    std::string s;
    for (const auto& c : columns) {
        if (!s.empty()) s += ';';
        s += c.name + ":" + static_cast<char>(c.kind) + ":" + std::to_string(c.position) + ":" +
             std::to_string(c.width) + ":" + (c.full ? "F" : "T");
    }
    return s;
}

// An empty text gives no columns and true. On false, columns may still hold the items read before
// the bad one.
bool pg_columns_parse(std::string_view text, int reclen, std::vector<pg_column>& columns) {
    columns.clear();
    while (!text.empty()) {
        // Without a further ';' the item is the rest of the text. For "a:i:0:4:T" end is 9, the
        // prefix removed is min(10, 9) = 9, and the loop stops.
        const size_t end = std::min(text.find(';'), text.size());
        std::string_view item = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::string_view parts[5];
        for (int i = 0; i < 5; ++i) {
            // The first four parts need a colon after them; the fifth takes whatever is left.
            const size_t colon = i < 4 ? item.find(':') : item.size();
            if (colon == std::string_view::npos) return false;
            parts[i] = item.substr(0, colon);
            item.remove_prefix(std::min(colon + 1, item.size()));
        }
        pg_column c;
        c.name = std::string(parts[0]);
        // Only letters that are values of pg_kind pass, so the cast below yields a named kind.
        if (!plain(c.name) || parts[1].size() != 1 || std::string_view("tsifd").find(parts[1][0]) == std::string_view::npos)
            return false;
        c.kind = static_cast<pg_kind>(parts[1][0]);
        auto num = [](std::string_view s, int& v) {
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            // The whole part must be digits that fit an int: "12x" stops early and an empty part
            // gives an error.
            return ec == std::errc() && p == s.data() + s.size();
        };
        if (!num(parts[2], c.position) || !num(parts[3], c.width)) return false;
        if (c.position < 0 || c.width <= 0 || c.position + c.width > reclen) return false;
        c.full = parts[4] == "F";
        columns.push_back(std::move(c));
    }
    return true;
}

std::string pg_column_type(const pg_column& c) {
    switch (c.kind) {
        case pg_kind::text: return "char(" + std::to_string(c.width) + ")";
        case pg_kind::i2: return "smallint";
        case pg_kind::i4: return "integer";
        case pg_kind::f8: return "double precision";
        case pg_kind::date: return "date";
    }
    return "bytea";
}

unsigned pg_column_oid(const pg_column& c) {
    switch (c.kind) {
        case pg_kind::text: return PG_BPCHAR;
        case pg_kind::i2: return PG_INT2;
        case pg_kind::i4: return PG_INT4;
        case pg_kind::f8: return PG_FLOAT8;
        case pg_kind::date: return PG_DATE;
    }
    return PG_BYTEA;
}

// Adds one parameter per column plus one, null or not, so parameter numbers stay the same for
// every row.
void pg_row_pack(const std::vector<pg_column>& columns, const unsigned char* row, int reclen, pg_params& p,
                 std::vector<unsigned char>& scratch) {
    // scratch becomes the record the columns alone give back.
    scratch.assign(static_cast<size_t>(reclen), 0);
    for (const auto& c : columns) {
        const unsigned char* f = row + c.position;
        switch (c.kind) {
            case pg_kind::text: {
                const void* nul = std::memchr(f, 0, static_cast<size_t>(c.width));
                const int n = nul ? static_cast<int>(static_cast<const unsigned char*>(nul) - f) : c.width;
                // The text goes out with its trailing blanks, which char(n) does not count as part
                // of the value, while scratch gets it trimmed, as pg_row_unpack will see it.
                p.add(f, n, PG_BPCHAR);
                put_text(c, field_value(f, c.width), scratch.data());
                break;
            }
            case pg_kind::i2: {
                uint16_t v;
                std::memcpy(&v, f, 2);
                v = htobe16(v);
                p.add(&v, 2, PG_INT2);
                // scratch takes the bytes in host order, as the record has them; only the copy
                // sent is swapped.
                std::memcpy(scratch.data() + c.position, f, 2);
                break;
            }
            case pg_kind::i4: {
                uint32_t v;
                std::memcpy(&v, f, 4);
                v = htobe32(v);
                p.add(&v, 4, PG_INT4);
                std::memcpy(scratch.data() + c.position, f, 4);
                break;
            }
            case pg_kind::f8: {
                uint64_t v;
                std::memcpy(&v, f, 8);
                v = htobe64(v);
                p.add(&v, 8, PG_FLOAT8);
                std::memcpy(scratch.data() + c.position, f, 8);
                break;
            }
            case pg_kind::date: {
                const int32_t day = get_i4(f);
                if (is_date(day)) {
                    // Days before 2000 are negative and go out in two's complement: 31 December
                    // 1999 is -1, sent as ff ff ff ff.
                    const uint32_t v = htobe32(static_cast<uint32_t>(day - days().epoch));
                    p.add(&v, 4, PG_DATE);
                    put_i4(day, scratch.data() + c.position);
                } else {
                    // scratch keeps zeros here, so day 0 still matches the record, while another
                    // number such as -5 differs and makes the whole record be kept.
                    p.add_null(PG_DATE);
                }
                break;
            }
        }
    }
    // With one integer at 0 in a record of 8 bytes, zeros in bytes 4 to 7 give null; any other
    // value there sends all 8 bytes.
    if (std::memcmp(scratch.data(), row, static_cast<size_t>(reclen)) == 0) p.add_null(PG_BYTEA);
    else p.add(row, reclen, PG_BYTEA);
}

// The kept record must be laid down first, since the columns are compared with it and written over
// it. On false, out may be partly filled.
bool pg_row_unpack(const std::vector<pg_column>& columns, const pg_result& r, int i, int raw, int first,
                   unsigned char* out, int reclen) {
    const bool kept = !r.null(i, raw);
    if (kept) {
        if (r.length(i, raw) != reclen) return false;
        std::memcpy(out, r.value(i, raw), static_cast<size_t>(reclen));
    } else {
        std::memset(out, 0, static_cast<size_t>(reclen));
    }
    for (size_t j = 0; j < columns.size(); ++j) {
        const pg_column& c = columns[j];
        // Fields are matched by place and not by name, so the query must select the columns in the
        // order of this vector.
        const int col = first + static_cast<int>(j);
        unsigned char* f = out + c.position;
        const bool null = r.null(i, col);
        const int len = r.length(i, col);
        const char* v = r.value(i, col);
        switch (c.kind) {
            case pg_kind::text: {
                std::string_view text(v, static_cast<size_t>(null ? 0 : len));
                while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
                // char(n) counts characters and the record bytes, so a text in a multibyte
                // encoding can be too long. It is refused, because put_text would cut it silently.
                if (text.size() > static_cast<size_t>(c.width)) return false;
                // An equal text leaves the field alone, so bytes after its NUL survive: a kept
                // "AB", NUL, "xy" stays for 'AB', but 'AC' rewrites it as "AC" and three NULs.
                if (!kept || field_value(f, c.width) != text) put_text(c, text, out);
                break;
            }
            case pg_kind::i2:
            case pg_kind::i4:
            case pg_kind::f8: {
                // NULL in a number reads as zero, also over a kept record.
                if (null) {
                    std::memset(f, 0, static_cast<size_t>(c.width));
                    break;
                }
                if (len != c.width) return false;
                // The server sends big-endian; the record holds the host's order.
                if (c.width == 2) {
                    uint16_t x;
                    std::memcpy(&x, v, 2);
                    x = be16toh(x);
                    std::memcpy(f, &x, 2);
                } else if (c.width == 4) {
                    uint32_t x;
                    std::memcpy(&x, v, 4);
                    x = be32toh(x);
                    std::memcpy(f, &x, 4);
                } else {
                    uint64_t x;
                    std::memcpy(&x, v, 8);
                    x = be64toh(x);
                    std::memcpy(f, &x, 8);
                }
                break;
            }
            case pg_kind::date: {
                // A kept -5 was sent as NULL and stays -5. A kept valid day with NULL in the
                // column was cleared by SQL and becomes 0.
                if (null) {
                    // A kept record may hold a number that is no date.
                    if (!kept || is_date(get_i4(f))) put_i4(0, f);
                    break;
                }
                if (len != 4) return false;
                uint32_t x;
                std::memcpy(&x, v, 4);
                // Added in 64 bits, so the server's infinity, the largest int32, cannot overflow;
                // it falls outside the range and becomes 0, as do dates before 1800.
                const int64_t day = static_cast<int64_t>(static_cast<int32_t>(be32toh(x))) + days().epoch;
                put_i4(day >= 1 && day <= days().last ? static_cast<int32_t>(day) : 0, f);
                break;
            }
        }
    }
    return true;
}
