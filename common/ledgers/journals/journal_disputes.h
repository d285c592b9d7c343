// The texts and disputes of nominal journals (project DA0583): rows of the
// general text table cegtext.m under "NL001 ", the journal number, the
// record's page part and the line number (0 for the journal itself).
#pragma once

// -1 when DA0583 is installed and a text row of the journal carries a
// dispute, else 0.
int nljrn_has_dispute(const char* journal);
// -1 when DA0583 is installed and the text row of the line in slot of the
// record with record_key carries a dispute, else 0. The line is slot +
// continuation x 30 natively, slot + continuation x 10 in the SQL layout.
int nljrn_line_disputed(const char* record_key, int slot);
// The key of a journal text row: "NL001 ", the journal (10), the page part
// (10: blank or "/001" ...) and the line number (%4d), 16 blanks.
void nljrn_text_key(char* key, const char* journal, const char* page_part, int line);
