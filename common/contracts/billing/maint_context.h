// The contract maintenance context shared by the nested contract-billing
// screens, the key stores through which a nested screen tells its caller
// which record it saved last, and the stored customer.
#pragma once

#include "common/contracts/billing/records.h"

struct rb_lock_setting {
    int wanted;       // "L" of every kind takes this lock
    int locked_mode;  // locked-row reaction of the locking read
    int missing_mode; // missing-row reaction of the locking read
};

struct rb_maint_context {
    char contract[16];
    char coverage_contract[16];  // blank for a shared group
    char user[9];
    char coverage_group[11];
    char charge[11];
    char price_cat[11];
    long price_cat_date;
    char activity[21];
    char system[11];
    char component[11];
    char usage_type[11];
    char order_number[11];
    int group_read_only;
    char contract_row[RB_CONTRACT_ROW];
    char coverage_group_row[RB_COVERAGE_GROUP_ROW];
    char contract_coverage_row[RB_CONTRACT_COVERAGE_ROW];
    char charge_row[RB_CHARGE_ROW];
    char system_row[RB_SYSTEM_ROW];
    char price_cat_description[41];
    int stop;          // a maintenance lock was refused: the screens unwind
    int lock_failure;  // 0, -1 contract, -2 coverage group, -3 system
    rb_lock_setting contract_lock;
    rb_lock_setting group_lock;
    rb_lock_setting system_lock;
    int enquiry;       // nothing is locked or written
    int show_actuals;
};

// Sets the whole context to zeros.
void RBClearMaintContext(rb_maint_context* context);

// The shared save counter: 'I' resets it, 'N' adds one; other letters
// pop up "LastKeyCount - invalid parameter". The counter.
int LastKeyCount(char action);

// Key stores, one per kind of record: store(key, action, n, stamp).
// 'S' saves key at every level (n 1 a new record, 0 a changed or erased
// one): the marker becomes n when it was -1 or n is not 0, the stamp the
// next counter value; result 0. 'F' fetches level n into key, returns
// its marker (-1 nothing saved), puts its stamp into *stamp and clears that
// level and the deeper ones. 'I' clears from level n on (at 0 the counter
// too); result 0.
int RBCCKeyStore(char* key, char action, int n, int* stamp);
int RBCHKeyStore(char* key, char action, int n, int* stamp);
int RBPCKeyStore(char* key, char action, int n, int* stamp);
int RBPBKeyStore(char* key, char action, int n, int* stamp);
int RBACKeyStore(char* key, char action, int n, int* stamp);
int RBAPKeyStore(char* key, char action, int n, int* stamp);
int RBAUKeyStore(char* key, char action, int n, int* stamp);
int RBLSKeyStore(char* key, char action, int n, int* stamp);
int RBCEKeyStore(char* key, char action, int n, int* stamp);
int RBICKeyStore(char* key, char action, int n, int* stamp);

// 'F' or 'f' copies fnkey into gotkey; any other letter gotkey into fnkey.
void RBSyncKeys(char letter);
// 'S' stores the customer code, 'F' fetches it into customer (9 bytes).
void CustomerStore(char* customer, char action);
