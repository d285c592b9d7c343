// The audit image of a posting code: the nlmast.m row with the type, date,
// time and user of the change, written to the nominal master audit
// (nlamast.m). A change of the code's project rule (nlprx.m) is also
// printed to the system log.
#pragma once

// Writes the image of row (an nlmast.m row) to the open audit table
// audit_handle: audit_type's first character is the audit type. With
// table_number that of nlprx.m the program's name and the section
// "details" of "aud_form" go to the system log. The write's status, also
// in errcode.
int nlmst_audit_print(int audit_handle, const void* row, int table_number, const char* post_type,
                      const char* audit_type);
