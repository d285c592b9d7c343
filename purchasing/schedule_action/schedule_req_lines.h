// The lines of a requisition raised from a purchase schedule: free entry
// when the schedule has no lines for the date, every schedule line in key
// order, or the lines chosen in a browse (at most 200); each line held
// against the quantity limits of its schedule line and the value limits of
// the schedule (or of the blanket date line), and added to what has been
// actioned; comment lines after a line under DA0388.
#pragma once

#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_records.h"
#include "extensions/purchasing.h"
#include "purchasing/schedule_action/schedule_dates.h"
#include "tables/requisitions.h"

struct poreq_row;
struct poreq_x;

// The most lines the chosen-lines browse lets the clerk mark.
constexpr int POSCHED_CHOOSE_MAX = 200;

// The value raised by the running action (grows while POACTVAL is "REQ").
void posched_action_total_set(double value);
double posched_action_total();

// 1 when the line keeps to the limits of its schedule line, the date line
// (blanket schedules; the schedule itself is then not tested) or the
// schedule; 0 after "qty_action_limit", "qty_max_limit",
// "value_action_limit" or "value_max_limit". A limit of 0 is no limit.
int posched_limits_check(const poreqd_row& line, const contract_header* schedule, const blanket_date_line* date,
                         const contract_line* schedule_line);
// Adds the line to the quantity actioned of its schedule line and to the
// value of the date line or, without one, of the schedule (and to the
// action total while POACTVAL is "REQ").
void posched_actioned_add(const poreqd_row& line, contract_header* schedule, blanket_date_line* date,
                          contract_line* schedule_line);

// A comment block: its type and six texts.
struct posched_comment_block {
    char type[3] = {};
    char text[6][41] = {};
};
// 1 when the block may be written: no text, or a description type.
int posched_req_comment_check(const posched_comment_block& block);

// The look-up (F2) of three analysis fields numbered from first: with ABC
// analysis each field browses its own analysis type, else the department
// field (PODEPTCODE) browses the departments. 1 when the cursor (current)
// was on one of them, its number then in *field; else 0.
int posched_analysis_lookup(char (*codes)[11], int first, int current, int* field);
// 1 when the ABC analysis codes are valid for their types and the
// department code is a department; else 0 after the message, with *field
// the number of the first field refused.
int posched_analysis_check(char (*codes)[11], int first, int* field);

// A line the clerk accepted, held until the whole call-off is written:
// the requisition line with its product groups, the coding the clerk gave
// it, the schedule line it was raised from, and its comment lines
// (numbered after it).
struct posched_held_line {
    poreqd_row line{};
    poreqd_x ext{};
    bool from_schedule = false;
    char schedule_line_key[CONTRACT_LINE_KEY + 1] = {};
    bool many = false;  // apportioned coding, kept as the schedule line's
    char account[17] = {};
    char project[21] = {};
    char exprev[21] = {};
    std::vector<poreqd_row> comments;
};

// What was refused while the call-off was being written: the message and
// its arguments, told once the transaction is rolled back (an empty
// message: the step told nothing of its own).
struct posched_refusal {
    std::string message;
    std::vector<std::string> args;
};

// Raises the lines of the requisition (its header filled, not yet
// written) from the schedule and date line (blanket schedules). choose:
// the clerk picks the lines. Nothing is written: each line accepted is
// held in held, the schedule line's quantity actioned and the schedule's
// (or date line's) value grown in memory. The number of lines held; -1
// when a table could not be opened.
int posched_req_lines(contract_header& schedule, blanket_date_line* date, poreq_row& header, bool choose,
                      int poreq_handle, poreq_x& ext, std::vector<posched_held_line>& held);

// Writes the held lines of the requisition inside the caller's
// transaction: each line with its extension tables, the schedule line's
// coding copied to it and the clerk's code stored, its VAT columns,
// its schedule line's quantity actioned and its comment lines. 1 done; 0
// with the refusal filled (nothing told: the caller rolls back first).
int posched_req_lines_write(const std::vector<posched_held_line>& held, const poreq_row& header,
                            posched_refusal& refusal);
