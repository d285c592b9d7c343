// When an invoice falls due: the credit-category rule (a rule letter and a
// number of days, as "E030") applied to the document's date, and the
// customer's credit category that chooses the rule.
#pragma once
#include <string>

#include "common/ledgers/letter_due_dates/letter_due_dates.h"

// The due date (DD/MM/YY, or YYMMDD when compact is non-zero) of a
// document dated base_date under the credit-category rule: rule 'E' counts
// the days from the end of the base date's month, any other rule from the
// base date itself. The fixed payment days then move the date on when
// bills of exchange or the letters module are in use. "" when base_date is
// no valid date.
std::string cm_term_due_date(char rule, const cm_payment_days& payment_days, const char* base_date, int days,
                             int compact);

// The due date (DD/MM/YY) of an invoice of customer dated base_date by its
// credit category. Without the letters module the category is the
// customer's own (through cust_credit_ref) and its rule the value of the
// system key "SLCREDCAT" + category, else default_credit; with it, the
// rule and days of the payment category (category, else the first four
// characters of default_credit). credit_out (at least 5 bytes, may be
// null) receives the value found under the key, blank when none was.
// A missing customer or category is no error: default_credit stands, and
// an empty default gives the base date itself.
std::string cust_credit_category(const cm_payment_days& payment_days, const char* customer, const char* category,
                                 const char* default_credit, char* credit_out, const char* base_date);
