// What keeps a contract's dates consistent with what hangs under it: the
// latest date charges were raised to, the crediting charge of a charge,
// and the checks of a changed contract start or end against its live
// sections and covered equipment. The checks answer 1 when the dates may
// stand, else 0 with the number of the form field to go back to.
#pragma once

// Form fields the checks send the clerk back to.
enum rb_date_field : int {
    RB_FIELD_EFFECTIVE_FROM = 1,
    RB_FIELD_EFFECTIVE_TO = 2,
    RB_FIELD_COVERAGE_START = 3,
    RB_FIELD_COVERAGE_END = 4,
};

// The latest to-date of the contract's actual charges that are not
// reversed, of the user and coverage group (blank: any) and, when given,
// of the system (and its component); 0 when there is none.
long RBLatestChargedDate(const char* contract, const char* user, const char* group, const char* system,
                         const char* component);

// 1 with the first other charge of the group whose credited charge is
// credited_charge in charge_out (11 bytes); 0 when there is none.
int RBFindCreditingCharge(const char* coverage_contract, const char* group, const char* charge,
                          const char* credited_charge, char* charge_out);

// The new dates of an existing contract (its header row) against what is
// stored: charges raised, live sections and their covered equipment.
int RBCheckContractDateChange(const char* header_row, int* field_out);
// One live section (rbconts.m row) against the new contract dates.
int RBCheckSectionDates(int start_later, int end_earlier, const char* header_row, const char* section_row,
                        const char* user, const char* group, int* field_out);
// The covered equipment of a user and group against start and end; kind
// 105 for the dates of the contract (a list naming the user and group),
// 116 for those of a live section (one message).
int RBCheckEquipInRange(int kind, const char* contract, const char* user, const char* group, long start, long end,
                        int* field_out);
