// The work-in-progress bookings of a works operation's machine and labour
// time: each costed line is charged to the works order's project (list A)
// and credited to the resource that did the work (list B); the lists are
// written as stock-to-project transactions when the operation's stock
// movement is posted.
//
// The lists live for one costing run: ws_booking_lists_create before the
// booking steps, ws_booking_lists_free after the movement posting that
// wrote them. Writing a list through the movement hook empties it, and a
// machine or labour call that fails takes back the lines it added, so no
// booking is posted twice.
#pragma once
#include <cstdint>

struct ll_list;

// The default expense codes of an operation: set-up (or overhead), run (or
// labour), delay, labour set-up, labour run.
constexpr int WS_EXPENSE_CODES = 5;
struct ws_expense_codes {
    char code[WS_EXPENSE_CODES][22];
};

#pragma pack(push, 1)
// One booking (733 bytes; its fields from offset 36 go into the
// stock-to-project transaction at the same offsets).
struct ws_wip_booking {
    char account[16];        // nominal code of the side
    char reference[10];
    char gap_26[8];
    char source[2];          // 'w'
    char description[62];
    int32_t date;            // day number
    char side[2];            // 'P' project side, 'R' resource side (resource postings), else blank
    char project[22];
    char expense[22];
    char res_period[6];
    char period_table[12];
    char res_unit[12];
    char resource[12];
    char unit[12];           // WSRLUNIT
    char rate_code[12];      // WSRLRATE
    char exp_flag[2];
    char res_nominal[18];
    char texts[10][42];
    char code_c[12];
    char nominal[18];
    char code_a[12];
    char flag[2];            // 'N'
    double quantity;         // hours
    double rate;
    double amount;
    char works_ref[11];
};
#pragma pack(pop)
static_assert(sizeof(ws_wip_booking) == 733);

// Creates the two booking lists when they are not (empty lists of 733-byte
// records in the order of booking); frees them.
void ws_booking_lists_create();
void ws_booking_lists_free();
// The headers of list A (project side) and list B (resource side).
ll_list* ws_shared_buf_a();
ll_list* ws_shared_buf_b();

// Fills the expense code block by WSPROPANAL and, with resource postings,
// blank resources with their defaults. Resources are 12-byte fields.
void ws_expense_codes_load(ws_expense_codes* codes, char* machine_resource, char* setup_resource,
                           char* run_resource);

// Books the machine lines (set-up, run and delay, or one overhead line) of
// an operation. True when every line was booked; the first failure ends
// the call (the lines booked by it stay in the lists).
bool ws_nl_codes_machine(ll_list* a, ll_list* b, const char* project, const char* resource,
                         const ws_expense_codes* codes, const char* reference, long date, int setup_minutes,
                         int run_minutes, int delay_minutes, double setup_amount, double run_amount,
                         double delay_amount, const char* works_ref);
// Books the labour set-up and run lines. True when both were booked.
bool ws_nl_codes_labour(ll_list* a, ll_list* b, const char* project, const char* setup_resource,
                        const char* run_resource, const ws_expense_codes* codes, const char* reference, long date,
                        int setup_minutes, int run_minutes, double setup_amount, double run_amount,
                        const char* works_ref);

// With resource postings off: true at once. Otherwise the resource (row
// into resource, 800 bytes, may be null) must be on file ("invalid_resource")
// and one of its periods must hold the date ("invalid_res_period"); the
// period (6 bytes) into period.
bool ws_resource_check(void* resource, const char* code, long date, char* period);

// Writes every booking of list as a stock-to-project transaction under the
// type letter, each with the next sequence of its account and reference.
// A write that fails is left in errcode and the next booking is written.
// The number of bookings not written (0: all written).
int rl_write_bookings(char letter, ll_list* list);

// The stock movement hooks: the operation to book (the costing step fills
// it before the stock movement posting of the operation).
struct ws_operation_costing {
    char project[21] = {};
    char machine_resource[12] = {};
    char setup_resource[12] = {};
    char run_resource[12] = {};
    char reference[11] = {};
    long date = 0;
    int minutes[3] = {};    // set-up, run, delay
    double amounts[3] = {};
    int labour_minutes[2] = {};   // set-up, run
    double labour_amounts[2] = {};
    char works_ref[11] = {};
    ws_expense_codes codes{};
};
ws_operation_costing& ws_costing_context();
// The hook forms (movement_set_ws_mapping, movement_set_bookings_writer):
// load the context's expense codes (the first three also into codes),
// book its machine and its labour lines into the shared lists (a failing
// call's lines are taken back), and write list 1 (A) or 2 (B), emptying it;
// a booking not written ends the movement ("st_post_write_failed").
void ws_costing_codes_load(const char* operation, char codes[3][21]);
bool ws_costing_machine(const char codes[3][21]);
bool ws_costing_labour(const char codes[3][21]);
void ws_costing_bookings_write(char letter, int list);
