// Payment details of service contracts (sbcservp.m, file 1214) and rental
// contracts (rbconp.m, file 538): the terms header repeated on every row
// and one row per term, keyed by contract and detail number.
#pragma once

struct payterms_header;
struct paydet_record;
struct sbcservp_row;
struct rbconp_row;

constexpr int SBCSERVP_FILE = 1214;
constexpr int RBCONP_FILE = 538;

// 'D' the row of contract and detail number, 'N' the next row: 0 at the end
// of the table (the handle is positioned at its start again, errcode kept)
// or when the row belongs to another contract. The header's minimum amount
// and due-day codes come back cleared. 1 when found.
int sbpay_read(char mode, const char* contract, const char* detail, int lock, payterms_header* header,
               paydet_record* record);
int rbpay_read(char mode, const char* contract, const char* detail, int lock, payterms_header* header,
               paydet_record* record);
// Packs and writes a new row. 1 on success.
int sbpay_write(const char* contract, const payterms_header* header, const paydet_record* record);
int rbpay_write(const char* contract, const payterms_header* header, const paydet_record* record);
// Erases the current (last read, locked) row. 1 on success.
int sbpay_erase(const char* contract, const paydet_record* record);
int rbpay_erase(const char* contract, const paydet_record* record);
// Every row of the contract erased. 1 when all went.
int sbpay_delete(const char* contract);
int rbpay_delete(const char* contract);
// Openers as those of the terms tables (1 open by path in mode value, 2
// close, 3 the handle, 4 adopt value); -1 while closed.
int sbcservp_file(int operation, int value);
int rbconp_file(int operation, int value);
// '1' writes the row, '2' reads the stored row by key with lock and
// rewrites it only when it differs (an unchanged row writes nothing), '3'
// erases the current row. 1 when the status is 0 or more.
int sbpay_action(sbcservp_row* row, char action);
int rbpay_action(rbconp_row* row, char action);
// The terms entry for the contract at today's date. -1 on F9, else 0.
int sbpay_details(const char* contract, payterms_header* header, paydet_record* detail, int mode);
int rbpay_details(const char* contract, payterms_header* header, paydet_record* detail, int mode);
