// The resource ledger postings: the line of a resource posting file, its
// writer, and the run that posts such a file into resource transactions
// (rlta.m) and the eight resource summaries of the line's project and of
// every project above it.
//
// A resource posting file is text, one fixed-width line of 657 characters
// a line; the programs fill an rl_posting_line and write it with
// rl_write_line, and rl_post_resource reads the file back.
#pragma once
#include <cstdint>
#include <cstdio>

// One line as the programs hold it: every text NUL-terminated and one byte
// longer than its column.
struct rl_posting_line {
    char project[21];
    char expense[21];        // expense type, "-" and a further part
    char period_code[6];     // compared with PRPERIOD
    char period[5];          // YYPP
    char code1[11];
    char resource_type[11];
    char resource[11];
    char unit[11];
    char code2[11];
    char line_flag[2];
    char nominal1[17];
    char nominal2[17];
    char texts[10][41];
    char reference1[11];
    char reference2[17];
    char reference3[11];
    char group_key[12];      // transaction group
    char narrative[11];
    int32_t date;            // day number, 0 for none
    double quantity;
    double amount2;
    double value;
    char flag_a;             // NUL is written as a blank
    char flag_b;
};

// Characters of a written line, the newline not counted.
constexpr int RL_LINE_WIDTH = 657;

// Writes the line to file: texts left-aligned, blank-padded and cut to
// their columns, the date as "%6d", quantity and second amount "%20.6f",
// value "%20.5f", the two flags, a newline. Below 0 when the write failed
// or a number did not fit its column.
int rl_write_line(std::FILE* file, const rl_posting_line& line);
// Parses one line (its newline cut); false for a text longer than a line
// may be.
bool rl_read_line(const char* text, rl_posting_line* line);

// Posts the resource posting file at path in one transaction: a resource
// transaction per line, numbered from RLSEQNUM, and the line's quantity
// and value added to the eight summaries of its project (own columns) and
// of each project above it (inherited columns). All or nothing: a line
// that fails ("rlseqnum_missing", "no_next_rlseqnum", "project_missing",
// a row that cannot be written) undoes the run and keeps the file for a
// rerun, named in the log. Missing expense and resource types and groups
// are logged and the line posted. A fully posted file is removed; when its
// last line's period code is PRPERIOD, RLTRANPOST becomes "YES" and
// RLGLRECON "NO". -1 when every line was posted, else 0. The run log is
// the print form "rl_sys_form".
int rl_post_resource(const char* path);
