#include "common/tax/australian_tax/australian_tax.h"
#include "common/tax/australian_tax/side_rows.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/australian_tax.h"

namespace {

constexpr int FILE_STOCKAUS = 572;
constexpr int SLOT = 2;
constexpr int ROW = static_cast<int>(sizeof(stockaus_row));

// The cached row of the last key asked for, of the company open: a company
// opened anew reads its rows afresh, as a program starts.
struct aus_cache {
    char key[23] = {};
    bool loaded = false;
    bool exists = false;  // the row was found at the last read
    bool locked = false;  // the last read found it held by another process
    bool failed = false;  // the last write, rewrite or erase failed
    char basis[7] = {};
    stockaus_row row{};
};

aus_cache& cache() {
    static aus_cache c;
    return c;
}

[[maybe_unused]] const bool cache_forgotten_on_open =
    (db_on_company_open("australian stock tax basis", [] { cache() = aus_cache{}; }), true);

void make_key(char (&out)[23], const char* stock_key) {
    std::snprintf(out, sizeof out, "%-22.22s", stock_key ? stock_key : "");
}

// Reads the key's row with lock into the cache, waiting while another
// process holds it; a missing row leaves a blank basis, one that stayed
// held leaves the basis as it was.
int read_row(aus_cache& c) {
    stockaus_row row{};
    const int st = aus_side::read_row(FILE_STOCKAUS, SLOT, c.key, 1, &row);
    c.loaded = true;
    c.locked = st == LOCKED;
    if (st == LOCKED) return st;
    c.exists = st >= 0;
    if (c.exists) {
        c.row = row;
        field_set(c.basis, rtrim(field_text(row.tax_basis)));
    } else {
        c.row = stockaus_row{};
        field_set(c.basis, "");
    }
    return st;
}

void fill_row(aus_cache& c) {
    std::memcpy(c.row.stock_key, c.key, 22);
    c.row.stock_key[22] = '\0';
    std::snprintf(c.row.tax_basis, sizeof c.row.tax_basis, "%-5.5s", c.basis);
}

}  // namespace

const char* aus_stock_tax(const char* stock_key, int mode, const char* text, int field_number) {
    aus_cache& c = cache();
    char key[23];
    make_key(key, stock_key);
    // The basis set for the last key travels to a new key only by mode 3
    // (a row copied to another product).
    char kept[7];
    std::memcpy(kept, c.basis, sizeof kept);
    const bool carried = c.loaded || mode == AUS_ADD;
    if (std::memcmp(key, c.key, sizeof key) != 0) {
        std::memcpy(c.key, key, sizeof key);
        c.loaded = false;
        c.exists = false;
        field_set(c.basis, "");
    }
    const int h = FileOpen(FILE_STOCKAUS, SLOT);
    switch (mode) {
        case AUS_GET:
            if (!c.loaded) read_row(c);
            break;
        case AUS_SET:
            field_set(c.basis, rtrim(field_text(text ? text : "", 6)));
            c.loaded = true;
            break;
        case AUS_BIND:
            usefield(field_number, "tax_basis", 0, field_ref(c.basis), "S5");
            break;
        case AUS_ADD:
        case AUS_SAVE:
        case AUS_DELETE: {
            c.failed = false;
            const bool had = carried && (mode == AUS_ADD || c.loaded);
            const int st = read_row(c);
            if (st == LOCKED || (st < 0 && st != MISSING)) {
                c.failed = true;
                break;
            }
            if (mode == AUS_DELETE) {
                if (c.exists) c.failed = AErase(h) < 0;
                c.exists = false;
                field_set(c.basis, "");
                break;
            }
            // A copy never replaces a row that is there; otherwise the value
            // to keep is the one set since the key was taken.
            if (mode == AUS_ADD && c.exists) {
                dbi_unlock(h, 0);
                break;
            }
            if (had) std::memcpy(c.basis, kept, sizeof kept);
            fill_row(c);
            if (c.exists) {
                c.failed = ARewrite(h, &c.row, ROW, 0) < 0;
            } else {
                c.failed = AWrite(h, &c.row, ROW, 0) < 0;
                c.exists = !c.failed;
            }
            const int status = errcode;
            dbi_unlock(h, 0);
            errcode = status;
            break;
        }
        default:
            break;
    }
    return c.basis;
}

bool aus_stock_tax_failed() { return cache().failed; }

int aus_tax_basis_parse(aus_tax_basis* basis, const char* text) {
    aus_tax_basis b;
    const std::string_view t = rtrim(text ? text : "");
    if (!t.empty()) {
        if (!std::strchr("SCW", t[0])) return 0;
        if (t.size() > 1) {
            if (t[1] != '+' && t[1] != '-') return 0;
            double pct = 0;
            for (size_t i = 2; i < t.size(); ++i) {
                if (!std::isdigit(static_cast<unsigned char>(t[i]))) return 0;
                pct = pct * 10 + (t[i] - '0');
            }
            b.percent = t[1] == '-' ? -pct : pct;
        }
        b.letter = t[0];
    }
    if (basis) *basis = b;
    return -1;
}

int aus_tax_basis_valid(const char* text) { return aus_tax_basis_parse(nullptr, text); }
