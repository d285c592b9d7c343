/*
 * Answers look-ups on ledger tables, leaving the status of table reads in the global errcode
 * beside the returned answer. The suspense check goes from system keys to the mapping row and from
 * there to the nominal master, and stops at the first step that fails. The customer table's handle
 * and path outlive a call, while the mapping and nominal tables opened here are closed before the
 * answer is given.
 */
#include "common/ledgers/batches/ledger_lookups.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int kNlmastFile = 244;
constexpr int kNlmastRow = 1192;
// The row's key fills bytes 0 to 31 (4 + 4 + 8 + 16), so one byte lies between it and the mapped
// code.
constexpr int kMappedCodeAt = 33;
constexpr int kNominalCode = 16;
constexpr int kPoinvhaFile = 397;
constexpr int kPoinvhaSlot = 4;
constexpr int kPoinvhaRow = 499;
constexpr int kPlreghstFile = 212;
constexpr int kSuffixAt = 25;
constexpr int kShortCode = 10;

std::string key_text(const char* name) { return std::string(rtrim(std::string_view(syskey_get(name, "00")))); }

void set_message(char* message, const char* key) {
    // Thirteen bytes hold the longest key, no_code_susp, and its NUL.
    if (message) std::snprintf(message, 13, "%s", key);
}

// The mapped nominal code of a mapping row as a key of nlmast.m.
void mapped_key(const char* row, char (&key)[256]) {
    std::memset(key, 0, sizeof key);
    std::snprintf(key, kNominalCode + 1, "%-16.16s", row + kMappedCodeAt);
}

}  // namespace

bool vl_map_read(const char* plan, const char* map_code, const char* company, const char* code, int handle,
                 char* row) {
    char key[256] = {};
    // Each part is padded or cut to its fixed width, so a short code such as 4000 still starts at
    // byte 16.
    std::snprintf(key, sizeof key, "%-4.4s%-4.4s%-8.8s%-16.16s", plan ? plan : "", map_code ? map_code : "",
                  company ? company : "", code ? code : "");
    errcode = dbi_read(handle, DBI_EQUAL, key, 1, 0, row, VL_MAP_ROW);
    return errcode >= 0;
}

bool vl_nominal_exists(const char* row, const char* company) {
    char key[256];
    mapped_key(row, key);
    std::array<char, kNlmastRow> nominal{};
    if (!company || rtrim(std::string_view(company)).empty()) {
        FileRead(kNlmastFile, 1, 'D', 1, key, 0, nominal.data(), 0);
        return errcode >= 0;
    }
    dbi_handle nlmast;
    co_open_table(company, nullptr, "nlmast.m", 0, nlmast.out(), 0, 0);
    if (!nlmast.ok()) return false;
    const int status = ARead(nlmast.get(), DBI_EQUAL, key, 1, 0, nominal.data(), kNlmastRow);
    nlmast.reset();
    // Set again after the table is released, so that the caller sees the read's status whatever
    // the close does to errcode.
    errcode = status;
    return status >= 0;
}

int vl_suspense_check(const char* code, char* message) {
    set_message(message, "");
    const std::string action = key_text("NLSUSPACT");
    // The comparison is case-sensitive: "stop" leaves the control off, and no table is opened.
    if (action != "STOP" && action != "WARN") return VL_SUSPENSE_OK;
    const std::string plan = key_text("VLMAPPLAN");
    const std::string map_code = key_text("VLMAPCODE");
    const std::string map_company = key_text("VLMAPCOMP");
    char path[512];
    buildpath(path, "GCFILESDD", "gclist.m");
    // An empty path is not opened; it takes the same failure branch as an open that fails.
    dbi_handle map_table(path[0] ? dbi_open(path, 0, 0, 0) : DBI_ERROR);
    const int handle = map_table.get();
    std::array<char, VL_MAP_ROW> row{};
    // A mapping table that cannot be opened maps nothing: the posting is
    // stopped or warned about as for a code without a mapping.
    if (handle < 0 || !vl_map_read(plan.c_str(), map_code.c_str(), map_company.c_str(), code, handle, row.data())) {
        map_table.reset();
        set_message(message, "no_map_susp");
        return VL_SUSPENSE_FAIL;
    }
    const std::string company = key_text("VLCOMPANY");
    const bool exists = vl_nominal_exists(row.data(), company.c_str());
    // Kept across the close of the mapping table, as in vl_nominal_exists.
    const int status = errcode;
    map_table.reset();
    errcode = status;
    if (!exists) {
        set_message(message, "no_code_susp");
        return VL_SUSPENSE_FAIL;
    }
    return VL_SUSPENSE_OK;
}

