// Handing an accepted inter-entity journal to the other company: the
// transaction's audit header in the transaction log, a GL journal header
// and one GL journal detail per live line, from which the other side is
// built; and the small questions of the journal programs around it.
#pragma once

// Transfers the journal whose page 000 has the number journal (10
// characters): the audit header under the next transaction number, the GL
// header and details (the project tables with projects in use), then the
// transaction number recorded in the journal ("to_trans_seqno", and
// "orig_trans_seqno" of a source journal). 1 when the journal was read and
// the audit header written, else 0 with "journal_access_err" or
// "ie_update_error".
int ie_journal_transfer(const char* journal);
// True when text is blank, IE_INSTAL is not YES, or the clerk answers F9
// to "ie_control_acc_line".
int ie_control_line_confirm(const char* text);
// Sets the kind and the period of every page of the journal: true when no
// page needed a change.
int ie_journal_set_period(const char* journal, const char* kind, const char* period);
