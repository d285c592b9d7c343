// The one-line entry of the system log that records an addition, change or
// deletion made through the stock record's side screens.
#pragma once

// Prints one line on the system log (print form "sys_form", section
// "sys_header"): the header text, the code, the action's text ("syslog_add"
// for '1', "syslog_update" for '2', "syslog_delete" for '3', blank for any
// other character) and the date and time. Leaves errcode alone.
void syslog_action_line(char action, const char* code, const char* header_text);