namespace {
int slcust_handle = -1;
std::string slcust_path;
}  // namespace

int slcust_file_gen(int operation, int value) {
    // Asking to open while a handle is held matches no branch and returns that handle.
    if (operation == 1 && slcust_handle < 0) {
        if (slcust_path.empty()) {
            char path[512];
            slcust_path = buildpath(path, "SLFILESDD", "slcust.m");
        }
        int handle = -1;
        AOpen(slcust_path.c_str(), nullptr, 0, &handle, 1, 0);
        slcust_handle = handle >= 0 ? handle : -1;
        // A handle the runtime closes (close of every table) must not be
        // handed out again: it may by then belong to another table.
        if (slcust_handle >= 0) HandleResetOnClose(&slcust_handle, nullptr);
    } else if (operation == 2 && slcust_handle >= 0) {
        // The customer table stays open across calls until asked to close.
        dbi_close(slcust_handle, 0);
        // A handle taken over by operation 4 was not registered here for the reset on close, so it
        // is cleared explicitly.
        slcust_handle = -1;
    } else if (operation == 4) {
        // Stored without opening or checking anything; -1 makes the next operation 1 open the
        // table again.
        slcust_handle = value;
    }
    return slcust_handle;
}

int poinvha_remove(const char* key) {
    char k[256] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    std::array<char, kPoinvhaRow> row{};
    if (!FileRead(kPoinvhaFile, kPoinvhaSlot, 'D', 1, k, 1, row.data(), 0)) return 0;
    const bool erased = FileErase(kPoinvhaFile, kPoinvhaSlot) != 0;
    // The read took a lock, which has to be released when the row stays.
    if (!erased) FileUnlock(kPoinvhaFile, kPoinvhaSlot);
    return erased ? -1 : 0;
}

namespace {
bool read_history(char* key, char* row, void* x, int handle) {
    FileReadx(kPlreghstFile, -1, handle, 'D', 1, key, 0, row, x, 0, PLREGHST_ROW, PLREGHST_EXT);
    return errcode >= 0;
}
}  // namespace

// Tries '0' first, then each higher character until a read fails. With '0', '1' and '3' on file,
// '2' is missing, so the search ends at '1' and the answer is 1; the row with '3' is not reached.
int plreghst_next_suffix(const char* key, char* row, void* x, int handle) {
    char given[256] = {};
    std::snprintf(given, sizeof given, "%s", key ? key : "");
    // Reads work on this copy, so the caller's key stays unchanged and can be restored from given.
    char probe[256];
    std::memcpy(probe, given, sizeof probe);
    probe[kSuffixAt] = '0';
    if (!read_history(probe, row, x, handle)) {
        std::memcpy(probe, given, sizeof probe);
        return read_history(probe, row, x, handle) ? 1 : 0;
    }
    const auto high = static_cast<unsigned char>(HighChar());
    // Unsigned, because a high character above 127 would be negative where char is signed and the
    // loop would not run.
    auto last = static_cast<unsigned char>(row[kSuffixAt]);
    for (unsigned char c = '0'; c < high;) {
        probe[kSuffixAt] = static_cast<char>(++c);
        if (!read_history(probe, row, x, handle)) break;
        last = static_cast<unsigned char>(row[kSuffixAt]);
    }
    const int answer = last == high ? 2 : 1;
    std::memcpy(probe, given, sizeof probe);
    // Probing has overwritten row and x, so the given key is read again. Its result does not alter
    // the answer: with only '0' on file and '5' given, the answer is still 1.
    read_history(probe, row, x, handle);
    return answer;
}

int short_code_check(int handle, ll_list* /*list*/, const char* key, int /*show*/) {
    char prefix[kShortCode + 1] = {};
    // Shorter keys are padded with blanks, so "ZZ" matches only keys with eight blanks after it.
    std::snprintf(prefix, sizeof prefix, "%-10.10s", key ? key : "");
    char k[256] = {};
    std::memcpy(k, prefix, kShortCode);
    // Positioned where the prefix stands, then row by row while it holds.
    int status = dbi_read(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    // Without an exact match the walk starts at the next row. The loop compares k, so it relies on
    // each read putting the found key there.
    if (status < 0) status = dbi_read(handle, DBI_NEXT, k, 1, 0, nullptr, 0);
    while (status >= 0 && std::strncmp(k, prefix, kShortCode) == 0) status = dbi_read(handle, DBI_NEXT, k, 1, 0, nullptr, 0);
    return 0;
}
