/*
 * Builds the cash history summary row from a raw cash record and writes, rewrites or erases it in
 * the summary table. Storing and erasing first ask kept, so an unwanted record opens no table. A
 * summary object then builds row and key and opens the table, and find reads that key before the
 * table is changed.
 */
#include "records/tables/cash_history.h"

#include <cstring>
#include <iterator>

#include "platform/base/globals.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"

namespace {

// Where each field of the summary comes from in the cash record.
struct summary_field {
    int to, from, width;
    bool text;
};

constexpr summary_field summary_fields[] = {
    {0, 0, 24, false},     {25, 30, 10, true},   {35, 40, 4, true},     {39, 44, 34, true},
    {73, 78, 10, true},    {83, 88, 4, true},    {87, 92, 12, true},    {99, 104, 2, true},
    {101, 106, 8, false},  {109, 114, 8, false}, {117, 122, 8, false},  {133, 138, 8, false},
    {141, 146, 8, false},  {149, 154, 8, false}, {157, 844, 2, true},   {159, 846, 11, true},
    {170, 857, 11, true},  {181, 868, 11, true}, {192, 879, 11, true},  {203, 890, 9, true},
    {212, 899, 9, true},   {221, 908, 1, false}, {222, 1467, 4, true},  {226, 1471, 9, true},
    {235, 1480, 3, true},  {238, 1483, 5, true}, {243, 1488, 1, false}, {244, 1489, 8, false},
    {252, 1807, 17, true},
};
static_assert(summary_fields[std::size(summary_fields) - 1].to + 17 == SLCASHH_LENGTH);

// The project is asked first, and the five compared bytes include the NUL, so "/0012" does not
// match.
bool kept(const void* cash) {
    return using_da0848() != 0 && std::memcmp(static_cast<const char*>(cash) + 24, "/001", 5) == 0;
}

}  // namespace

void slcashh_build(const void* cash, void* row) {
    const char* in = static_cast<const char*>(cash);
    char* out = static_cast<char*>(row);
    std::memset(out, '0', SLCASHH_LENGTH);
    for (const auto& f : summary_fields) {
        size_t n = static_cast<size_t>(f.width);
        if (f.text) {
            // A text is copied with its NUL: "ABC" in a width of 10 has len 3 and copies 4 bytes,
            // leaving six of the fill. A text that fills its width gets no NUL.
            const size_t len = strnlen(in + f.from, n);
            if (len < n) n = len + 1;
        }
        std::memcpy(out + f.to, in + f.from, n);
    }
}

namespace {

// The summary row of a cash record and its key, and the summary's table
// handle in slot 2.
struct summary {
    char row[SLCASHH_LENGTH];
    char key[SLCASHH_LENGTH + 1];
    char scratch[SLCASHH_LENGTH];
    int handle;

    explicit summary(const void* cash) {
        slcashh_build(cash, row);
        std::memcpy(key, row, SLCASHH_LENGTH);
        key[SLCASHH_LENGTH] = '\0';
        handle = FileOpen(SLCASHH_FILE, 2);
    }
    // The status of reading the summary's key.
    int find() { return ARead(handle, 1, key, 1, 0, scratch, SLCASHH_LENGTH); }
};

}  // namespace

void slcashh_store(const void* cash) {
    if (!kept(cash)) return;
    summary s(cash);
    const int found = s.find();
    // Any other negative status writes nothing.
    if (found == MISSING)
        AWrite(s.handle, s.row, SLCASHH_LENGTH, 1);
    else if (found >= 0)
        ARewrite(s.handle, s.row, SLCASHH_LENGTH, 1);
}

void slcashh_erase(const void* cash) {
    if (!kept(cash)) return;
    summary s(cash);
    // The read by key comes first, since AErase gets no key and works on the row just read.
    if (s.find() >= 0) AErase(s.handle);
}
