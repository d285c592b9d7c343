// The record layer of contract billing: forward and backward readers of
// one table under a partial key, counters built on them, the copy of a
// coverage group with everything below it, the readers of actual and
// proposed charges, and the latest flagged usage record.
//
// Every reader takes a handle slot (0 to 4; nested walks over one table
// use different slots) and a first-call flag owned by the caller: set it
// to 1 before the first call; the reader positions the table and clears
// it, and sets it to 1 again when it reports the end (0), so that the next
// call starts afresh. A reader returns 1 with the whole row copied to row.
// Codes compare apart from trailing blanks; where a code may be blank, a
// blank (or null) code matches every row. A reader ends at the first row
// that fails its end condition. Reads take no lock.
#pragma once

// File numbers of the contract-billing tables.
constexpr int RB_CONTRACT = 105, RB_AUTH_USER = 106, RB_CONTRACT_COVERAGE = 107, RB_COVERAGE_GROUP = 108,
              RB_ACTIVITY = 109, RB_CHARGE = 110, RB_PRICE_CAT = 111, RB_PRICE_BAND = 112, RB_SYSTEM = 113,
              RB_COMPONENT = 114, RB_EQUIPMENT = 115, RB_SECTION = 116, RB_USAGE = 117, RB_METER = 118,
              RB_ALLOWED_PRICE_CAT = 119, RB_MODEL = 121, RB_MODEL_USAGE = 122, RB_MODEL_ITEM = 123,
              RB_USAGE_TYPE = 125, RB_ACTUAL_CHARGE = 126, RB_PROPOSED_CHARGE = 143, RB_WARNING_LOG = 146,
              RB_COMPONENT_HISTORY = 148;
// The charge-file number that names the temporary charge table.
constexpr int RB_TEMP_CHARGES = 270;
// Row lengths.
constexpr int RB_CONTRACT_ROW = 433, RB_AUTH_USER_ROW = 33, RB_CONTRACT_COVERAGE_ROW = 71,
              RB_COVERAGE_GROUP_ROW = 108, RB_ACTIVITY_ROW = 106, RB_CHARGE_ROW = 310, RB_PRICE_CAT_ROW = 125,
              RB_PRICE_BAND_ROW = 79, RB_SYSTEM_ROW = 369, RB_COMPONENT_ROW = 415, RB_EQUIPMENT_ROW = 241,
              RB_SECTION_ROW = 118, RB_USAGE_ROW = 240, RB_ALLOWED_PRICE_CAT_ROW = 77, RB_MODEL_ROW = 85,
              RB_MODEL_USAGE_ROW = 60, RB_MODEL_ITEM_ROW = 76, RB_USAGE_TYPE_ROW = 77, RB_CHARGE_ROW_LEN = 369,
              RB_WARNING_LOG_ROW = 145, RB_COMPONENT_HISTORY_ROW = 74, RB_TEMP_CHARGE_ROW = 451;
// The slot every counter reads in.
constexpr int RB_COUNT_SLOT = 3;

int RBNextUser(int slot, const char* contract, char* row, int* first);
int RBPrevUser(int slot, const char* contract, char* row, int* first);
int RBNextUsageType(int slot, char* row, int* first);
int RBPrevUsageType(int slot, char* row, int* first);
int RBNextModel(int slot, char* row, int* first);
int RBNextModelUsage(int slot, const char* model, char* row, int* first);
int RBNextModelItem(int slot, const char* model, const char* usage_type, char* row, int* first);
int RBPrevModelItem(int slot, const char* model, const char* usage_type, char* row, int* first);
int RBNextUsageHistory(int slot, const char* contract, const char* user, const char* group, const char* system,
                       const char* component, const char* usage_type, char* row, int* first);
// Backward from the latest record of the six codes.
int RBNextUsageRecord(int slot, const char* contract, const char* user, const char* group, const char* system,
                      const char* component, const char* usage_type, char* row, int* first);
