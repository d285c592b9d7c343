// Compilation of what a clerk enters in charge-scheme maintenance into the
// engine's texts: a rule's lines into its "C" criteria rows, the shared
// line-group conditions "G" 9001 and 9002, and a charge into its detail,
// rate code, rate detail and base calculation with its expression lines.
// The texts are those the engine's tokeniser reads back; a code that would
// change what a text tests is refused instead of written.
#pragma once
#include <string>
#include <vector>

struct cgchgsch_row;

#pragma pack(push, 1)
// One line of a rule as the rules screen holds it (197 bytes); the lines of
// a rule share its number and follow one another.
struct cg_rule_line {
    char rule_number[5];   // "%4.4d"
    char line_number[5];
    char charge_code[5];
    char warehouse[3];
    char customer[9];
    char cust_hier[11];
    char product[21];
    char prod_hier[11];
    char start_date[9];
    char end_date[9];
    char price_list[4];
    double min_qty;        // 0: none
    char unit[7];
    char category[2];      // "S", "T", "P", "F" ends the rule; "A", "O" joins the next line
    char expressed[2];     // "Y" the quantity in the unit given, "N" converted into it
    char description[21];
    char gap_132[65];
};
#pragma pack(pop)
static_assert(sizeof(cg_rule_line) == 197, "a rule line is 197 bytes");

// The rate of a simple charge.
struct cg_simple_rate {
    std::string value;      // the amount or percentage as entered
    std::string qualifier;  // "PERCENTAGE", a currency, "TRANCURR" ...
    bool per_unit = false;
    std::string unit;
};

// The rates of a part/full charge: the full units and the part unit.
struct cg_part_full_rate {
    double full = 0;
    double part = 0;
    std::string qualifier;
    std::string unit;
};

// One band of a threshold charge: from and to the limits of its value.
struct cg_threshold_band {
    char type = 'T';        // 'C' cumulative, 'T' the band the total falls in
    std::string qualifier;  // the rate qualifier
    std::string value;      // the band's rate; empty ends the bands
    double from = 0;
    double to = 0;
};

// One line of a free-of-charge charge: the free product, its unit and
// quantity as entered, and the multiple ("N" once, "Q" per step of
// quantity, "V" per step of value).
struct cg_foc_line {
    std::string product;
    std::string unit;
    std::string quantity;  // empty ends the lines
    std::string multiple;
};

// Where word stands in text outside double-quoted parts; npos when it does
// not; 0 for an empty word.
size_t criteria_find_unquoted(const std::string& text, const std::string& word);

// The criteria rows of the rule of lines[line] (the lines of the scheme
// in order), each closed before a condition would make it reach 95
// characters; empty with *refused naming the field when a code holds a
// character that would change the text's meaning.
std::vector<std::string> rule_criteria_rows(const std::vector<cg_rule_line>& lines, size_t line, std::string* refused);
// Writes the "C" rows of the rule of lines[line] for the scheme, the rows
// of an earlier compilation erased first, in one transaction. 0 written;
// 1 refused (a code that cannot be quoted; nothing changed); -1 a failed
// write (nothing changed).
int compile_rule_criteria(const cgchgsch_row& header, const std::vector<cg_rule_line>& lines, size_t line);
// Writes the "G" rows 9001 and 9002 when they are not there: 0, or -1
// after a failed write.
int group_conditions_ensure();

// The charge of one detail: its rate detail, rate code, charge detail and
// base calculation with its line, for the charge key (scheme + charge
// code). 0, 1 refused, -1 a failed write (nothing changed).
int compile_simple(const cg_simple_rate& rate, const char* charge_key, const cgchgsch_row& header);
// The full units as detail 0001 and the part unit as detail 0002.
int compile_part_full(const cg_part_full_rate& rate, const char* charge_key, const cgchgsch_row& header);

// The bands of a threshold charge on unit_or_currency ({u}: a unit when
// the units table has it) for the rule's product hierarchy; the bands of
// an earlier compilation erased first.
int compile_threshold(const char* charge_key, const std::vector<cg_threshold_band>& bands, const char* unit_or_currency,
                      const cgchgsch_row& header, const char* product_hierarchy);
// The free lines of a free-of-charge charge, each a detail, with its value
// break in currency (none when the currency is empty) and its step.
int compile_free_of_charge(const char* charge_key, const std::vector<cg_foc_line>& lines, const char* currency,
                           double value_break, const char* step_unit, const char* step, const char* product_hierarchy,
                           const cgchgsch_row& header);

// The texts the charges are built from, by the scheme header.
std::string cg_line_price(const cgchgsch_row& header);       // {lprice}
std::string cg_order_discounts(const cgchgsch_row& header);  // {odisc}
std::string cg_line_group(const cgchgsch_row& header);       // {grp}
std::string cg_line_deductions(const cgchgsch_row& header);  // {ldisc}
