// The sales-tax library: sales tax of order lines by tax jurisdiction,
// postcode and address checks that give an address its jurisdiction (its
// geo code), address lines formatted for a customer's country, and the
// codes and descriptions of a jurisdiction.
//
// The library reads the company's tables taxgeo.m (geo code by postcode)
// and taxjur.m (state, county and city of a geo code with their rates);
// see data/tables/tax.tbl. Its results are deterministic: the same rows
// and the same order line give the same tax.
//
// Rows are passed as the callers hold them (fixed-width buffers). The
// offsets the library reads and writes:
//   order header extension (522 bytes): ship-to geo code at 258 (12),
//     ship-to in-city flag at 317 ('Y' inside city limits);
//   order line (899 bytes): line type at 16 ('C' comment), line value at
//     250 (double), VAT indicator at 437 ('Y': the value includes the tax);
//     written: VAT amount 443, VAT rate 451, second VAT amount 708, second
//     VAT rate 716 (doubles);
//   line extension (413 bytes): ship-from geo code at 384 (12), ship-from
//     in-city flag at 407;
//   customer extension row of slcustu.m: country indicator at 22 (4).
//
// None of these calls changes errcode.
#pragma once
#include <string>
#include <string_view>

// The work area of CalculateOrderTax: what the library found and used.
struct tax_work {
    char geo_code[12];
    char state_code[3];
    char county_code[4];
    char city_code[5];
    char in_city;        // 'Y' when the city rate applied
    char document[16];   // the document number of modes 2 and 3
    char reason[80];     // why the call failed, "" when it did not
    double rates[3];     // state, county, city rate used (percent)
    double amounts[2];   // first (state) and second (county and city) tax
    double base;         // the line value taxed
    int mode;
};
static_assert(sizeof(tax_work) == 184, "the tax work area is 184 bytes");

// Row sizes of the callers' buffers.
constexpr int TAX_HEADER_SIZE = 1059;
constexpr int TAX_HEADER_X_SIZE = 522;
constexpr int TAX_LINE_SIZE = 899;
constexpr int TAX_LINE_X_SIZE = 413;
// Bytes of a postcode part buffer (SetPostCode), of a geo code buffer
// (ValidAddress) and of a formatted address (TaxFormatAddress).
constexpr int TAX_POSTCODE_PART = 11;
constexpr int TAX_GEO_CODE = 12;
constexpr int TAX_ADDRESS = 97;

// Opens the library's tables of the current company. 1 when open, 0 when
// they cannot be opened (the run log says why). The other calls open them
// on demand too; this call lets a program learn early.
int ConnectTAXHandles();
// Closes them. Always 1.
int DisconnectTAXHandles();

// Sets the tax fields of the order line (offsets above) from the
// jurisdiction of the ship-to geo code of the header extension, or, when
// that is blank or no extension is given (mode 1 passes a zero-filled
// header), of the line's ship-from geo code. The first tax is the state's,
// the second the county's and, inside city limits, the city's; amounts are
// rounded to 2 decimals. With the VAT indicator 'Y' the tax is taken out
// of the line value, else it is added on it. A comment line gets no tax.
// mode: 1 order entry, 2 invoice, 3 credit note (recorded in work).
// Returns 1 when the tax was set, 0 when it could not be: no geo code, a
// geo code that is not on file, or tables that cannot be opened; the line
// is then left as it was and work->reason says why. header, header_x and
// work may be null.
int CalculateOrderTax(const char* header, const char* header_x, char* line, const char* line_x, tax_work* work,
                      int mode, const char* document);

// The postcode parts of an address line: its last word, split at '-' (or
// after as many characters as the layout has before its '-'; the layout is
// the value of the system key POSTCODE, "99999-9999" when blank). part1
// and part2 get TAX_POSTCODE_PART bytes each. 1 when a postcode was found,
// else 0 with both parts blank.
int SetPostCode(const char* line, char* part1, char* part2, const char* layout);

// Checks an address by its postcode parts: the postcode must be on file
// (with its extension, else as a whole) and, when the row names a city,
// one of the three address lines must hold it (upper or lower case alike).
// A valid address gets the row's geo code in geo_code (TAX_GEO_CODE
// bytes); an invalid one a blank geo code. 1 valid, 0 not. flag and work
// are kept for the callers.
int ValidAddress(const char* line2, const char* line3, const char* line4, const char* part1, const char* part2,
                 char* geo_code, int flag, void* work);

// The country indicator of a customer: 0 when the customer has no
// country indicator (or no extension row), 1 when it is the home country
// (system key COUNTRY), 2 for another country.
int GetCountryInd(const char* customer);

// The address as one line for a country indicator other than 0: the third
// to fifth of the five lines, without their blanks, joined by one blank,
// in upper case, cut to TAX_ADDRESS - 1 characters, into out (TAX_ADDRESS
// bytes). Indicator 0 leaves out blank and returns 0; else 1.
int TaxFormatAddress(int country_ind, const char* line1, const char* line2, const char* line3, const char* line4,
                     const char* line5, char* out);

// The state, county and city codes and descriptions of a geo code; "" for
// a geo code that is not on file.
std::string GetChgStateCode(std::string_view geo_code);
std::string GetChgCountyCode(std::string_view geo_code);
std::string GetChgCityCode(std::string_view geo_code);
std::string GetChgStateDesc(std::string_view geo_code);
std::string GetChgCountyDesc(std::string_view geo_code);
std::string GetChgCityDesc(std::string_view geo_code);
