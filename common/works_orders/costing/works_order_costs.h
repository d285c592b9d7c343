// Works order costing (project DA0501; the record of variants also with
// DA0492): the cost record of an order (bmwocst.m) with the bill and
// route variants it was made with and the totals of its roll-up, the
// cost lines (bmwocstln.m) of its bill per scenario ("M" the bill the
// order was made from when a bill code or an alternative was given, "S"
// the superseding scenario, "A" the alternative one, "W" a line of the
// order itself), the multi-level explosion of a bill that costing and
// the roll-up use, and the planned cost of operations and routes.
#pragma once

struct bmassd_row;
struct bmwoh_row;
struct bmwod_row;
struct bmwocst_row;
struct stock_row;
struct wsrouth_row;

// Material, labour, overhead, outwork. Where the first amount holds a
// total, the material part is the total less the other three.
struct cost_breakdown {
    double amount[4] = {0, 0, 0, 0};
};
double cost_material_part(const cost_breakdown& b);

// What an explosion adds to: a breakdown, the level (from 0), the lines
// written or counted (from the order's line count), and the value and
// weight of the lines.
struct bom_explode_counters {
    cost_breakdown costs;
    int level = 0;
    int lines = 0;
    double value = 0;
    double weight = 0;
};

// The line limit of an explosion that writes lines.
constexpr int BOM_EXPLODE_MAX_LINES = 999;

// Records the variants of the order of header in its cost record (read
// with lock, written when missing): the bill variant letter (0 gives
// "N") with the superseding bill's stock key (bill_code) and, for "A" and
// "M", the alternative's; the same for the route. With DA0501 also the
// cost lines of the bill (wo_cost_lines). Nothing without DA0501 or
// DA0492. 0, or the status of the write that failed.
int wo_cost_header(int bill_variant, const char* alternative_bill_key, const char* bill_code, int route_variant,
                    const char* alternative_route_key, const char* route_code, const bmwoh_row& header,
                    const char* assembly_key, int alternative_flag, int superseded_flag);
// Writes the cost lines of the bill of assembly_key for the order: per
// component "M" when a bill code or an alternative key was given, "S"
// when no bill code was given, "A" when no alternative key was given;
// phantoms exploded (bom_explode mode 1). With an alternative key and
// variant "L" the alternative bill's lines as "A" lines too. 0, or the
// failing write's status.
int wo_cost_lines(const bmwoh_row& header, const char* assembly_key, const char* bill_code,
                  const char* alternative_bill_key, int alternative_flag, int superseded_flag, int bill_variant);
// Writes one cost line of the order from a bill line: key with line
// number and scenario, component, type, unit, decimals and percentage of
// the bill line, its quantity per (times multiplier when above 0) and the
// unit costs; every extended amount 0. The write status.
int wo_cost_line_write(char scenario, const char* order_number, const bmassd_row& bill_line,
                       const cost_breakdown& unit_costs, int line_number, double multiplier);
// Writes or updates the "W" line of a works order line for quantity. The
// write or rewrite status.
int wo_cost_line_actual(const bmwod_row& line, double quantity);
// Recomputes the extended quantities and amounts of every cost line of an
// order for quantity: "M" lines always, "S" lines under variant "S" or
// "L" (else 0), "A" lines under "A" or "M" (else 0). 0, or the failing
// rewrite's status.
int wo_cost_lines_extend(const char* order_number, double quantity, int bill_variant);
// Gives every cost line of the order the scenario letter (an order
// without cost lines has nothing to retype). 0, or the failing status.
int wo_cost_lines_retype(char scenario, const bmwoh_row& header);

// The unit costs of a stock record by STCOSTTYPE for cost lines
// (material, labour, overhead, outwork) and for works order lines (unit
// cost and three part costs in the same four places).
cost_breakdown unit_costs_by_cost_type(const stock_row& stock);
cost_breakdown wo_line_unit_costs(const stock_row& stock);
// Converts the bill line's quantity per to the stock unit (BMMULTUNIT
// YES, type "P"): -1 done or nothing to do; 0 when it cannot (pop-up).
int bom_line_unit_convert(bmassd_row& bill_line, const stock_row& stock);
// Whether the system key holds "YES", read once: *answer -1 or 0, *asked set.
int syskey_yes_direct(const char* name, int* answer, int* asked);

// The explosion of assembly_key's bill (see the unit): mode 0 works order
// lines (written, or with cost_only added to counters), 1 cost lines of
// the bill in use, 2 cost lines of the alternative bill. quantity is the
// order's quantity, multiplier the quantity per of the level, due_day the
// day the assembly is due. A broken chain of versions is shown
// ("bad_supercession") and stops it with WO_BAD_VERSIONS; 999 lines
// written stop it ("no_more_room"). 0, or a failing status.
int bom_explode(const char* assembly_key, bmwoh_row& header, double quantity, double multiplier, long due_day,
                bom_explode_counters& counters, int cost_only, int alternative_tables, int mode,
                const char* bill_code, const char* alternative_bill_key, int spare);
// Adds a works order line's unit costs times its quantity required to
// the counters' breakdown, each sum rounded to STVALDEC.
void cost_accumulate(bom_explode_counters& counters, const bmwod_row& line);

// One operation reduced to what costing needs.
struct op_cost_input {
    double quantity = 0;
    char mc_type = ' ';
    char mc_code[11] = "";
    char subcontract = ' ';
    char setup_code[11] = "";
    char setup_type = ' ';
    char run_code[11] = "";
    char run_type = ' ';
    char op_type = ' ';
    int delay_minutes = 0;
    double delay_percent = 0;
    int setup_minutes = 0;
    int run_minutes = 0;
    int run_quantity = 0;
    double overhead_percent = 0;
};
// 0 material (not filled), 1 labour, 2 machine, 3 outwork, 4 delay
// minutes, 5 the overhead percentage's amount, 6 set-up minutes, 7 run
// minutes.
struct op_cost_totals {
    double amount[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
// Adds the planned cost of one operation: set-ups (quantity over the
// batch quantity, rounded up; 1 with a batch quantity of 0) at the
// set-up rates, the run (per run quantity) at the run rates, the delay,
// and the overhead percentage of what the call added. Rates are per hour
// (WSRATEFACT times) from the machine or work centre and the operator or
// skill; a subcontracted operation's amounts go to outwork. -1, or 0 for
// an operation of type "C".
int ws_op_cost(const op_cost_input& operation, op_cost_totals& totals, double batch_quantity);
// The planned cost of every main operation of the route of route_header
// (the alternative route tables with alternative) for quantity.
void ws_route_cost(const wsrouth_row& route_header, op_cost_totals& totals, double quantity, int alternative);
// The costs of the bill and route variants for the roll-up; -1, or 0
// after "bom_missing" or "route_missing".
int wo_cost_variants(const bmwoh_row& header, const bmwocst_row& cost_record, cost_breakdown& bill_cost,
                     cost_breakdown& alternative_bill_cost, op_cost_totals& route_cost,
                     op_cost_totals& alternative_route_cost, const cost_breakdown& lines_cost,
                     const op_cost_totals& operations_cost, double quantity);
// Fills the totals of the order's cost record (the caller writes it).
// -1, or 0 without DA0501.
int wo_cost_rollup(bmwocst_row& cost_record, const bmwoh_row& header, const stock_row& product);
