// Shipping details of a delivery: the block a caller fills from its own
// header, the fields it puts on the caller's form, their browses and
// checks, the weight and packages of a shipment (form "ship_tail"), the
// choice of a delivery address or shipper among customers, suppliers and
// general addresses, and the last ship-form number of each page
// definition (system keys "LASTSHFM" + page-definition code).
//
// The caller owns the data: it fills a ship_details block, calls these
// operations and copies the block back. Texts are NUL-terminated inside
// their width. Failures are pop-ups by message key; the failing field
// number is left in the block. Nothing is written here except the last
// ship-form number.
#pragma once

// Six address lines of 33 bytes (32 characters and a NUL), as the address
// lookups and choices hand them back.
constexpr int SHIP_ADDR_LINES = 6;
constexpr int SHIP_ADDR_WIDTH = 33;
using ship_address = char[SHIP_ADDR_LINES][SHIP_ADDR_WIDTH];

struct ship_details {
    char address[6][34];      // form array "address_line" (S32)
    char delmeth[11];         // delivery method, narrative type "002"
    char payer_ref[11];       // payer reference, type "017"
    char payer_response[11];  // payer response, type "018"
    char delreason[11];       // delivery reason, type "004"
    char shipnote[2];         // 'Y', 'N', 'P' or 'H'
    char shipper[3][11];      // shipper codes (S10)
    char shiptext[61];
    char appear[61];
    char date_despatched[10];  // D8 text
    char vehicle_ref[12];
    char clientlang[11];  // client language, type "001"
    char shipdept[3];
    char postcode[33];
    char loaded_shipnote[2];  // ship note as the caller loaded the block
    char loaded_shipdept[3];  // ship department as loaded
    int use_address;          // address lines are shown and entered
    int use_delmeth;          // delivery method is shown and entered
    int use_date_vehicle;     // date despatched and vehicle reference
    int use_clientlang;       // client language
    // Form field numbers that ship_fields gave.
    int fld_delmeth;
    int fld_payer_ref;
    int fld_payer_response;
    int fld_delreason;
    int fld_shipnote;
    int fld_shipper1;
    int fld_date_despatched;
    int fld_clientlang;
    int fld_shipdept;
    int fld_postcode;
    int failed_field;  // field at which ship_validate failed, 0 when valid
    char form[21];     // the caller's form
    int accept_h;      // ship note 'H' is accepted
    int use_postcode;  // -1 when the postcode field is shown and entered
};

// Registers the shipping fields in use on the block's form, numbered from
// last_field + 1, and stores the numbers of the named fields in the block.
// Returns the last field number used.
int ship_fields(ship_details* block, int last_field);
// Sets "shiptext", "appear" and "shipdept" (and "shipnote" when blank) from
// the initial values of the block's form; with DA0724 the payer response
// becomes the current user.
void ship_defaults(ship_details* block);
// Puts every value in use on the block's form, then its descriptions.
void ship_show_fields(const ship_details* block);
// Puts the narrative descriptions of the codes in use and the name and
// address of every shipper that is found on the block's form.
void ship_show_descs(const ship_details* block);
// Browses for field number field: the narrative codes of a code field
// (its description shown), the shippers of a shipper field (name and
// address shown). -1 when the field is a shipping field; else 0, after the
// pop-up "no_browse" when flag is set.
int ship_field_desc(ship_details* block, int field, int flag);
// Checks every field in order; true when all pass, else false with the
// failing field in block->failed_field after the field's pop-up.
bool ship_validate(ship_details* block);
// Each shipper that is not blank must be found by pl_supplier_addr; the
// first that is not pops "shipper_missing". True when all are found.
bool ship_shippers_check(ship_details* block);
// With ship note 'P' loaded and the department changed: asks
// "shipdept_changed" (F1 refuses, F9 accepts). True when acceptable. The
// allowed keys are restored afterwards.
bool ship_dept_change_ok(ship_details* block);

// Form "ship_tail" (application sy/shipping): packages and weight,
// accepted with F9 (F1 leaves when f1_allowed). True when accepted (both
// stored); false when left (both unchanged). The caller's application and
// form come back.
bool ship_tail(long* packages, double* weight, int f1_allowed);
// Asks whether to recalculate the ship tail: true for F9, false for F1.
bool ship_tail_keys();

// The number for the next ship form of the page definition: the value of
// "LASTSHFM" + code plus one (0 above 9999999999 or below 0), -1 for a
// blank value. False after the pop-up "shipform_missing" when the key is
// missing. errcode: the status of the read.
bool shipform_read(const char* page_def, double* number);
// Stores number_text as the value of "LASTSHFM" + code, under the key's
// row lock: a clerk is asked "system_key_locked" and the read is tried
// again; a run without a clerk waits a second between tries and, after
// about a minute, logs the key and leaves the value as it was. -1 when
// stored, 0 when not (errcode: the failing status).
int shipform_write(const char* page_def, const char* number_text);

// Looks a shipper or address code up: the supplier (result 1) when the
// purchase ledger is installed and the code has at most 8 characters;
// otherwise, unless legal papers are in use, the general address (2); 0
// when neither. Fills lines when given. errcode is kept.
int pl_supplier_addr(const char* code, ship_address* lines);
// Lets the clerk choose a shipper (suppliers, and general addresses unless
// legal papers are in use); -1 with the code (11 bytes) and lines when one
// was chosen, else 0 with both unchanged.
int ship_addr_browse(char* code, ship_address* lines);
// Lets the clerk choose a delivery address among customers, suppliers and
// general addresses as the installed ledgers allow; -1 with the code
// (11 bytes) when one was chosen, else 0.
int ship_addr_choose(char* code);
// The same, also giving the six lines of the chosen address.
int ship_addr_choose_lines(char* code, ship_address* lines);
