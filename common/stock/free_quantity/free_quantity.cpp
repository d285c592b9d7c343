/*
 * Turns a formula such as P-A+D into two parallel strings, letters and signs, and later walks them
 * over a stock record to add up its quantities. Parsing alone decides which letters are in force;
 * evaluation does not ask again and counts an unknown letter as zero. The quantities come from the
 * record, from other stock routines or from a scan of the requisition tables made here. Evaluation
 * and scan both put errcode back, so a caller's error state survives them. Rounding up is
 * independent of the rest and works on printed digits.
 */
#include "common/stock/free_quantity/free_quantity.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservations.h"
#include "common/stock/stock_status/stock_status.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

// H needs both switches and V just the second, so a formula that parses at one site can be refused
// at another.
bool letter_in_force(char c) {
    switch (c) {
        case 'A': case 'B': case 'D': case 'F': case 'P': case 'R': case 'U': case 'Y': return true;
        case 'H': return using_da0545() && using_pr_da0558();
        case 'V': return using_pr_da0558() != 0;
        default: return false;
    }
}

// The stock key of the record, 22 characters.
std::string stock_key_of(const stock_row& r) {
    return std::string(reinterpret_cast<const char*>(&r), STOCK_KEY_LENGTH);
}

// The requisition directory, read once for the process, with its '/'.
const std::string& requisition_dir() {
    // Kept for the life of the process: a change of POFILESDD is seen by programs started later.
    static std::string dir;
    static bool read = false;
    if (!read) {
        char path[256];
        std::snprintf(path, sizeof path, "%s", std::string(rtrim(syskey_get("POFILESDD", "01"))).c_str());
        PathEndSlash(path);
        dir = path;
        read = true;
    }
    return dir;
}

// A table of the requisition directory opened by path for one call.
struct requisition_table {
    dbi_handle table;
    explicit requisition_table(const char* name) {
        const std::string path = requisition_dir() + name;
        // A failed open is not reported here; the caller finds it as a negative handle().
        AOpen(path.c_str(), nullptr, 0, table.out(), 0, 0);
    }
    int handle() const { return table.get(); }
};

}  // namespace

int fqty_formula_parse(const char* formula, char* letters, char* signs) {
    size_t n = 0;
    char sign = 0;        // the sign waiting for the next letter
    bool after_letter = false;
    for (int i = 0; formula && i < 30 && formula[i]; ++i) {
        const char c = formula[i];
        if (c == ' ') continue;
        if (c == '+' || c == '-') {
            // A sign is taken at the very start or straight after a letter, so the second sign of
            // "P--A" is refused.
            if (i != 0 && !after_letter) return 0;
            sign = c;
            after_letter = false;
            continue;
        }
        if (!letter_in_force(c)) return 0;
        if (after_letter) return 0;
        letters[n] = c;
        // Only the first letter can come without a sign, because two letters in a row are refused
        // above.
        signs[n] = sign ? sign : '+';
        ++n;
        sign = 0;
        after_letter = true;
    }
    // The ends are written on success alone. After a refusal the outputs may hold part of the
    // formula without an end and must not be read.
    letters[n] = signs[n] = '\0';
    return -1;
}

double fqty_formula_eval(const char* letters, const char* signs, const stock_row& r) {
    const int kept = errcode;
    double free = 0;
    for (size_t i = 0; letters && letters[i]; ++i) {
        double q = 0;
        int status = 0;
        switch (letters[i]) {
            case 'A': q = spall_allocated_total(r); break;
            case 'B': q = r.back_order_qty - wobo_quantity(stock_key_of(r).c_str()); break;
            case 'D': q = r.on_order_qty; break;
            case 'F': q = r.forward_order_qty; break;
            case 'H': q = stock_status_qty(stock_key_of(r).c_str()); break;
            case 'P': q = r.units; break;
            case 'R': q = req_outstanding_qty(r); break;
            case 'U': q = r.uninspected; break;
            case 'V': q = st_resv_item_total(stock_key_of(r).c_str(), &status); break;
            // The yield is a percentage: 10 uninspected at a yield of 90 count as 9.
            case 'Y': q = r.uninspected * r.inspection_yield / 100; break;
            default: break;
        }
        if (signs[i] == '+') free += q;
        else if (signs[i] == '-') free -= q;
    }
    errcode = kept;
    return free;
}

double req_outstanding_qty(const stock_row& record) {
    const int kept = errcode;
    const char* row_bytes = reinterpret_cast<const char*>(&record);
    const std::string product(row_bytes + 2, STOCK_KEY_LENGTH - 2);
    double total = 0;
    {
        // The inner block closes before errcode is put back, so anything the two handles do to it
        // on leaving is undone as well.
        requisition_table heads("poreq.m");
        requisition_table lines("poreqd.m");
        if (heads.handle() >= 0 && lines.handle() >= 0) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-20.20s", product.c_str());
            poreqd_row line{};
            // An exact match is the first row; otherwise the scan starts after
            // where the key would stand.
            int mode = dbi_read(lines.handle(), DBI_EQUAL, key, 2, 0, &line, sizeof line) >= 0 ? 0 : DBI_NEXT;
            // Mode 0 means the exact read has already filled line, so the first round reads
            // nothing; later rounds fetch the next row. The walk stops at the first row of another
            // product.
            for (; (mode == 0 || dbi_read(lines.handle(), DBI_NEXT, nullptr, 2, 0, &line, sizeof line) >= 0) &&
                   _scomp(field_text(line.product_code), product) == 0;
                 mode = DBI_NEXT) {
                // Rows of other warehouses lie among the wanted ones, so they are skipped without
                // ending the walk. Their headers are not looked up, so a missing one does no harm.
                if (std::memcmp(line.warehouse, row_bytes, 2) != 0) continue;
                char number[RECORD_KEY_MAX + 1] = {};
                std::snprintf(number, sizeof number, "%-10.10s", line.requisition_number);
                poreq_row head{};
                if (dbi_read(heads.handle(), DBI_EQUAL, number, 1, 0, &head, sizeof head) < 0)
                    aborterr(fmsg("header_missing", std::string(rtrim(number))));
                if (head.current_status >= '0' && head.current_status <= '4') total += line.stock_quantity;
            }
        }
    }
    errcode = kept;
    return total;
}

double roundup(double value, int decimals) {
    if (!std::isfinite(value)) return 0;
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    const bool negative = value < 0;
    char text[400];
    // The leading 0 leaves room for a carry: 9.995 at 2 prints as "09.995", loses the 5 and
    // becomes "10.00". Printing rounds first, so 1.2301 at 2 is "01.230" and stays 1.23.
    std::snprintf(text, sizeof text, "0%.*f", decimals + 1, std::fabs(value));
    size_t len = std::strlen(text);
    if (text[len - 1] != '0') {
        text[--len] = '\0';
        for (size_t i = len; i-- > 0;) {
            if (text[i] == '.') continue;
            if (text[i] == '9') {
                text[i] = '0';
                continue;
            }
            ++text[i];
            break;
        }
    }
    const double up = std::strtod(text, nullptr);
    return negative ? -up : up;
}
