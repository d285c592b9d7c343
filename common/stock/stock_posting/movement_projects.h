// The project side of stock movement posting: the project posting context
// of a project issue and its outputs (the two NL posting work-file lines
// and the project ledger line), the stock-to-project transactions of the
// project-BOM posting, and the interfaces to the works-order project and
// the resource-ledger bookings that later programs provide.
#pragma once
#include <cstdio>

struct stnlmov_row;
struct stnlref_row;
struct movement_block;

// The project posting context of a project issue, filled by the program
// that makes project issues before it posts the movement.
struct movement_project_ctx {
    char project[21] = {};
    char expense[21] = {};
    char reference[11] = {};   // reference text of the project lines
    char date[9] = {};         // date text of the project lines
    char texts[8][41] = {};    // further texts of the project line, in the writer's order
    char analysis[2][3][11] = {};  // two sets of three analysis texts
    double quantity = 0;
    FILE* project_file = nullptr;  // open project posting file
    FILE* nl_file = nullptr;       // open NL posting work file
};

// The process's project posting context.
movement_project_ctx& movement_project_context();

// Writes the two NL posting work-file lines of a project issue: the credit
// of the stock account and the debit of the project account (each with
// its euro line under DA0659) to the context's NL posting work file.
// Nothing without an open file.
void movement_project_nl_lines_write(const char* credit_account, const char* debit_account, double value);
// Writes the project ledger line of a project issue through the project
// ledger line writer (see movement_set_project_line_writer). Nothing
// without a writer or an open project posting file.
void movement_project_line_write(const char* account, double value);

// The project issue of a movement of type 'J' (PR_INSTAL on, project-BOM
// posting off): when the context names a project or expense code, checks
// it for the project period, writes the NL lines and the project line and
// sets contra_account to the project's account (or to the issue account
// when the check fails, after "pr_map_failed" in the system log and as a
// pop-up). With a blank context contra_account is left as it is.
void movement_project_issue(const stnlref_row& ref, const char* stock_account, char* contra_account,
                            stnlmov_row& rec, movement_block& block);

// The stock-to-project transactions of the project cost list of the queue
// layer (layer) or of the moving transaction (move), signed by direction.
void movement_project_list_post(int direction, char letter, stnlmov_row& rec);
void movement_project_layer_post(int direction, char letter, stnlmov_row& rec);

// ------------------------------------------------------------ later work

// One project ledger line of a project issue, in the order of the project
// ledger line writer's fields.
struct movement_project_line {
    const movement_project_ctx* context = nullptr;  // reference, date and further texts
    char period[5] = {};                // project period YYPP
    char account[17] = {};              // nominal account
    char source[3] = {};                // "ST"
    const char (*analysis)[11] = nullptr;  // three analysis texts (DA0654: the second set)
    double quantity = 0;
    double value = 0;
    bool journal = false;               // DA0589: the journal marker "JRN"
};
// The project ledger line writer: writes the line to the open project
// posting file; 0 when written.
using movement_pr_line_fn = int (*)(FILE* file, const movement_project_line& line);
void movement_set_project_line_writer(movement_pr_line_fn writer);

// The project posting check of a project issue, in the form of the
// project ledger's pr_post_check: whether project and expense code may be
// posted in period, with the nominal code they map to (1 or more when they
// may). Without a check none maps, and the issue takes the issue account.
using movement_pr_check_fn = int (*)(const char* project, const char* expense, char* nominal_code, int to_log,
                                     int as_popup, const char* period, const char* date);
void movement_set_project_check(movement_pr_check_fn check);

// The works-order project buffer: the project code and its four expense
// codes (material, overhead, labour, out-work), 20 characters each; false
// when there is no works order under way.
using movement_wo_buffer_fn = bool (*)(char project[21], char expense[4][21]);
void movement_set_wo_project_buffer(movement_wo_buffer_fn buffer);
// Checks project and expense code for the project period and sets the
// account of rec from the element's account; false when refused.
using movement_wo_period_fn = bool (*)(const char* project, const char* expense, const char* element_account,
                                       char letter, stnlmov_row& rec);
void movement_set_wo_project_period(movement_wo_period_fn period);

// The resource-ledger bookings of a works operation: writes the
// transactions of booking list (1 or 2) under the account letter.
using movement_bookings_fn = void (*)(char letter, int list);
void movement_set_bookings_writer(movement_bookings_fn writer);
// Calls the registered bookings writer; without one nothing is written.
void movement_bookings_write(char letter, int list);

// The nominal mapping of a works operation's bookings (the works programs
// register its three steps): load the operation's expense codes, then map
// the machine and the labour bookings of the two shared booking lists to
// nominal codes (true when mapped).
using ws_expense_codes_load_fn = void (*)(const char* operation, char codes[3][21]);
using ws_nl_codes_fn = bool (*)(const char codes[3][21]);
void movement_set_ws_mapping(ws_expense_codes_load_fn load, ws_nl_codes_fn machine, ws_nl_codes_fn labour);
// Loads the operation's expense codes and maps them (ws_nl_codes_pair):
// -1 when both the machine and the labour bookings were mapped, else 0
// (also when the works programs registered no mapping).
int ws_nl_codes_map(const char* operation);
// Maps the machine bookings and, only when that succeeded, the labour
// bookings: -1 when both were mapped, else 0.
int ws_nl_codes_pair(const char codes[3][21]);