int RBNextCoverageGroup(int slot, const char* coverage_contract, char* row, int* first);
int RBNextContractCoverage(int slot, const char* contract, char* row, int* first);
int RBPrevContractCoverage(int slot, const char* contract, char* row, int* first);
int RBNextLiveSection(int slot, const char* contract, const char* user, char* row, int* first);
int RBPrevLiveSection(int slot, const char* contract, const char* user, char* row, int* first);
int RBNextCoveredEquipByGroup(int slot, const char* contract, const char* user, const char* group, char* row,
                              int* first);
// The system-level row (blank component) of the start key comes first.
int RBNextCoveredEquip(int slot, const char* contract, const char* user, const char* group, const char* system,
                       char* row, int* first);
int RBPrevCoveredEquip(int slot, const char* contract, const char* user, const char* group, const char* system,
                       char* row, int* first);
int RBNextSystemCoverage(int slot, const char* system, char* row, int* first);
int RBNextActivity(int slot, const char* coverage_contract, const char* group, char* row, int* first);
int RBPrevActivity(int slot, const char* coverage_contract, const char* group, char* row, int* first);
int RBNextCharge(int slot, const char* coverage_contract, const char* group, char* row, int* first);
int RBPrevCharge(int slot, const char* coverage_contract, const char* group, char* row, int* first);
int RBNextPriceCat(int slot, const char* coverage_contract, const char* group, const char* charge,
                   const char* price_cat, char* row, int* first);
int RBPrevPriceCat(int slot, const char* coverage_contract, const char* group, const char* charge,
                   const char* price_cat, char* row, int* first);
// A non-zero date ends the walk at the first band of another date.
int RBNextPriceBand(int slot, const char* coverage_contract, const char* group, const char* charge,
                    const char* price_cat, long date, char* row, int* first);
int RBPrevPriceBand(int slot, const char* coverage_contract, const char* group, const char* charge,
                    const char* price_cat, long date, char* row, int* first);
int RBNextAllowedPriceCat(int slot, const char* coverage_contract, const char* group, char* row, int* first);
int RBPrevAllowedPriceCat(int slot, const char* coverage_contract, const char* group, char* row, int* first);
int RBNextComponent(int slot, const char* system, char* row, int* first);
int RBPrevComponent(int slot, const char* system, char* row, int* first);
int RBNextComponentHistory(int slot, const char* system, const char* component, char* row, int* first);
int RBPrevComponentHistory(int slot, const char* system, const char* component, char* row, int* first);
int RBNextWarningLog(int slot, const char* charge_run, char* row, int* first);
int RBPrevWarningLog(int slot, const char* charge_run, char* row, int* first);

// Installed components by serial number (the model given or any) and by
// asset number: the first call starts at the row of exactly that serial or
// asset (or the next), every later call reads on. The serial walk ends at
// another serial (when one is given), the asset walk at another asset
// (when one is given).
int RBFindComponentBySerial(int slot, const char* model, const char* serial, char* row, int* first);
int RBFindComponentByAsset(int slot, const char* asset, char* row, int* first);

// The links of the contract (rbcontc.m) whose coverage group's currency is
// the currency.
int RBNextCoverageInCurrency(int slot, const char* contract, char* row, int* first, const char* currency);
int RBPrevCoverageInCurrency(int slot, const char* contract, char* row, int* first, const char* currency);

// The coverage open to a customer under a contract: with through_sections
// the link of each live section of the customer as user (the walk ends at
// a section whose link is missing), otherwise the links in the customer's
// currency. The link row is returned.
int RBNextCustomerCoverage(int slot, const char* contract, const char* customer, char* row, int* first,
                           int through_sections);
int RBPrevCustomerCoverage(int slot, const char* contract, const char* customer, char* row, int* first,
                           int through_sections);
int RBCountCustomerCoverage(char mode, const char* contract, const char* customer, int through_sections);

