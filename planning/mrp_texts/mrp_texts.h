// The planning notes (MRP texts): five lines with an author and a date,
// kept against a purchase order line (mrpotext.m), a works order
// (mrwotext.m) or an MRP recommendation (mrmrtext.m) in the MRP files
// directory. They exist only under planning version "1" (MRVERSION).
#pragma once

inline constexpr int MR_TEXT_VIEW = 1;
inline constexpr int MR_TEXT_PO_LINE = 1;
inline constexpr int MR_TEXT_WORKS_ORDER = 2;
inline constexpr int MR_TEXT_RECOMMENDATION = 3;

// Shows (mode 1) or maintains (any other mode) the note of the owner's key
// for kind 1 (purchase order line), 2 (works order) or 3 (recommendation)
// on the form "main" of mr/mr_mrp_text. In maintain mode a missing note is
// made, F9 keeps the changes, F5 deletes the note, F1 leaves (a note made
// by this entry goes again). A blank key shows and changes nothing.
void mr_text_entry(int mode, int kind, const char* key);

// Erases the note of the key in the directory: kind "P..." a purchase
// order line, any other a works order. Nonzero without touching a table
// when MRVERSION is not "1"; otherwise 0 when done (a missing note is no
// fault), negative when the table could not be opened, the note not be
// erased or the table not closed.
int mr_text_delete(const char* directory, const char* key, const char* kind);
