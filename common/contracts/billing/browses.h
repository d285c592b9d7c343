// The F2 browses of the contract-billing fields: scrolling lists of the
// tables whose codes the fields take. A browse starts at the code in the
// caller's buffer and copies the chosen code back on F9; in quick mode F8
// takes the line like F9 (the caller then goes on to the next field).
// Unless noted, a browse answers true when a code was taken and leaves the
// key that ended it in gotkey as well.
#pragma once

// The routine behind F4 of the system search browse: enters a new system
// for the customer kept by CustomerStore and answers 1 with its number in
// system (11 bytes) when the system is on file afterwards, else 0. Until
// one is registered F4 is not offered.
using rb_attach_fn = int (*)(char* system);
void rb_set_attach_system(rb_attach_fn attach);

bool RBContractBrowse(char* contract, const char* range_end, int quick);
// order 1 by number, 2 by alpha, -1 asks; only customers of currency
// unless all_currencies.
bool RBCustomerBrowse(char* customer, int order, int quick, int all_currencies, const char* currency);
bool RBCustomerContractBrowse(char* contract, const char* customer, const char* range_end, int quick);
bool RBSystemBrowse(char* system, int quick);
// By serial number; F9 gives the component's system (and its serial when
// serial is given). True on F9, and after F4 entered a new system, whose
// number it gives (the serial then blank).
bool RBSystemSearchBrowse(char* system_out, char* serial, const char* customer, int with_attach);
// The contracts covering each system, each once per system; the chosen
// line gives its system and contract.
bool RBCoveredSystemBrowse(char* contract, char* system, const char* range_end, int quick);
// -1 when a model was taken, else 0; gotkey untouched.
int RBModelBrowse(char* model, int quick);
// The contracts covering each model through its installed components.
bool RBModelContractBrowse(char* contract, int quick);
bool RBComponentHistoryBrowse(const char* system, const char* component);
bool RBProductBrowse(char* product);
// index 2 by product, 3 by alpha.
bool RBStockBrowse(char* product, int index);
bool RBServiceBrowse(char* service);
void RBSerialBrowse(char* serial, const char* product);
// With a system, assets used by a component of another system are left
// out.
bool RBAssetBrowse(char* asset, const char* system);
// -1 when taken (the 178-byte row into row_out when given); gotkey untouched.
int RBRenewalLetterBrowse(char* code, char* row_out);
// -1 when taken (the 48-byte rule row into row_out when given).
int RBGLRuleBrowse(char* code, char* row_out);
int RBNarrativeTypeBrowse(char* type);
bool RBCurrencyBrowse(char* field);
// The narrative codes of type: -1 when one was taken into code.
int RBNarrativeCode(char* code, const char* type);

// The usage history of one covered item and usage type, newest first,
// with the reading being entered as its first line when with_new_line.
// gotkey is 8 when the clerk ended it with F8 (with_actions).
void RBUsageHistoryBrowse(long reading_date, long effective_date, const char* value_type, const char* value_status,
                          double reading_value, double free_quantity, double quantity_used, const char* contract,
                          const char* user, const char* group, const char* system, const char* component,
                          const char* usage_type, int with_new_line, int with_actions);
