#include "common/contracts/billing/validators.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/units/units.h"
#include "common/contracts/billing/coverage_use.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int FILE_OPSERV = 7;
constexpr int FILE_STOCK = 8;
constexpr int FILE_STQUE = 65;
constexpr int FILE_STOCKR = 153;
constexpr int STOCK_ROW = 1734;
constexpr int STOCK_X = 343;
constexpr int FILE_SLCUST = 18;
constexpr int FILE_RBCONTH = 105;
constexpr int FILE_RBCOVGP = 108;
constexpr int FILE_RBUTYPE = 125;
constexpr int FILE_RBIHIST = 127;
constexpr int DEFAULT_DECIMALS = 2;
constexpr int TEXT = 128;

bool quiet(unsigned flags) { return (flags & RB_QUIET) != 0; }
bool blank_ok(unsigned flags) { return (flags & RB_BLANK_OK) != 0; }

int refuse(unsigned flags, const char* key, const char* label) {
    if (!quiet(flags)) fpopmsg(key, fmsg(label ? label : ""));
    return 0;
}

// The contract-billing key of a contract and a code ("%-15.15s%-10.10s").
std::string contract_key(const char* contract, const char* code) {
    char key[32];
    std::snprintf(key, sizeof key, "%-15.15s%-10.10s", contract ? contract : "", code ? code : "");
    return key;
}

// Reads one row by key through the keyed read; the row or "" when missing.
std::string read_row(int file, int keyno, const std::string& key, int missing) {
    std::string row(static_cast<size_t>(FileRecLen(file)), '\0');
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    if (!FileReadKey(file, keyno, k, row.data(), nullptr, missing, 0)) return "";
    return row;
}

// Copies the text at offset of the row into out (TEXT bytes).
const char* text_of(char* out, const std::string& row, size_t offset) {
    out[0] = '\0';
    if (row.size() > offset) std::snprintf(out, TEXT, "%s", std::string(field_text(row.data() + offset, row.size() - offset)).c_str());
    return out;
}

int int_of(const std::string& row, size_t offset) {
    int32_t v = 0;
    if (row.size() >= offset + 4) std::memcpy(&v, row.data() + offset, 4);
    return v;
}

// A digit system key (0 to 9), or the default after a pop-up.
int syskey_digit(const char* name, int fallback) {
    char value[32] = {};
    if (!syskey_copy(name, value)) {
        poplist({fmsg("system_key_missing", name), fmsg("default_used", fallback)});
        return fallback;
    }
    double d = 0;
    const std::string v(trim(value));
    if (v.empty() || numchk(v, 0, &d) != 0 || d < 0 || d > 9) {
        poplist({fmsg("system_key_invalid", name), fmsg("default_used", fallback)});
        return fallback;
    }
    return static_cast<int>(d);
}

struct formats {
    char num[24] = {};
    char print[24] = {};
    void build(int decimals) {
        if (decimals < 0) {
            std::snprintf(num, sizeof num, "N20.");
            std::snprintf(print, sizeof print, "%%-20f");
        } else {
            std::snprintf(num, sizeof num, "N20.%d", decimals);
            std::snprintf(print, sizeof print, "%%-20.%df", decimals);
        }
    }
};

struct cached_decimals {
    bool known = false;
    int decimals = 0;
    formats f;
};

cached_decimals& cached(cached_decimals& c, const char* key) {
    if (!c.known) {
        c.decimals = key ? syskey_digit(key, DEFAULT_DECIMALS) : 0;
        c.f.build(c.decimals);
        c.known = true;
    }
    return c;
}

cached_decimals perc_cache, value_cache, multunit_cache;

bool multunit_on() {
    return syskey_yes("OP_INSTAL", "00") && rtrim(syskey_get("OPMULTUNIT", "00")) == "MULTIPLE";
}

// The decimals of a unit type, looked up.
int utype_lookup(const char* unit_type) {
    if (!unit_type || rtrim(unit_type).empty()) return 0;
    const std::string row = read_row(FILE_RBUTYPE, 1, std::string(unit_type), 0);
    if (row.empty()) return syskey_int("STQTYDEC", "00");
    char unit[8] = {}, own[4] = {}, out[4] = {};
    std::snprintf(unit, sizeof unit, "%s", std::string(field_text(row.data() + 52, 7)).c_str());
    std::snprintf(own, sizeof own, "%s", std::string(field_text(row.data() + 59, 3)).c_str());
    return unit_decimals(multunit_on() ? 1 : 0, unit, out, own, syskey_int("STQTYDEC", "00"));
}

struct utype_cache {
    bool known = false;
    std::string type;
    int decimals = 0;
};
utype_cache last_utype;

struct format_cache {
    bool known = false;
    std::string type;
    formats f;
};

