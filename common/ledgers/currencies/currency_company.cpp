// Currencies and currency types of another company, for the programs that
// post or print across companies. The last currency and the last type
// read are kept with the company and code they belong to.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

using namespace currency_detail;

namespace {

struct company_record {
    bool valid = false;  // false forces the first read
    std::string company, code;
    int found = 0;
    currency_rec record{};
};

company_record& last_currency() {
    static company_record r;
    return r;
}
company_record& last_type() {
    static company_record r;
    return r;
}

std::string company_of(const char* company) { return std::string(trim(company ? company : "")); }

// A system key of another company, trailing blanks cut: true when read.
bool company_key(const std::string& company, const char* name, std::string& value) {
    const int saved = errcode;
    char text[32] = "";
    const bool found = co_syskey(company.c_str(), name, text, 0) != 0;
    errcode = saved;
    if (found) value = text;
    return found;
}

// Opens the company's cencur.m (the current company's for ""): -1 when
// that company or its table does not exist.
int open_cencur(const std::string& company) {
    int handle = -1;
    if (!company.empty()) return co_open_table(company.c_str(), nullptr, "cencur.m", 0, &handle, 0, 0);
    std::string path = std::string(rtrim(syskey_get("CEFILESDD", "00")));
    if (!path.empty() && path.back() != '/') path += '/';
    path += "cencur.m";
    AOpen(path.c_str(), nullptr, 0, &handle, 1, 0);
    return handle;
}

// Reads key on key number keyno of the company's cencur.m.
int read_cencur_of(const std::string& company, const std::string& key, int keyno, currency_rec* record) {
    dbi_handle cencur(open_cencur(company));
    if (!cencur.ok()) return 0;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    const int found = ARead(cencur.get(), DBI_EQUAL, k, keyno, 0, record, sizeof *record) >= 0 ? 1 : 0;
    const int status = errcode;
    cencur.reset();
    errcode = status;
    if (!found) std::memset(record, 0, sizeof *record);
    return found;
}

// Reads a row of a pair table in the company's directory.
int read_pair_table_of(const std::string& company, int file, const std::string& key, void* row) {
    char dir[512];
    if (!co_path(company.c_str(), "CEFILESDD", dir, sizeof dir)) return 0;
    FileOpenCompany(company.c_str(), file, 1, 1);
    const int found = pair_table_read(file, 1, key, row) ? 1 : 0;
    const int status = errcode;
    FileClosex(file, 1);
    errcode = status;
    return found;
}

// The record of a code of another company: read afresh unless it is the
// one kept from the last call.
template <class Read>
int remembered(company_record& last, const std::string& company, const std::string& code, currency_rec* record,
               Read read) {
    if (!(last.valid && last.company == company && same(last.code, code))) {
        last.record = currency_rec{};
        last.found = read(&last.record);
        last.valid = true;
        last.company = company;
        last.code = code;
    }
    *record = last.record;
    return last.found;
}

// Runs read over the current company's cencur.m opened afresh (over no
// handle with the pair tables) and closes it again.
template <class Read>
int with_own_cencur(Read read) {
    if (pair_family()) return read(-1);
    dbi_handle cencur(open_cencur(""));
    const int found = read(cencur.get());
    if (cencur.ok()) {
        const int status = errcode;
        cencur.reset();
        errcode = status;
    }
    return found;
}

}  // namespace

void currency_detail::company_cache_forget() {
    last_currency() = company_record{};
    last_type() = company_record{};
}

int curr_read_company(const char* company, const char* code, currency_rec* record) {
    const std::string co = company_of(company);
    if (co.empty()) {
        char c[4] = {};
        field_set(c, code ? code : "");
        return with_own_cencur([&](int h) { return currency_read(h, c, record); });
    }
    std::string want = padded(code ? code : "", 3);
    if (blank(want)) {
        std::string base;
        if (!company_key(co, "BASECURR", base)) {
            std::memset(record, 0, sizeof *record);
            return 0;
        }
        want = padded(base, 3);
    }
    return remembered(last_currency(), co, want, record, [&](currency_rec* r) {
        if (!using_currency_pair_tables_for(co.c_str())) return read_cencur_of(co, want, 2, r);
        cecucod_row row{};
        const int found = read_pair_table_of(co, FILE_CECUCOD, want, &row);
        if (found) curr_record_from_cecucod(r, &row);
        return found;
    });
}

int curr_decimals_company(const char* company, const char* code) {
    const std::string co = company_of(company);
    if (co.empty()) return curr_decimals(code);
    currency_rec record{};
    if (!blank(code) && curr_read_company(company, code, &record)) return record.decimals;
    std::string local;
    if (company_key(co, "LOCALDEC", local)) return std::atoi(local.c_str());
    return 0;
}

int curr_type_read_company(const char* company, const char* type, currency_rec* record) {
    const std::string co = company_of(company);
    if (co.empty()) return with_own_cencur([&](int h) { return currency_type_read(h, type, record); });
    const std::string want = padded(type ? type : "", 2);
    return remembered(last_type(), co, want, record, [&](currency_rec* r) {
        if (blank(want)) return 0;
        if (!using_currency_pair_tables_for(co.c_str())) return read_cencur_of(co, want, 3, r);
        cecutyp_row row{};
        const int found = read_pair_table_of(co, FILE_CECUTYP, want, &row);
        if (found) curr_type_record_from_cecutyp(r, &row);
        return found;
    });
}
