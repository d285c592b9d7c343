// The charge of a rule in its four kinds (simple, part/full, threshold,
// free of charge): their screens in entry, view and amount-override mode,
// their checks, the save of the rule's charge code row, and the single
// charge of a manual scheme.
#pragma once
#include <string>
#include <vector>

#include "sales/charges/charge_compilation.h"

struct cgchgsch_row;
struct cgchcode_row;

constexpr int CHARGE_ENTRY = -1;
constexpr int CHARGE_VIEW = 0;
constexpr int CHARGE_OVERRIDE = 2;

// The simple charge as its form holds it.
struct simple_rate {
    char rate_qualifier[11] = {};
    char split_discount[2] = {};
    char amount_perc[11] = {};
    char unit[7] = {};
    char per_unit[2] = {};
};

// The part/full charge as its form holds it.
struct part_full_rate {
    char rate_qualifier[11] = {};
    char unit_type[7] = {};
    double part = 0;
    double full = 0;
};

// One band of a threshold charge as its form holds it; the qualifier,
// split, unit and type of the first band are those of the charge.
struct threshold_band {
    char rate_qualifier[11] = {};
    char split_discount[2] = {};
    char value_perc[9] = {};
    char unit_type[7] = {};
    double from_value = 0;
    double to_value = 0;
    char threshold_type[2] = {};
};

// One line of a free-of-charge charge, and the head of the charge.
struct foc_line {
    char quantity[8] = {};
    char unit_type[7] = {};
    char product_code[21] = {};
};
struct foc_head {
    char multiple[2] = {};
    char step_unit[7] = {};
    char step[11] = {};
    double value_break = 0;
    char currency[4] = {};
    char product_hierarchy[11] = {};
};

// "%" becomes "PERCENTAGE", "B" "BASECURR", "T" "TRANCURR"; true for those
// three and for a currency on file.
bool rate_qualifier_check(char* qualifier, size_t size);

// The checks of each kind in their order: -1 valid, else 0 after the
// failing check's pop-up with its field (a form field name) in *cursor
// and, for bands and lines, the failing row (from 0) in *row.
int simple_rate_check(simple_rate& r, std::string* cursor, const char* order_line);
int part_full_check(part_full_rate& r, std::string* cursor);
int threshold_bands_check(std::vector<threshold_band>& bands, std::string* cursor, size_t* row,
                          const char* stored_type, const cgchgsch_row& header);
int free_of_charge_check(const std::vector<foc_line>& lines, std::string* cursor, size_t* row, const foc_head& head,
                         const char* order_line);

// True when no order that uses the scheme is still open, or the clerk
// confirms the change with F9.
bool scheme_change_confirm(const cgchgsch_row& header);

// The charge screens. -1 when the charge was saved (entry mode), the
// amount accepted (override, put into override_amount) or the charge
// viewed with F9; else 0.
int charge_rate_simple(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode,
                       char* override_amount = nullptr, size_t override_size = 0);
int charge_rate_part_full(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode);
int charge_rate_threshold(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header,
                          const char* product_hierarchy, int mode);
int charge_rate_free_of_charge(const char* charge_key, cgchcode_row& code_row, cgchgsch_row& header, int mode);

// The single charge of a manual scheme (rule "0001", charge code "0001",
// a simple charge), saved with its rule row and the header.
void manual_scheme_charge_entry(cgchgsch_row& header, const char* gl_code);