// The meters of a charge run (second index, run and card compared as
// numbers): the first call with a card starts at that card, without one
// at the start of the run; a blank run reads to the end of the table.
int RBNextMeterCard(int slot, const char* charge_run, const char* card, char* row, int* first);

// Counters: the rows the named reader gives for the same codes, read in
// slot 3. Mode 'N' stops after the first row (0 or 1), 'M' after the third
// (0 to 3); any other letter counts every row.
int RBCountUsers(char mode, const char* contract);
int RBCountContractCoverage(char mode, const char* contract);
int RBCountLiveSections(char mode, const char* contract, const char* user);
int RBCountActivities(char mode, const char* coverage_contract, const char* group);
int RBCountCharges(char mode, const char* coverage_contract, const char* group);
int RBCountPriceCats(char mode, const char* coverage_contract, const char* group, const char* charge,
                     const char* price_cat);
int RBCountPriceBands(char mode, const char* coverage_contract, const char* group, const char* charge,
                      const char* price_cat, long date);
int RBCountAllowedPriceCats(char mode, const char* coverage_contract, const char* group);
int RBCountComponents(char mode, const char* system);
int RBCountCoveredEquip(char mode, const char* contract, const char* user, const char* group, const char* system);
int RBCountUsageRecords(char mode, const char* contract, const char* user, const char* group, const char* system,
                        const char* component, const char* usage_type);
int RBCountCoverageInCurrency(char mode, const char* contract, const char* currency);

// Copies a coverage group with its activities, charges, price categories,
// price bands and allowed price categories under another key, in one
// transaction: rows the target already has are kept, the missing ones
// added; any other failed write aborts the whole copy. True when the copy
// was made (a missing source group copies nothing and gives false).
bool RBCopyCoverageGroup(const char* from_contract, const char* from_group, const char* to_contract,
                         const char* to_group);

// Actual and proposed charges (charge file 126 or 143; 270 names the
// temporary charge table, whose channel the slot then is).
int RBNextActualCharge(int slot, const char* contract, const char* user, const char* group, const char* charge,
                       const char* system, const char* equip_component, const char* component, char* row,
                       int* first, int charge_file);
int RBPrevActualCharge(int slot, const char* contract, const char* user, const char* group, const char* charge,
                       const char* system, const char* equip_component, const char* component, char* row,
                       int* first, int charge_file);
int SReadNextActualCharge(int slot, const char* contract, const char* user, const char* group, const char* charge,
                          const char* price_cat, const char* system, const char* equip_component,
                          const char* component, int charge_file, int include_reversed, int only_without_system,
                          char* row, int* first);
int HowManyActualCharges(char mode, const char* contract, const char* user, const char* group, const char* charge,
                         const char* price_cat, const char* system, const char* equip_component,
                         const char* component, int charge_file, int include_reversed, int only_without_system);
bool RBHasActualCharges(const char* contract, const char* user, const char* group, const char* charge,
                        const char* price_cat, const char* system, const char* equip_component, int include_reversed,
                        int only_without_system);
bool RBChargeIsReversed(const char* charge_row);
// Positions the charge file in slot on (contract, the next authorised user
// after user, group); false when the contract has no further user.
bool RBSkipToNextUser(int slot, const char* contract, const char* user, const char* group, int charge_file);


// The temporary charge table: a work table of WORKDD named "ca<n>.t"
// from uniqueno, rows of 451 bytes (a charge row and room after it), made
// on first use and dropped when the program ends. Actions: 'R' the
// channel's handle, opened when needed; 'C' empties the table; 'D' drops
// it. Channels are 1 and 2; any other ends the program.
int RBTempChargeTable(char action, int channel);
int RBTempChargeChannel(int channel);
int RBTempChargeClear();

// The latest usage record whose flag is "Y" and whose value status is not
// "E" (any status with include_e): -1 with the row, 0 when there is none.
int RBLatestUsageRecord(const char* contract, const char* user, const char* group, const char* system,
                        const char* component, const char* usage_type, char* row, int* first, int include_e);
