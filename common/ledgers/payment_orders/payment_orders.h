// Payment orders: a schedule of payments to be made out of the system, one
// header row (pmgohead.m) under a number of the series PGNEXTSCHD and one
// detail row (pmgodet.m) per payee. The refunds of a sales refund batch
// raise one when the payment-order module is installed (PG_INSTAL).
#pragma once

constexpr int PMGOHEAD_FILE = 182;
constexpr int PMGODET_FILE = 183;

// The next schedule number: the value of PGNEXTSCHD, which is counted on
// by one under its row lock. 0 after "syskey_not_found" when the key is
// missing (or its row could not be read or rewritten).
int pg_next_schedule();

// Writes a payment order header (description cut or padded to 18, status
// "N") under the next free schedule number: a number whose header exists
// gives way to the next one, for at most one cycle of the six-digit range
// ("numbers_exhausted"). The number written, or 0 when none was.
int pmgo_head_add(const char* source_ref, const char* description, const char* ledger);

// Writes one payee of the schedule (account cut to 7, reference and name
// to 32). 1 when written, 0 when the write failed (errcode).
int pmgo_detail_add(int schedule, const char* account, const char* item_ref, const char* payee_name, double amount,
                    const char* ledger);

// One order of every row of a payment run's work table (109-byte rows: the
// item text at 0, the account at 48, the name at 68, the amount at 101).
// The header and its details are one transaction: a failed write leaves
// nothing of the order. The schedule number, or 0.
int pmgo_add_from_table(const char* source_ref, int handle, const char* description, const char* ledger);

// -1 when PG_INSTAL is "YES", else 0; read once per process.
int pg_installed();
// Forgets the answer of pg_installed (test fixtures).
void pg_installed_forget();
