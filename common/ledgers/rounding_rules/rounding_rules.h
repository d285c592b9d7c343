// Rounding rules of tax amounts (cerrule.m): a rule gives a method and a
// smallest unit, and a VAT code names its rule. The rounding type (system
// key CEVATROUND, read by the callers) says in which currency a rule is
// applied: "NONE" not at all, "BASE" to the base-currency equivalent (the
// document amount then worked out again from it), "TRANSACTION" to the
// document-currency amount (the base equivalent worked out from it).
//
// Methods, applied to the magnitude of an amount in units of the smallest
// unit: '0' up (away from zero), '1' down (towards zero), '2' to the
// nearest with halves away from zero, '3' to the nearest with halves
// towards zero. A half that a binary double cannot hold exactly still
// counts as a half.
#pragma once

struct cerrule_row;

// Rounding types.
constexpr const char* ROUND_NONE = "NONE";
constexpr const char* ROUND_BASE = "BASE";
constexpr const char* ROUND_TRANSACTION = "TRANSACTION";

// Report modes of round_rule_read.
constexpr int ROUND_RULE_POPUP = -1;  // pop-up "blank_round_rule" or "invalid_round_rule"
constexpr int ROUND_RULE_FATAL = 1;   // the program ends with the same text
constexpr int ROUND_RULE_SILENT = 0;  // any other mode: silent

// 1 when the rule may be used, else 0. A blank code is usable only with
// blank_ok (nothing is read). Another code is read into row (47 bytes)
// when one is given, else only looked up; a code that is not on file is
// not usable. Refusals are reported by report_mode. errcode: the status of
// the read (untouched for a blank code).
int round_rule_read(const char* rule, cerrule_row* row, int report_mode, int blank_ok);

// 1 when the VAT code is valid and its rounding rule (the code's extension
// column round_rule) may be used; row, when given, receives the rule's row
// for round_by_rule. A blank or missing VAT code gives 0 without a message
// and reads no rule; the rule is read silently.
int round_rule_apply(const char* vat_code, cerrule_row* row, int blank_ok);

// Rounds *amount (in the document currency) by rule (a rule code, or a
// rule row's first field) under the rounding type. rate is the document's
// exchange rate (document units per base unit), taken as 1 when currency
// is blank. Without a usable rule, with the type "NONE" or with project
// DA0940 installed the amount is only rounded to decimals and *base is
// left alone (result 0). With a rule: "BASE" rounds the base equivalent to
// the rule's unit, *base gets it (base_decimals) and *amount the document
// amount worked out from it (decimals); "TRANSACTION" rounds the amount
// (to one unit of its last decimal when the rule's unit source is 'T') and
// *base gets its base equivalent (result 1). With project DA0659 and a
// rate in the shared rate record, conversions go through that record. A
// rule whose unit is zero at six decimals, whose method is not '0' to '3',
// or another rounding type, changes neither amount (result 0). errcode is
// left as it was.
int round_by_rule(double* amount, double* base, const char* rule, double rate, int base_decimals, int decimals,
                  const char* type, const char* currency);

// Browses the rules through handle (an open cerrule.m) from the code in
// rule (4 bytes). When the user chooses one with F9 its code is copied
// into rule and its row into row when one is given. The key that ended
// the browse (9 chosen); errcode: the status of the browse's last read.
int round_rule_browse(int handle, char* rule, cerrule_row* row);
