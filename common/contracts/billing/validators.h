// The common field checks of the contract-billing screens (yes/no, one of
// a set of characters, numbers with blank, zero and sign rules), the
// decimals and the input and print formats of quantities, percentages and
// values, and small lookups that return one text of a row for display.
// Every lookup returns its text in a static buffer of its own that the
// next call of the same lookup overwrites; a missing row gives "".
#pragma once

// Flags of the validators.
constexpr unsigned RB_QUIET = 1;         // report nothing, only answer 0
constexpr unsigned RB_BLANK_OK = 2;      // a blank value is accepted
constexpr unsigned RB_ZERO_OK = 8;       // numbers: zero is accepted
constexpr unsigned RB_NEGATIVE_OK = 16;  // numbers: a negative is accepted

// Validators: 1 accepted, 0 refused. A refusal pops up its message with
// the label (the text of the message key label) unless RB_QUIET is set.
// A blank first character with RB_BLANK_OK, else one of "ynYN" (upper-cased
// in place); else "yes_no".
int rb_valid_yesno(char* text, const char* label, unsigned flags);
// A blank with RB_BLANK_OK or a character of allowed; else "invalid_char"
// with the label and the text of the message keyed by allowed.
int rb_valid_char(const char* allowed, char c, const char* label, unsigned flags);
// A number text, checked with numchk at decimals (status in errcode) into
// *number: empty without RB_BLANK_OK "blank"; not a number "invalid_value";
// zero without RB_ZERO_OK "zero"; negative without RB_NEGATIVE_OK
// "negative".
int rb_valid_number(const char* text, double* number, int decimals, unsigned flags, const char* label);
// The coverage group of the contract (rbcovgp.m) exists and today lies
// within its dates (a date of 0 or less sets no bound); refused with
// "not_available" when report is -1.
int rb_covgp_available(const char* contract, const char* group, int report);
// A blank serial (first character) with RB_BLANK_OK, else a stock queue
// layer (stque.m, key 2) of the product (20) with the serial (20), read
// through the keyed read with the caller's missing-row reaction.
int rb_serial_exists(const char* product, const char* serial, int missing, unsigned flags);

// Decimals and formats, worked out at first use and kept: RBPERCDEC for
// percentages and STVALDEC for values (a missing key, or a value that is
// not a digit 0 to 9, shows "system_key_missing" or "system_key_invalid"
// with "default_used" once and 2 applies); multiple units 0. Input formats
// "N20.<d>", print formats "%-20.<d>f".
int rb_perc_decimals();
const char* rb_perc_numfmt();
const char* rb_perc_printfmt();
int rb_value_decimals();
const char* rb_value_numfmt();
const char* rb_value_printfmt();
int rb_multunit_decimals();
const char* rb_multunit_numfmt();
const char* rb_multunit_printfmt();
// Decimals of a unit type (rbutype.m; STQTYDEC when it is missing, 0 for a
// blank type), kept for the last unit type asked.
int rb_utype_decimals(const char* unit_type);
// Formats of a unit type; null resets them to "N20." and "%-20f". Built
// again only for another unit type.
const char* rb_utype_numfmt(const char* unit_type);
const char* rb_utype_printfmt(const char* unit_type);
// The decimals of time (RBTIMEDEC) for a blank unit type, else the type's.
int rb_unit_decimals(const char* unit_type);
const char* rb_unit_numfmt(const char* unit_type);
const char* rb_unit_printfmt(const char* unit_type);
// "" for a zero number when blank_zero is set, else the number printed
// with the decimals of the print format (one of the formats above).
const char* rb_fmt_or_blank(const char* format, double number, int blank_zero);
// "Y" when the text is blank, else "N".
const char* rb_yes_no(const char* text);
// The number right-aligned in width; a width above 6 first pops up a list
// titled "EncodeWarningNumber size > 6".
const char* EncodeWarningNumber(int number, int width);

// Lookups through the keyed read of the record layer (slot 1, the caller's
// missing-row reaction, no blank-key reaction).
const char* rb_cust_name(const char* customer, int missing);
const char* rb_cust_currency(const char* customer, int missing);
const char* rb_contract_text(const char* contract, int missing);
const char* rb_contract_bill_to(const char* contract, int missing);
const char* rb_contract_status(const char* contract, int missing);
const char* rb_contract_currency(const char* contract, int missing);
const char* rb_covgp_desc(const char* contract, const char* group, int missing);
const char* rb_covgp_currency(const char* contract, const char* group, int missing);
const char* rb_stock_desc(const char* product_key, int missing);
const char* rb_service_text(const char* service, int missing);
// The first text of the stock record's extension row in stockr.m (the
// record read by key 2, product and warehouse); "" when there is none.
const char* rb_stockr_text(const char* product_key);
// The date number of an invoice history row (0 when missing).
int rb_invhist_date(const char* key);
// The settings of a coverage row and of a contract (0 when missing).
int rb_contc_setting(const char* contract, const char* group);
int rb_conth_setting(const char* contract);
// The contract (16 bytes) of the first coverage row of the group whose
// note is empty: 1, or 0 when there is none.
int rb_contract_of_covgp(const char* group, char* contract);
