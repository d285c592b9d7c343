// The sales-analysis discount rows of invoiced lines (opsadisc.m).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/sales_analysis/sales_analysis.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/charge_repository.h"
#include "tables/sales_discount_analysis.h"

namespace {

// Where the detail row keeps the fields of the discount key.
constexpr int SA_CUSTOMER = 0;
// Each offset is the one before plus that field's width: 0 + 10, 10 + 4, 14 + 22 = 36 for the day,
// then four bytes of day to reach 40.
constexpr int SA_WAREHOUSE = 10;
constexpr int SA_PRODUCT = 14;
constexpr int SA_DAY = 36;
constexpr int SA_SEQUENCE = 40;
constexpr int SA_SEQUENCE_LEN = 7;

// The fields lie back to back, so the width keeps a full field from running into the next one.
std::string text_at(const char* record, int offset, int width) { return std::string(field_text(record + offset, width)); }

}  // namespace

int opdsc_sa_discounts_write(const char* line_key, const char* sa_record) {
    char entity[CG_ENTITY_LEN + 1] = {};
    std::snprintf(entity, sizeof entity, "%-14.14s", line_key ? line_key : "");
    const bool credit = std::strncmp(entity, "CN", 2) == 0;
    // The day is four binary bytes inside a character record, so it is copied out instead of being
    // read through a cast pointer.
    int32_t day = 0;
    std::memcpy(&day, sa_record + SA_DAY, sizeof day);
    const std::string customer = text_at(sa_record, SA_CUSTOMER, 10);
    const std::string warehouse = text_at(sa_record, SA_WAREHOUSE, 4);
    const std::string product = text_at(sa_record, SA_PRODUCT, 22);
    const std::string sequence = text_at(sa_record, SA_SEQUENCE, SA_SEQUENCE_LEN);
    int written = 0;
    int first = 1;
    cgrepos_row entry{};
    while (CGRepNext(3, 'Y', "DISC", "OPORD", entity, &entry, &first)) {
        if (rtrim(field_text(entry.chg_type)) == "FOC") continue;
        opsadisc_row row{};
        // Day numbers and sequences have six digits.
        char key[96];
        // The parts come to 8 + 2 + 20 + 6 + 6 + 6 = 48 characters, narrower than the fields read
        // above: customer gives eight of its ten, product twenty of its 22. Day 1234 and the first
        // row give "001234" and "000001". Skipped "FOC" entries do not advance the counter, so the
        // numbers have no gaps.
        std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s%06ld%-6.6s%06d", customer.c_str(), warehouse.c_str(),
                      product.c_str(), static_cast<long>(day), sequence.c_str(), written + 1);
        std::snprintf(row.sa_key, sizeof row.sa_key, "%.48s", key);
        const std::string scheme(entry.repos_key2 + 6, CG_SCHEME_LEN);
        std::snprintf(row.scheme, sizeof row.scheme, "%s", scheme.c_str());
        row.amount = credit ? -entry.basecurrval : entry.basecurrval;
        std::snprintf(row.text, sizeof row.text, "%s", std::string(field_text(entry.basecurrqual)).c_str());
        errcode = 0;
        // A failed write that left no negative status is given DBI_ERROR, so -1 comes with an
        // error in errcode. Rows written earlier in the loop are not taken back here.
        if (!FileWrite(OPSADISC_FILE, 2, &row, 0) || errcode < 0) {
            if (errcode >= 0) errcode = DBI_ERROR;
            return -1;
        }
        ++written;
    }
    errcode = 0;
    return written;
}
