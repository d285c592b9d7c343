// Works order creation: a header in bmwoh.m numbered from BMLASTWNO, one
// line in bmwod.m per component of the product's bill of materials
// (phantom assemblies exploded into their own components, bill line
// versions chosen by the day production starts), the components
// allocated and the finished product's expected receipt booked on their
// stock records. The whole order is one transaction: a failure after the
// header was written leaves nothing of it. Only the number, taken in a
// transaction of its own, stays used up.
#pragma once

struct bmwoh_row;
struct bmwoh_x;

// Results of wo_create other than 0 (also left in errcode); a failed
// write of the header gives the record layer's status instead (DUPLICATE
// for a number already on file).
enum wo_create_status {
    WO_PHANTOM = -90,          // the product's bill header is a phantom
    WO_NO_PRODUCT = -100,      // product blank
    WO_NO_STOCK = -101,        // no stock record for the product
    WO_NO_QUANTITY = -102,     // quantity 0
    WO_NO_NUMBER = -103,       // BMLASTWNO unreadable, held or not rewritten
    WO_BAD_ENTERED = -104,     // invalid date entered
    WO_BAD_REQUIRED = -105,    // invalid date required
    WO_BAD_STATUS = -106,      // status other than A, T, H
    WO_BAD_TRIAL = -107,       // trial-kit flag against the status
    WO_COMPONENT = -108,       // a component's stock record missing or held
    WO_PRODUCT_HELD = -109,    // the product's stock record missing or held
    WO_BAD_VERSIONS = -110,    // the versions of a bill line are out of order
    WO_BAD_LEVELS = -111,      // BMLEVELS outside 1 to 99
    WO_NO_SYSDIR = -112,
    WO_NO_HEADERS = -113,      // bmwoh.m cannot be opened
    WO_NO_LINES = -114,        // bmwod.m
    WO_NO_MATERIALS = -115,    // bmmat.m
    WO_NO_BILL_HEADERS = -116, // bmassh.m (bmalth.m)
    WO_NO_BILL_LINES = -117,   // bmassd.m (bmaltd.m)
    WO_NO_STOCK_TABLE = -118,
    WO_NO_BILL_REFS = -119,    // bmassc.m (bmaltc.m)
    WO_NO_ORDER_REFS = -120,   // bmwoc.m
    WO_TOO_MANY_LINES = -121,  // more lines than the line numbers hold
};

// The highest line number of a works order.
constexpr int WO_LINES_MAX = 3599;

// The three characters of line number n (1 to WO_LINES_MAX) in the keys of
// an order's lines and cost lines: "001" to "999", then "A00" to "Z99"
// (a letter for each hundred above 999), so that lines keep their order
// and an order of more than 999 components keeps every line apart.
void wo_line_number_text(int n, char (&out)[4]);

// Creates one works order from the request (a header blanked by
// wo_project_clear and filled by the caller: warehouse, product and
// quantity required at least; every blank field is completed from the bill
// header or the stock record). The arguments:
//   extension      the caller's extension record of the header
//   line_count     out: the number of lines written
//   load_routes    not 0: load the product's route into the order
//   unused         not read
//   print_name     handed to the print of the created order
//   order_number   out (11 bytes): the number of the new order
//   mode           0 prints the order on the orders-raised print; 99, in a
//                  run, answers a held stock record with a pop-up and a new
//                  try; other values print nothing
//   super_mode     0 no supersession of the bill; 1 ask; above 1 take a
//                  superseding bill without asking
//   route_option   the same for the route
//   bill_choice    in and out: 'S', 'A', 'M', 'N' or 0 (choose here); 'S'
//                  or 'N' when chosen here, 'L' when a phantom's bill was
//                  superseded
//   bill_code      the superseding bill for 'S'
//   alt_bill_key   the alternative bill for 'A' and 'M'
//   route_choice   in and out: 'S', 'A', 'M', 'N' or 0
//   route_code, alt_route_key   as the two bill keys, for the route
// Arguments super_mode to alt_route_key count only with project DA0492.
// 0 when the order was created, else a wo_create_status.
// The mode of a caller that prints the order itself once it stands.
constexpr int WO_MODE_NO_PRINT = 1;
int wo_create(bmwoh_row& request, const bmwoh_x& extension, int* line_count, int load_routes, int unused,
              const char* print_name, char* order_number, int mode, int super_mode, int route_option, int* bill_choice,
              const char* bill_code, const char* alt_bill_key, int* route_choice, const char* route_code,
              const char* alt_route_key);

// The lead time of a bill line in whole days. With line times in use
// (BMLEADTIME YES, use_line_times not 0) the text's first four
// characters: digits build a number that a "D" ends as days or a "W" as
// weeks; without a digit before the letter, without a letter, with
// another character or without line times: the default, truncated.
// "5D" 5, "2W" 14, "012W" 84, "12" the default.
int wo_lead_time_days(int use_line_times, const char* lead_time, double default_days);
