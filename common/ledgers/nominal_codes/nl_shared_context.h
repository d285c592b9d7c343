// The process-wide nominal validation context that the programs share,
// with the segment lengths of the nominal code structures and the
// attribute of a nominal posting code.
#pragma once

struct nl_valid_context;

// The process-wide nominal validation context. Operation 2 closes its
// tables (when set up) and answers null; operation 1, or any operation
// while it is not set up, (re)fills it from the current company through a
// sysdir.m handle of its own; otherwise it is answered as it is.
nl_valid_context* nl_valid_ctx(int operation);
// The context's message switch: set (answering the previous value) and get.
int nl_valid_ctx_flag(int value);
int nl_valid_ctx_get();
// The text of the last validation failure, and setting it (cut to 99
// characters).
const char* nl_valid_ctx_text();
void nl_valid_ctx_set_text(const char* text);
// Resets the switches: no automatic creation unless NLAUTO is YES, no
// direct-posting check, short codes on, messages off. The context.
nl_valid_context* nl_valid_ctx_reset();
// Hyphenated lengths of the cost-centre and the account part of a code.
int nl_valid_ctx_cc_len();
int nl_valid_ctx_acc_len();
// Segment lengths (index 0 to 4) of NLACSTR, NLCCSTR and NLCODESTR, each
// parsed on its first use (errcode then holds the parse's answer); 0 for
// an index out of range.
int nl_acstr_part(int index);
int nl_ccstr_part(int index);
int nl_codestr_part(int index);
// The three-character code of a nominal posting code's master row into
// text (4 bytes): 0 when found, -1 when the code has no master row.
int nl_code_attr(const char* code, char* text);