const formats& type_formats(format_cache& c, const char* unit_type, int (*decimals)(const char*)) {
    if (!unit_type) {
        c.known = false;
        c.f.build(-1);
        return c.f;
    }
    if (!c.known || c.type != unit_type) {
        c.f.build(decimals(unit_type));
        c.type = unit_type;
        c.known = true;
    }
    return c.f;
}

format_cache utype_formats, unit_formats;

}  // namespace

int rb_valid_yesno(char* text, const char* label, unsigned flags) {
    const char c = text ? text[0] : '\0';
    if ((c == '\0' || c == ' ') && blank_ok(flags)) return 1;
    if (!c || !std::strchr("ynYN", c)) return refuse(flags, "yes_no", label);
    s_upcase(text);
    return 1;
}

int rb_valid_char(const char* allowed, char c, const char* label, unsigned flags) {
    if ((c == '\0' || c == ' ') && blank_ok(flags)) return 1;
    if (c && allowed && std::strchr(allowed, c)) return 1;
    if (!quiet(flags)) fpopmsg("invalid_char", fmsg(label ? label : ""), fmsg(allowed ? allowed : ""));
    return 0;
}

int rb_valid_number(const char* text, double* number, int decimals, unsigned flags, const char* label) {
    const bool empty = !text || trim(text).empty();
    if (empty && !blank_ok(flags)) return refuse(flags, "blank", label);
    double value = 0;
    errcode = numchk(text ? text : "", decimals, &value);
    if (errcode != 0) return refuse(flags, "invalid_value", label);
    if (number) *number = value;
    if (empty) return 1;
    if (value == 0 && !(flags & RB_ZERO_OK)) return refuse(flags, "zero", label);
    if (value < 0 && !(flags & RB_NEGATIVE_OK)) return refuse(flags, "negative", label);
    return 1;
}

int rb_covgp_available(const char* contract, const char* group, int report) {
    const std::string row = read_row(FILE_RBCOVGP, 1, contract_key(contract, group), 0);
    bool ok = !row.empty();
    if (ok) {
        gettime();
        const long now = datchk(sysdate);
        const int first = int_of(row, 75), last = int_of(row, 79);
        if (first > 0 && now < first) ok = false;
        if (last > 0 && now > last) ok = false;
    }
    if (!ok && report == -1) fpopmsg("not_available", std::string(rtrim(group ? group : "")));
    return ok ? 1 : 0;
}

int rb_perc_decimals() { return cached(perc_cache, "RBPERCDEC").decimals; }
const char* rb_perc_numfmt() { return cached(perc_cache, "RBPERCDEC").f.num; }
const char* rb_perc_printfmt() { return cached(perc_cache, "RBPERCDEC").f.print; }
int rb_value_decimals() { return cached(value_cache, "STVALDEC").decimals; }
const char* rb_value_numfmt() { return cached(value_cache, "STVALDEC").f.num; }
const char* rb_value_printfmt() { return cached(value_cache, "STVALDEC").f.print; }
int rb_multunit_decimals() { return cached(multunit_cache, nullptr).decimals; }
const char* rb_multunit_numfmt() { return cached(multunit_cache, nullptr).f.num; }
const char* rb_multunit_printfmt() { return cached(multunit_cache, nullptr).f.print; }

int rb_utype_decimals(const char* unit_type) {
    const std::string type = unit_type ? unit_type : "";
    if (!last_utype.known || last_utype.type != type) {
        last_utype.decimals = utype_lookup(unit_type);
        last_utype.type = type;
        last_utype.known = true;
    }
    return last_utype.decimals;
}
const char* rb_utype_numfmt(const char* unit_type) { return type_formats(utype_formats, unit_type, rb_utype_decimals).num; }
const char* rb_utype_printfmt(const char* unit_type) {
    return type_formats(utype_formats, unit_type, rb_utype_decimals).print;
}

int rb_unit_decimals(const char* unit_type) {
    if (!unit_type || rtrim(unit_type).empty()) return syskey_int("RBTIMEDEC", "00");
    return rb_utype_decimals(unit_type);
}
const char* rb_unit_numfmt(const char* unit_type) { return type_formats(unit_formats, unit_type, rb_unit_decimals).num; }
const char* rb_unit_printfmt(const char* unit_type) {
    return type_formats(unit_formats, unit_type, rb_unit_decimals).print;
}

const char* rb_fmt_or_blank(const char* format, double number, int blank_zero) {
    static char out[64];
    out[0] = '\0';
    if (blank_zero && number == 0) return out;
    // The decimals are taken from the format; the format text itself is
    // never handed to the formatter.
    const char* point = format ? std::strchr(format, '.') : nullptr;
    const int decimals = point && std::isdigit(static_cast<unsigned char>(point[1])) ? std::atoi(point + 1) : 6;
    std::snprintf(out, sizeof out, "%-20.*f", std::min(decimals, 9), number);
    return out;
}

