// Usage types, models and the usage limits of contracts and coverage:
// the lookups and checks of rbutype.m, rbmod.m and rbausm.m.
//
// Checks take flags (RB_QUIET: no pop-up; RB_BLANK_OK: a blank code is
// accepted) and return -1 accepted, 0 refused. A table read that fails
// counts as not on file.
#pragma once

int RBCheckUsageType(const char* code, unsigned flags, char* row = nullptr);
// As RBCheckUsageType; a type whose metered flag begins with "N" (either
// case) is refused with "ut_not_metered".
int RBCheckMeteredUsageType(const char* code, unsigned flags);
int RBCheckModel(const char* model, unsigned flags, char* row = nullptr);
int RBCheckModelUsage(const char* model, const char* usage_type, unsigned flags);
// The model's description; blank when the model is missing.
const char* RBModelDescription(const char* model);
// Browse of the usage types from code: on F9 the chosen type is copied
// into code (11 bytes, when given) and the result is -1; otherwise 0 and
// code is left as it was.
int RBUsageTypeBrowse(char* code);
// Browse of the usage types allowed for models from (model, usage type):
// on F9 the chosen row's model and type are copied into the two (11 bytes
// each) and the result is -1; otherwise 0.
int RBModelUsageBrowse(char* model, char* usage_type);
// The width of the longest period-unit text ("period_unit_000" to
// "period_unit_004"), worked out once.
int RBPeriodUnitWidth();
// Validates a usage limit: the maximum usage text, its indicator ("Q" a
// quantity, "V" a value) and usage type; a null currency allows only
// quantity limits. -1 when valid, with the number in *maximum; otherwise
// the form's field number of the field to enter again.
int RBCheckMaxUsage(const char* maximum_text, double* maximum, const char* indicator, const char* usage_type,
                    const char* currency);
