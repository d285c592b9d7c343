// Feature switches: which bespoke projects are installed at the site and
// which optional behaviours the system keys turn on. Business code asks a
// switch, never the runtime: a switch answers 0 for off and any other value
// for on (callers compare with 0). A switch of one project hands the
// runtime's own answer on; combined switches answer 1 (or -1 where said).
//
// Some switches remember their answer for the rest of the run (their cache
// is a plain static of the process and is never reset):
//   every call            - the runtime is asked at every call;
//   kept unless positive  - asked while the kept value is above 0, so an
//                           "off" answer is kept and an "on" is asked again;
//   kept after first call - asked until the first answer differs from the
//                           start value (-99, -3 or -1), then kept.
// The class of each project's own switch is listed in
// data/switches/projects.def.
#pragma once

// The runtime's answer for the project code "DA" and four digits (the
// number is read from the third character on; no digits ask project 0).
// The second argument is not used. errcode is as it was before the call.
int using_project(const char* code, int unused);

// The runtime's answer whether the company database is the master one.
int using_master_db();

// Puts every kept answer back as it was when the run started, so that the
// switches ask the runtime again: for tests that change the installed
// projects or the system keys between the runs of one process.
void using_forget_kept();

// using_daNNNN(): one switch per installed-project code, cached by the
// class given in data/switches/projects.def; errcode unchanged.
#define PROJECT_SWITCH(number, cache_class) int using_da##number();
#include "data/switches/projects.def"
#undef PROJECT_SWITCH

// Second entries of the same kind as the project's own switch.
int using_da0388_alias();
int using_da0675_alias();
// Entries that only forward to another switch.
int using_da0512_alias();
int using_da0526_alias();
int using_da0534_alias();
int using_da0551_alias();

// ---------------------------------------------------------------- combined

// These answer 1 or 0 unless said otherwise; errcode is as before the
// call unless said otherwise. Parts are tried left to right and the first
// that settles the answer ends the evaluation.

// using_rb, using_da0512, using_da0514 or using_da0690 on.
int using_rb_or_da0512_da0514_da0690();
// 0 in the module "vl"; otherwise the answer for DA0331 (an "off" answer is
// kept).
int using_da0331_vl();
// DA0246 installed (answer kept unless positive) and budgets in use: the
// nominal ledger installed with POCOMMST and POBUDGEXCD set, or POUSERBUDG.
// errcode: the status of the last system-key read.
int using_da0246_po_budget();
// The first non-zero answer of DA0262, DA0526, DA0615; kept after the
// first call.
int using_any_da0262_da0526_da0615();
// using_da0370 on and DA0361 installed.
int using_da0361_da0370();
// 0 while using_da0417 is on (not kept); else the answer for DA0460 (an
// "off" answer is kept).
int using_da0460();
// using_da0417 on and DA0477 installed; an "off" result is kept.
int using_da0417_da0477();
// The master database or DA0459 installed; an "off" result is kept.
int using_da0459();
// IE_INSTAL and DA0582 installed. errcode: that of the key read.
int using_ie_da0582();
// The answer for DA0619 (an "off" answer is kept). DA0619 together with
// DA0514 ends the program ("da0514_da619_not_tog"), checked at every call.
int using_da0619();
// using_da0403, using_da0533 or using_da0534 on.
int using_any_da0403_da0533_da0534();
// using_da0403 or using_da0501 on.
int using_any_da0403_da0501();
// -1 when using_da0383 and using_da0421 are both on; using_da0421 without
// using_da0383 ends the program ("need_421_and_383"); else 0.
int using_da0383_da0421();
// PR_INSTAL and DA0550 installed; an "off" result is kept.
int using_pr_da0550();
// using_pr_da0550 on, BM_INSTAL and BMPRPOST; an "off" result is kept.
int using_bm_prpost();
// using_bm_prpost on, WS_INSTAL and WSPRPOST; an "off" result is kept.
int using_ws_prpost();
// using_ws_prpost on and WSRLPOST; an "off" result is kept.
int using_ws_rlpost();
// The master database or DA0651 installed; an "off" result is kept.
int using_da0651();
// DA0746 and DA0820 both installed.
int using_da0746_da0820();
// using_da0659 on and DA0813 installed.
int using_da0659_da0813();
// using_da0659 on and DA0814 installed.
int using_da0659_da0814();
// DA0838 or DA0789 installed.
int using_any_da0789_da0838();
// DA0938 or DA0789 installed.
int using_any_da0789_da0938();
// DA0514 and DA0864 both installed.
int using_da0514_da0864();
// PR_INSTAL and DA0554 installed; an "off" result is kept. errcode: that of
// the key read.
int using_pr_da0554();
int using_pr_da0554_alias();
int using_pr_da0554_alias2();
// PR_INSTAL and DA0558 installed; an "off" result is kept. errcode: that of
// the key read.
int using_pr_da0558();
// When using_da0460 is on, the answer for DA0525 as it stands; else 0.
int using_da0460_da0525();
// -1 when DA0277 and DA0282 are both installed; DA0277 alone shows
// "need_282_for_277" and answers 0 (at every call); else 0.
int using_da0277();
// -1 when DA0282 is installed without DA0514 and DA0619; with either of
// them the pop-up "not_282_and_514" or "not_282_and_619" and 0 (at every
// call); 0 when DA0282 is not installed.
int using_da0282();
// -1 when the narrative type "079" exists and has at least one code, else
// 0 (a failed open or read is "off", without a message). errcode: the
// status of the last table call.
int using_narrative_type_079();
// Always 1.
int using_always_on();

// ---------------------------------------------------------------- system keys

// RB_INSTAL is YES: -1, else 0.
int using_rb();
// OP_INSTAL and OPPARTREL both YES (OPPARTREL read only when OP_INSTAL is).
int using_op_partrel();
// LEGALPAPER is INDIA.
int using_legal_paper_india();
// PLABCANAL is YES: -1, else 0.
int using_pl_abc_analysis();
// CBTRHIST is YES: -1, else 0.
int using_cb_trans_history();
// ISUK2001 is YES: -1, else 0. errcode: that of the key read.
int using_isuk2001();
// CHEQLAYOUT read once per run: 2 when YES, 0 for another value, 1 when the
// key is missing (or cannot be read). The row read stays in syrec.
int using_cheque_layout();
// 1 when using_cheque_layout answers 2, else 0.
int using_cheque_layout_yes();
// LEGALPAPER read once per run: 1 for INVOICE, 2 for COMMERCIAL, 0 for
// anything else or a missing key. The row read stays in syrec.
int using_legal_paper_doc();

// Currency codes, types, operators and pairs come from the currency pair
// tables instead of cencur.m: the answer of using_da0848.
int using_currency_pair_tables();
// The same; the company or ledger code is not used.
int using_currency_pair_tables_for(const char* company);

// A zeroed block of 1249 bytes from the runtime's allocator (dy_alloc);
// the caller frees it with dy_free. Null when memory runs out.
void* using_block_alloc();
