// The access of the current user group to posting codes: with SECURITY
// "YES" the rows of cesec.m say, per user group and access code, whether
// the group may view and whether it may post; a short code is usable only
// when the group may post to every posting code behind it.
#pragma once

struct nl_valid_context;

// The access of the current user group to an access code: 0 none, 1 full,
// 2 view only, 3 posting only (lower-case 'y'/'n' flags only; any other
// pair is full access); 1 without SECURITY "YES" or without a cesec.m row
// for the group and the code. errcode: the status of the read.
int nl_code_security(const char* access_code);

// Tests the posting codes of the short code whose nlcode.m row (340 bytes)
// is short_code_row, through the context's short codes and posting codes
// handles. Without SECURITY "YES" 0. With single set only the given row is
// tested; otherwise every row of the short code from its first, and the
// caller's row is read again into short_code_row afterwards. 0 when every
// posting code on file may be posted to; the position (1 to 10) in its row
// of the first that may not (with show set, "access_denied" names it and
// the short code); 1 when the short code is gone ("short_code_gone").
int nl_short_code_security(const nl_valid_context* context, void* short_code_row, int single, int show);
