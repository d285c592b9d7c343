// The charge calculation: the one entry through which the order programs
// and the discount screens have the charges of an order or of one order
// line calculated. The schemes of the call are walked in key order; for
// each scheme the first rule whose criteria hold gives the charge code,
// each detail of the code its first rate detail whose criteria hold, the
// base calculation the base; the charge (an amount, a percentage or a free
// item) is converted into the base and the transaction currency and added
// to the caller's repository list as one record.
#pragma once

#include "sales/charges/calculation_block.h"

struct cgrepos_row;
struct CGSchemeEntry;

// The charge of one rate detail.
struct cg_charge {
    int charge_type = 0;           // 0 AMT, 1 PCT, 2 FOC
    double charge_value = 0;
    char charge_qualifier[5] = {};
    double base_value = 0;
    char base_qualifier[24] = {};
    double rate_value = 0;         // AMT and PCT
    char rate_text[12] = {};       // FOC: the unit of the free item
    char rate_qualifier[24] = {};
};

// The rate handed to CGCalculateCharge: 'A' or 'P' with the rate's
// number, 'F' with its text (10 characters).
struct cg_rate_operand {
    char tag = 'A';
    double value = 0;
    char text[11] = {};
};

// Calculates the charges of the call into its repository list: the number
// of records added (0 when none, and when the clerk chose to do nothing at
// the trace prompt).
int CGChargeCalculation(const cg_calculation_call& call);

// The scheme walk over the call's scheme list; the number of charges.
int LProcessSchemes();
// Builds the scheme list from the class list when the call gave none: -1
// when there is a list, 0 when none could be had.
int CGEnsureSchemeList();
// True when a scheme entry takes part: its priority is neither "X" nor
// "XM" and its order/line type is the call's.
bool CGSchemeEntryApplies(const CGSchemeEntry& entry);
// The rules of one scheme entry: true when a rule was found.
bool LProcessRuleCodes(const CGSchemeEntry& entry);
// Whether the criteria of key (type + owner) hold; text, when given, is
// the criteria already loaded.
bool LCriteriaMet(const char* key, const char* text);
int LProcessChargeCode();
int LProcessChargeCodeDetails();
int LProcessRateCode(const char* rate_code);
int LProcessRateCodeDetails(const char* rate_code, const char* rate_qualifier);
// 1 PCT, 0 AMT, 2 FOC; -1 for an empty qualifier.
int CGRateQualifierType(const char* qualifier);
// One calculation of the current rate detail: 1 when a charge was stored.
int LetsCalculate();

int CGCalculateCharge(int type, double base_value, const char* base_qualifier, const cg_rate_operand& rate,
                      const char* rate_qualifier, cg_charge* charge);
void CalcAMTCharge(double base_value, const char* base_qualifier, double rate, const char* rate_qualifier,
                   cg_charge* charge);
void CalcPCTCharge(double base_value, const char* base_qualifier, double rate, cg_charge* charge);
void CalcFOCCharge(double base_value, const char* base_qualifier, const char* rate, const char* rate_qualifier,
                   cg_charge* charge);

// The repository record of the current calculation (key 1 without its
// sequence) with its five print totals.
void CGBuildRepRecord(cgrepos_row* record);
// Adds the charge to the repository list: 1 when stored.
int CGStoreCharge(const cg_charge& charge, cgrepos_row* record, ll_list* repository);
// The amount fields of the record: 1 when every conversion that ran
// succeeded.
int FormatAmountFields(cgrepos_row* record, const cg_charge& charge);
// Converts amount from source into target at the calculation's rates: -1
// with *result, or 0 ("no_currency_rate" reported).
int CGConvertChargeAmount(const char* target, double* result, const char* currency_type, const char* source,
                          const char* year, const char* period, double amount);
// Records the order lines under the threshold of an order-level charge.
void CGEnquiryThresholdLines(const cgrepos_row& record);

// "AMT", "PCT", "FOC"; "" for another type.
const char* CGChargeTypeText(int type);
// Fields of scheme-table rows, in static buffers; "File not defined" for
// another file.
const char* CGExtractSchemeCode(const char* row, int file);
const char* CGExtractRateCode(const char* row, int file);
const char* CGExtractSequence(const char* row, int file);
