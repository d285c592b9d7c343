// The posting summary of the sales-ledger postings: while they write their
// detail lines they add each line's amounts to a keyed summary (kind of
// line, group, sub-code, currency, posting code, reference and date), and
// at the end read it back, with the signs reversed, to write one balancing
// line per entry. Also the key of a ledger transaction (account and
// reference) by which the same postings read sales-ledger items.
#pragma once

struct ll_list;

constexpr int CURSUM_KEY = 44;  // characters of an entry's key

// Prepares and creates the summary list (one unique key of 44 characters).
// The list must not be created yet.
void cursum_init(ll_list* list);

// Adds one detail line to its entry: an entry of the same key gets the
// amounts added and takes the rate and operator of the call; a new one
// stores carried field A (only while INTPHASE is not 4), carried field B,
// the amounts and the analysis codes, and with project DA0659 the current
// rate record of the currency conversion (rate 0, no operator), else the
// rate and operator given. Texts are cut to their widths: kind 1, group 4,
// sub-code 2, currency 3, field A 8, posting code 16, reference 10, date 8,
// field B 10, codes 10.
void cursum_add(ll_list* list, const char* kind, const char* currency, double amount1, double amount2, double rate,
                const char* op, const char* group, const char* subcode, const char* field_a,
                const char* posting_code, const char* reference, const char* date, const char* field_b,
                const char* code1, const char* code2, const char* code3);

// Steps through the summary in key order (from the start when first is
// set) and unpacks the next entry: kind (2 bytes), currency (4), group (5),
// sub-code (3), field A (9), field B (11), the two amounts with their signs
// reversed, rate and operator (2); posting code (17), reference (11) and
// date (9) only while INTPHASE is not 4 (else those buffers are left as
// they were); the analysis codes (11 each) unless mode is "BATCH". With
// project DA0659 the entry's rate record becomes the conversion's current
// one. 1 when an entry was read, 0 when there is none.
int cursum_next(ll_list* list, int first, char* kind, char* currency, double* amount1, double* amount2,
                double* rate, char* op, char* group, char* subcode, char* field_a, char* posting_code,
                char* reference, char* date, char* field_b, char* code1, char* code2, char* code3, const char* mode);

// The 18-character key of a ledger transaction: the account in 8 and the
// reference in 10 characters. A static buffer, overwritten by the next call.
const char* pl_trans_key(const char* account, const char* reference);
