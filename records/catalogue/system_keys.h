// System keys: the named values of sysdir.m (file 0) of the current company,
// read raw, as typed answers, cached once per process, changed one at a
// time under the row lock; and validators of a few key values.
//
// Option strings are two characters '0' or '1' ("00", "01", "10", "11"),
// handed to the runtime as its syskey flags.
#pragma once

// The value text as the runtime returns it (a buffer of the runtime).
const char* syskey_get(const char* name, const char* options);
// -1 when the value is "YES" (trailing blanks aside), else 0.
int syskey_yes(const char* name, const char* options);
// The value read as a decimal integer (leading digits; 0 when none).
int syskey_int(const char* name, const char* options);
// The value read as a floating number.
double syskey_real(const char* name, const char* options);
// The value, with trailing blanks removed.
const char* syskey_value(const char* name);
// -1 and the value in buffer (32 bytes) when the key exists; 0 and the
// buffer untouched when it is missing.
int syskey_copy(const char* name, char* buffer);
// -1 when the key exists, else 0.
int syskey_exists(const char* name);
// -1 when every key of the null-ended list exists; at the first missing
// one the pop-up "no_system_key" with its name, and 0.
int syskey_all_exist(const char* const* names);
// Reads the key's row of sysdir.m with lock into row (96 bytes), waiting
// while another process holds it (one second between tries; after a while
// the user may leave with a key, and a run without a user gives up).
// *missing (when given) tells whether the key is missing; a missing key's
// row is made blank with the name. The value without trailing blanks. A
// found row stays locked in file 0, slot 2; the caller unlocks it.
const char* sysdir_read_locked(const char* name, char* row, int* missing);
// Rewrites the key's value under its row lock: -1 when rewritten, 0 when
// the key is missing (nothing written) or the rewrite failed.
int syskey_set(const char* name, const char* value);
// The shared sysdir.m handle after the operation: 1 opens it (value = open
// mode), 2 closes it, 4 sets it to value, other operations only answer.
int sysdir_handle(int operation, int value);
void syskey_noop(int handle, char* buffer);

// Cached and fixed-key readers.
int syskey_cecheqnum();
const char* syskey_slcurrtype();
const char* syskey_slyear();
const char* syskey_plyear();
const char* syskey_plcurrtype();
int syskey_slmultcomp_yes();
int syskey_plmultcomp_yes();
int syskey_slseqcust_yes();
int syskey_plseqsupp_yes();
int syskey_nlmultcurr_yes();
int syskey_slbforward_yes();
int syskey_localdec();
// The decimals weights print with: STWEIGHTDP (0 to 9), five where the
// company has no such key or it holds no such number. Read afresh.
int syskey_weight_decimals();
const char* syskey_nlbasecurr();
const char* syskey_basecurr();
const char* syskey_nlyear();
const char* syskey_nlperiod();
const char* syskey_plperiod();
const char* syskey_slperiod();
const char* syskey_opfilesdd();
const char* syskey_nlfilesdd();
const char* syskey_slfilesdd();
const char* syskey_plfilesdd();
const char* syskey_cefilesdd();
const char* syskey_cbfilesdd();
const char* syskey_nffilesdd();
const char* syskey_workdd();
const char* syskey_nlnfaacc();
int syskey_country_aus();
int syskey_slturnover_yes();
int syskey_nl_instal_yes();
int syskey_cb_instal_yes();
int syskey_op_instal_yes();
int syskey_nl_installed();
int syskey_cheqlang_yes();
int syskey_ponrvat_yes();
int syskey_pobatvat_yes();
int syskey_ei_or_eo_installed();
int stock_queues_on();
int stock_po_serials_on();
int syskey_ba_local();

// Validators. mrfences: "first second" numbers of at most 4 digits, second
// 0 or not below first; 1 when valid, 0 after a pop-up naming the key.
int syskey_check_mrfences(const char* name, const char* value, int* first, int* second);
// mrreqstat: each character one of "01234", and not '0' when the other
// setting starts with '0'; true when valid, false after pop-ups.
int syskey_check_mrreqstat(const char* value, const char* other);
