// The screens of an inter-entity journal: its inter-entity details (form
// "ie_details") and its project defaults with its authoriser (form
// "pr_defaults"). The journal programs call them from their own form.
#pragma once

struct nljrn_record;
struct nljrn_x;
struct nl_valid_context;

// The inter-entity details of the journal page and its extension, worked
// on copies: F2 lists the field's choices, F8 checks, F9 checks and
// accepts, F1 leaves. After F9 the page's description names the target and
// source companies (shown in "journal_desc" of the calling form) and the
// page and extension are copied back: 1. After F1 nothing changes: 0.
int ie_journal_details(const char* calling_form, const char* journal, nljrn_record* page, nljrn_x* x);

// The project defaults (and, under DA0594, the authoriser) of the journal:
// an unauthorised journal without an authoriser is given user, when he may
// authorise its value, or his default authoriser. F2 lists the field's
// choices, F9 checks and accepts; on an authorised journal F8 withdraws
// the authorisation when user may authorise it. context is the caller's
// open nominal validation context (its posting codes browsed by F2), or
// null. first_call takes the form's initial values for the defaults. 0
// when left with F1.
int ie_project_defaults(const char* calling_form, nljrn_record* page, nljrn_x* x, nl_valid_context* context,
                        const char* user, int first_call);
