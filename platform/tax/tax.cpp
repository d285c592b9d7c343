#include "platform/tax/tax.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/tax/tax_tables.h"

namespace {

// Offsets of the callers' rows.
constexpr size_t HX_SHIP_TO = 258, HX_SHIP_TO_IN_CITY = 317;
constexpr size_t LINE_TYPE = 16, LINE_VALUE = 250, LINE_VAT_IND = 437, LINE_VAT = 443, LINE_VAT_RATE = 451,
                 LINE_VAT2 = 708, LINE_VAT2_RATE = 716;
constexpr size_t LX_SHIP_FROM = 384, LX_SHIP_FROM_ICI = 407;

double get_double(const char* row, size_t at) {
    double d;
    std::memcpy(&d, row + at, sizeof d);
    return std::isfinite(d) ? d : 0.0;
}

void put_double(char* row, size_t at, double d) { std::memcpy(row + at, &d, sizeof d); }

bool blank(std::string_view s) { return rtrim(s).empty(); }

int fail(tax_work* work, const std::string& why) {
    if (work) field_set(work->reason, why);
    return 0;
}

// The words of a text, upper-cased, joined by one blank.
std::string words_upper(std::string_view s) {
    std::string r;
    bool gap = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            gap = !r.empty();
            continue;
        }
        if (gap) r += ' ';
        gap = false;
        r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return r;
}

const char* or_empty(const char* s) { return s ? s : ""; }

}  // namespace

int ConnectTAXHandles() { return tax_tables_open() ? 1 : 0; }

int DisconnectTAXHandles() {
    tax_tables_close();
    return 1;
}

int CalculateOrderTax(const char* header, const char* header_x, char* line, const char* line_x, tax_work* work,
                      int mode, const char* document) {
    (void)header;
    if (work) {
        std::memset(work, 0, sizeof *work);
        work->mode = mode;
        field_set(work->document, field_text(or_empty(document), sizeof work->document));
    }
    if (!line) return fail(work, fmsg("tax_no_jurisdiction", ""));
    if (line[LINE_TYPE] == 'C') return 1;  // a comment carries no tax

    // The destination's jurisdiction when the order has one, else the origin's.
    std::string geo;
    char in_city = 'N';
    if (header_x && !blank(field_text(header_x + HX_SHIP_TO, 12))) {
        geo = std::string(rtrim(field_text(header_x + HX_SHIP_TO, 12)));
        in_city = header_x[HX_SHIP_TO_IN_CITY];
    } else if (line_x && !blank(field_text(line_x + LX_SHIP_FROM, 12))) {
        geo = std::string(rtrim(field_text(line_x + LX_SHIP_FROM, 12)));
        in_city = line_x[LX_SHIP_FROM_ICI];
    }
    if (geo.empty()) return fail(work, fmsg("tax_no_jurisdiction", rtrim(field_text(line, 10))));
    if (!tax_tables_open()) return fail(work, fmsg("tax_tables_missing"));
    taxjur_row jur;
    if (!taxjur_read(geo, jur)) return fail(work, fmsg("tax_unknown_geo", geo));

    const bool city = in_city == 'Y' || in_city == 'y';
    const double state_rate = jur.state_rate, county_rate = jur.county_rate, city_rate = city ? jur.city_rate : 0.0;
    const double first_rate = std::isfinite(state_rate) ? state_rate : 0.0;
    const double second_rate = (std::isfinite(county_rate) ? county_rate : 0.0) +
                                (std::isfinite(city_rate) ? city_rate : 0.0);
    const double value = get_double(line, LINE_VALUE);
    // Tax inside the value is taken out of it over the whole rate; a zero
    // total rate takes nothing.
    const double over = line[LINE_VAT_IND] == 'Y' ? 100.0 + first_rate + second_rate : 100.0;
    const double first = over != 0.0 ? pellround(value * first_rate / over, 2) : 0.0;
    const double second = over != 0.0 ? pellround(value * second_rate / over, 2) : 0.0;
    put_double(line, LINE_VAT, first);
    put_double(line, LINE_VAT_RATE, first_rate);
    put_double(line, LINE_VAT2, second);
    put_double(line, LINE_VAT2_RATE, second_rate);
    if (work) {
        field_set(work->geo_code, geo);
        field_set(work->state_code, rtrim(field_text(jur.state_code)));
        field_set(work->county_code, rtrim(field_text(jur.county_code)));
        field_set(work->city_code, rtrim(field_text(jur.city_code)));
        work->in_city = city ? 'Y' : 'N';
        work->rates[0] = first_rate;
        work->rates[1] = std::isfinite(county_rate) ? county_rate : 0.0;
        work->rates[2] = std::isfinite(city_rate) ? city_rate : 0.0;
        work->amounts[0] = first;
        work->amounts[1] = second;
        work->base = value;
    }
    return 1;
}

