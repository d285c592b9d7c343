// Handing an accepted inter-entity journal to the other company: the
// transaction's audit header in the transaction log, a GL journal header
// and one GL journal detail per live line, from which the other side is
// built; and the small questions of the journal programs around it.
#pragma once

struct nljrn_x;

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

// The checks of a journal's project defaults (the F9 of the defaults
// screen), in order: the default project on file ("project_not_on_file"),
// the default expense in prer.m ("exp_not_on_file"), the default posting
// code in nlmast.m ("account_not_found"), a posting code together with a
// project or expense ("error_proj_exp"), and, when the type requires one,
// the target project in the global project table ("project_not_on_file")
// and owned by the target company ("not_owning_company"); under DA0594 an
// authoriser who may authorise a journal of value ("invalid_auth"). The
// first failure is shown (in batch written to the run log) and its field
// left in *field; true when all passed.
int ie_project_defaults_check(const nljrn_x* x, double value, int require_target, int batch, const char** field);
// The message key of the last refusal of ie_project_defaults_check ("" when
// it passed).
const char* ie_project_defaults_refusal();
// The description of a project of the global project table into
// description (41 bytes): 1 when found, 0 (blank description) when not,
// -1 (blank description) when the user's group may not view it.
int ie_target_project_desc(const char* project, char* description);