const char* rb_yes_no(const char* text) { return _scomp(text ? text : "", "") == 0 ? "Y" : "N"; }

const char* EncodeWarningNumber(int number, int width) {
    static char out[32];
    if (width > 6) poplist({"EncodeWarningNumber size > 6"});
    std::snprintf(out, sizeof out, "%*d", std::clamp(width, 0, 20), number);
    return out;
}

namespace {

// One text of a row; each lookup (Id) keeps its text in a buffer of its own.
template <int Id>
const char* lookup(int file, int keyno, const std::string& key, size_t offset, int missing) {
    static char out[TEXT];
    return text_of(out, read_row(file, keyno, key, missing), offset);
}

std::string text_or_empty(const char* s) { return s ? s : ""; }

}  // namespace

const char* rb_cust_name(const char* customer, int missing) {
    return lookup<1>(FILE_SLCUST, 1, text_or_empty(customer), 20, missing);
}
const char* rb_cust_currency(const char* customer, int missing) {
    return lookup<2>(FILE_SLCUST, 1, text_or_empty(customer), 234, missing);
}
const char* rb_contract_text(const char* contract, int missing) {
    return lookup<3>(FILE_RBCONTH, 1, text_or_empty(contract), 47, missing);
}
const char* rb_contract_bill_to(const char* contract, int missing) {
    return lookup<4>(FILE_RBCONTH, 1, text_or_empty(contract), 97, missing);
}
const char* rb_contract_status(const char* contract, int missing) {
    return lookup<5>(FILE_RBCONTH, 1, text_or_empty(contract), 285, missing);
}
const char* rb_contract_currency(const char* contract, int missing) {
    return lookup<6>(FILE_RBCONTH, 1, text_or_empty(contract), 404, missing);
}
const char* rb_covgp_desc(const char* contract, const char* group, int missing) {
    return lookup<7>(FILE_RBCOVGP, 1, contract_key(contract, group), 26, missing);
}
const char* rb_covgp_currency(const char* contract, const char* group, int missing) {
    return lookup<8>(FILE_RBCOVGP, 1, contract_key(contract, group), 83, missing);
}
const char* rb_stock_desc(const char* product_key, int missing) {
    return lookup<9>(FILE_STOCK, 2, text_or_empty(product_key), 386, missing);
}
const char* rb_service_text(const char* service, int missing) {
    return lookup<10>(FILE_OPSERV, 1, text_or_empty(service), 44, missing);
}

int rb_serial_exists(const char* product, const char* serial, int missing, unsigned flags) {
    const char* s = serial ? serial : "";
    if ((s[0] == '\0' || s[0] == ' ') && blank_ok(flags)) return 1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s", 20, 20, product ? product : "", 20, 20, s);
    return read_row(FILE_STQUE, 2, key, missing).empty() ? 0 : 1;
}

const char* rb_stockr_text(const char* product_key) {
    static char out[TEXT];
    out[0] = '\0';
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", product_key ? product_key : "");
    std::string base(STOCK_ROW, '\0');
    std::string x(STOCK_X, '\0');
    FXMarkColumns(FILE_STOCK, FILE_STOCKR);
    if (FileReadx(FILE_STOCK, 1, -1, 'D', 2, key, 0, base.data(), x.data(), 0, 0, 0)) text_of(out, x, 0);
    return out;
}

int rb_invhist_date(const char* key) {
    std::string row(static_cast<size_t>(FileRecLen(FILE_RBIHIST)), '\0');
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    if (!FileRead(FILE_RBIHIST, 1, 'D', 1, k, 0, row.data(), 0)) return 0;
    return int_of(row, 20);
}

int rb_contc_setting(const char* contract, const char* group) {
    std::string row(RBCONTC_ROW, '\0');
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", contract_key(contract, group).c_str());
    if (!FileRead(FILE_RBCONTC, 1, 'D', 1, k, 0, row.data(), 0)) return 0;
    return int_of(row, 42);
}

int rb_conth_setting(const char* contract) {
    std::string row(static_cast<size_t>(FileRecLen(FILE_RBCONTH)), '\0');
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", contract ? contract : "");
    if (!FileRead(FILE_RBCONTH, 1, 'D', 1, k, 0, row.data(), 0)) return 0;
    return int_of(row, 106);
}

int rb_contract_of_covgp(const char* group, char* contract) {
    char row[RBCONTC_ROW] = {};
    int first = 1;
    while (RBNextCoverageUse(3, group, row, &first)) {
        if (rtrim(field_text(row + 26, 16)).empty()) {
            std::snprintf(contract, 16, "%s", ExtractContract(row, FILE_RBCONTC));
            return 1;
        }
    }
    return 0;
}
