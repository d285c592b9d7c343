// The Intrastat records: one row per movement of goods across a member
// state border, written when a sales order line is invoiced (type "OP";
// "PO" for purchase invoice lines) or a stock transfer line is posted
// ("IN"). With ISUK2001 the row goes to isstatu.m with a unique reference
// number, else to isstat.m.
#pragma once

struct isstatu_row;

// Writes the record of one invoiced line: -1 when a record was written, 0
// when none was (EC trade not in use, excluded by indicator, no border
// crossed, numbering failed, or the write failed: errcode keeps its
// status). For "OP" value is the line value; for the others the unit value.
int ec_stats_record_write(const char* doc_type, double quantity, const char* warehouse, const char* product,
                          const char* order_line_key, const char* pi_line_key, char flow, const char* doc_no,
                          const char* doc_date, int value_decimals, int base_decimals, double value,
                          double exchange_rate, const char* currency, const char* account, char line_kind,
                          double default_weight, int unused, const char* second_date);
// Writes the record of one stock transfer line; always 0. A flag that is
// still 0 is set to -1 when the transfer sends goods out of our state
// (despatch) or across a border either way (crossing).
int ec_transfer_stats(const char* line_key, const char* from_warehouse, const char* to_warehouse,
                      const char* product, int value_decimals, const char* transfer_no, const char* transfer_date,
                      double quantity, double value, int* despatch_flag, int* crossing_flag, double default_weight);
// Numbers a 290-byte record: ISSUMMRUN set to "NO", the next ISUNIQUENO
// (or the reference range "ISUNIQUENO") taken in a discrete transaction,
// the search keys filled. -1 on success; 0 after "system_key_missing",
// "system_key_locked", "seqno_failed" or "seqno_duplicate".
int ec_stats_number(isstatu_row& record);