int SetPostCode(const char* line, char* part1, char* part2, const char* layout) {
    if (part1) field_set(part1, TAX_POSTCODE_PART, "");
    if (part2) field_set(part2, TAX_POSTCODE_PART, "");
    const std::string_view text = rtrim(or_empty(line));
    const size_t start = text.find_last_of(" \t");
    const std::string_view word = start == std::string_view::npos ? text : text.substr(start + 1);
    if (word.empty()) return 0;
    std::string_view l = rtrim(or_empty(layout));
    if (l.empty()) l = "99999-9999";
    const size_t dash = word.find('-');
    const size_t layout_dash = l.find('-');
    std::string_view first = word, second = "";  // never a view without data: it is copied
    if (dash != std::string_view::npos) {
        first = word.substr(0, dash);
        second = word.substr(dash + 1);
    } else if (layout_dash != std::string_view::npos && word.size() == l.size() - 1) {
        first = word.substr(0, layout_dash);
        second = word.substr(layout_dash);
    }
    if (first.empty() || first.size() >= static_cast<size_t>(TAX_POSTCODE_PART) ||
        second.size() >= static_cast<size_t>(TAX_POSTCODE_PART))
        return 0;
    if (part1) field_set(part1, TAX_POSTCODE_PART, first);
    if (part2) field_set(part2, TAX_POSTCODE_PART, second);
    return 1;
}

int ValidAddress(const char* line2, const char* line3, const char* line4, const char* part1, const char* part2,
                 char* geo_code, int, void*) {
    if (geo_code) field_set(geo_code, TAX_GEO_CODE, "");
    const std::string_view postcode = trim(or_empty(part1));
    if (postcode.empty()) return 0;
    taxgeo_row row;
    if (!taxgeo_read(postcode, trim(or_empty(part2)), row) && !taxgeo_read(postcode, "", row)) return 0;
    const std::string city = words_upper(field_text(row.city));
    if (!city.empty()) {
        bool found = false;
        for (const char* l : {line2, line3, line4})
            if (words_upper(or_empty(l)).find(city) != std::string::npos) found = true;
        if (!found) return 0;
    }
    const std::string_view geo = rtrim(field_text(row.geo_code));
    if (geo.empty()) return 0;
    if (geo_code) field_set(geo_code, TAX_GEO_CODE, geo);
    return 1;
}

int GetCountryInd(const char* customer) {
    char country[5];
    if (!customer || !taxcust_country(customer, country)) return 0;
    int missing = 0;
    const int saved = errcode;
    const std::string home(rtrim(syskey("COUNTRY", SYSKEY_TRIM, nullptr, &missing)));
    errcode = saved;
    return !missing && _scomp(home, country) == 0 ? 1 : 2;
}

int TaxFormatAddress(int country_ind, const char* line1, const char* line2, const char* line3, const char* line4,
                     const char* line5, char* out) {
    (void)line1;
    (void)line2;
    if (!out) return 0;
    field_set(out, TAX_ADDRESS, "");
    if (country_ind == 0) return 0;
    std::string joined;
    for (const char* l : {line3, line4, line5}) {
        const std::string w = words_upper(or_empty(l));
        if (w.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += w;
    }
    field_set(out, TAX_ADDRESS, joined);
    return 1;
}

namespace {

template <class F>
std::string jurisdiction_text(std::string_view geo, F field) {
    taxjur_row row;
    if (!taxjur_read(trim(geo), row)) return {};
    return std::string(rtrim(field(row)));
}

}  // namespace

std::string GetChgStateCode(std::string_view g) {
    return jurisdiction_text(g, [](const taxjur_row& r) { return field_text(r.state_code); });
}
std::string GetChgCountyCode(std::string_view g) {
    return jurisdiction_text(g, [](const taxjur_row& r) { return field_text(r.county_code); });
}
std::string GetChgCityCode(std::string_view g) {
    return jurisdiction_text(g, [](const taxjur_row& r) { return field_text(r.city_code); });
}
std::string GetChgStateDesc(std::string_view g) {
    return jurisdiction_text(g, [](const taxjur_row& r) { return field_text(r.state_desc); });
}
std::string GetChgCountyDesc(std::string_view g) {
    return jurisdiction_text(g, [](const taxjur_row& r) { return field_text(r.county_desc); });
}
std::string GetChgCityDesc(std::string_view g) {
    return jurisdiction_text(g, [](const taxjur_row& r) { return field_text(r.city_desc); });
}
