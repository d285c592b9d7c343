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

// The text screen of a text row (key read by key 1 or, key_index 2, key
// 2): mode 1 creates and amends, any other only shows. F9 saves, F5 (after
// its confirmation) deletes the text (a row that carries a dispute keeps
// it with empty lines), F1 leaves. -1 when the text was saved.
int nl_text_entry(const char* key, int key_index, int mode);
// The dispute screen of a text row, in the caller's application: F2 lists
// the reasons (narratives "065"), F9 saves a valid reason, F5 deletes the
// dispute (a row with text keeps its text). -1 when it was saved.
int nl_dispute_entry(const char* key, int key_index, const char* module, const char* application, int mode);
