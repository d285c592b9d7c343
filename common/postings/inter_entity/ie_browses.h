// The browses of the inter-entity tables: the companies (all, the real
// ones, the pseudo ones, those of a working directory), the machines, the
// column-mapping transaction types, and the transaction log's rows and
// transfer files of an export.
#pragma once

// The companies of iecodet.m (read in slot) from code (4 bytes): filter
// "ALL" every company, blank those of the current working directory, any
// other those whose working directory is filter. -1 with the chosen code
// in code after F9, else 0.
int ie_company_pick(int slot, char* code, const char* filter);
// The real companies (pseudo indicator N): -1 with the code after F9.
int ie_company_browse(char* code);
// Every company / the pseudo companies: the key that ended the browse,
// the code copied after F9.
int ie_company_code_browse(int slot, char* code);
int ie_pseudo_browse(int slot, char* code);
// The machines of iemcdet.m: -1 with the code (4 bytes) after F9.
int ie_machine_browse(int slot, char* code);
// The transaction types of iecmtyp.m: true with the type (4 bytes) after F9.
int ie_trans_type_browse(int slot, char* type);
// The transactions of the log pending export (status P, route S or E),
// up to 20 marked: -1 after F9 with the transaction numbers in selected
// (blank past the last), else 0 and selected untouched.
int ie_export_trans_pick(char selected[20][11]);
// The transfer files the log names for exported transactions, each once:
// -1 after F9 with the chosen file's name in name (18 bytes; the long name
// under DA0582), else 0.
int ie_export_file_pick(char* name);
