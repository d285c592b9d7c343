// The charge repository: master, lists, key texts and extractors.
#include "common/charge_repository/charge_repository.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

const char* CGRepKey(char flag, const char* charge_class, const char* qualifier, const char* entity_key, const char* sequence) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGRepPeriodKey(const char* year, const char* period, const char* scheme, const char* rule, const char* charge_code) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGEntityKey(const char* qualifier, const char* entity_key, const char* scheme) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGRepSeqText(int n) { errcode = DBI_ERROR; return ""; }  // not built yet
ll_list* CGCodeListNew() { return nullptr; }  // not built yet
int CGListAdd(ll_list* list, const char* code) { errcode = DBI_ERROR; return -1; }  // not built yet
void CGListFree(ll_list* list) {}  // not built yet
ll_list* CGRepListNew() { return nullptr; }  // not built yet
void CGRepListFree(ll_list* list) {}  // not built yet
void CGRepListClear(ll_list* list) {}  // not built yet
int CGListAddNextSequence(ll_list* list, cgrepos_row* record) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGListNextMatching(ll_list* list, char flag, const char* charge_class, const char* qualifier, const char* entity_key, cgrepos_row* record, int* first) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGListDeleteMatching(ll_list* list, char flag, const char* charge_class, const char* qualifier, const char* entity_key) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGListDeleteMatchingClasses(ll_list* list, char flag, ll_list* classes, const char* qualifier, const char* entity_key) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepMismatch(char flag, const char* charge_class, const char* qualifier, const char* entity_key, const cgrepos_row& record) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepNext(int slot, char flag, const char* charge_class, const char* qualifier, const char* entity_key, cgrepos_row* record, int* first) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepLoadToList(ll_list* list, char flag, ll_list* classes, const char* qualifier, const char* entity_key) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepDeleteMatching(char flag, ll_list* classes, const char* qualifier, const char* entity_key) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepCopyToMaster(ll_list* list, char flag, ll_list* classes, const char* qualifier, const char* entity_key, int clear) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepAddToMaster(ll_list* list, int clear) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepDeleteFromMasterUsingList(ll_list* list, int clear) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepReplaceMaster(ll_list* old_list, ll_list* new_list, int clear_old, int clear_new) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepNextSequence(const char* key, int slot) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepMarkMasterInactive(ll_list* classes, const char* qualifier, const char* entity_key) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepCopyMaster(char flag, ll_list* classes, const char* qualifier, const char* entity_key, const char* new_qualifier, const char* new_entity_key) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepNextByPeriod(int slot, const char* year, const char* period, const char* scheme, const char* rule, const char* charge_code, cgrepos_row* record, int* first) { errcode = DBI_ERROR; return -1; }  // not built yet
int CGRepNextByEntity(int slot, const char* qualifier, const char* entity_key, const char* scheme, cgrepos_row* record, int* first) { errcode = DBI_ERROR; return -1; }  // not built yet
char CGExtractActive(const char* text, int file) { return 0; }  // not built yet
const char* CGExtractChargeClass(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractEntityQualifier(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractEntityKey(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractRepSequence(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractYear(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractPeriod(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractChargeScheme(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractSchemeRule(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
const char* CGExtractChargeCode(const char* text, int file) { errcode = DBI_ERROR; return ""; }  // not built yet
