// The contract details of sales order lines under contract billing: how a
// line's product relates to service contracts (covered product 'C',
// equipment installed into a system 'E', a whole system 'S', not
// contracted 'N'), their checks in sales order entry, the choice of the
// coverage a line falls under, the main components of the order's systems
// and the component an asset credited on a credit note belongs to.
//
// The checks answer -1 valid and 0 refused (after the pop-up that says
// why), as the line checks expect of them.
#pragma once
#include <string>

struct line_entry_work;
struct opdet_x;
struct order_entry_context;

// What the contract checks of one line keep between the opening of its
// fields and its acceptance.
struct opdet_contract_state {
    bool entry_switch = false;     // the clerk may type the contracted flag
    char previous_flag = ' ';      // the flag the last accepted check left
    std::string opened_contract;   // the contract number as the fields opened
    char usage_kind[11] = "";      // kind code of the chosen usage type
};
// The state of the line being entered (one line entry per process).
opdet_contract_state& opdet_contract_current();

// The default contracted flag of a line of product (warehouse and
// product): 'N', else the product's model's flag (blank for 'V', which
// lets the clerk type it); an invoice (mode bit 4) stays 'N'. Usage type
// and kind are cleared, and, unless the flag is 'E' or 'S' or may be
// typed, the main-component flag and temporary system number too.
void opdet_contract_defaults(line_entry_work& work, const char* stock_key, int mode);
// True when the line's contracted flag is neither 'N', blank nor empty.
bool opdet_contracted_line(const opdet_x& x);

// The field numbers the contract details were given on the details form.
struct opdet_contract_field_numbers {
    int contracted = 0;
    int contract_number = 0;
    int temp_system = 0;
    int main_component = 0;
    int result = 0;  // the field to go back to after a refusal
};

// All contract checks of the line in sales order entry (other modes pass),
// in order: contracted flag, contract number, main component, coverage,
// temporary system. true when valid; else fields.result names the field
// to go back to. cursor_field: the field the cursor is on (the coverage
// check returns there).
bool opdet_contract_check(order_entry_context& context, line_entry_work& work, opdet_contract_field_numbers& fields,
                          int cursor_field);

int opdet_contracted_check(line_entry_work& work);
int opdet_contract_number_check(order_entry_context& context, line_entry_work& work);
int opdet_main_component_check(line_entry_work& work);
int opdet_system_check(order_entry_context& context, line_entry_work& work);
int opdet_coverage_check(order_entry_context& context, line_entry_work& work);
int opdet_usage_type_check(line_entry_work& work, bool force);
// The usage types allowed for the model: 0, 1 or 2 (two or more); with
// exactly one it is copied to usage_type (11 bytes).
int opdet_usage_type_count(const char* model, char* usage_type);
// The contracts of which the customer is a user; with exactly one it is
// copied to contract (16 bytes), else contract is blank.
int opdet_user_contract_count(const char* customer, char* contract);
// True when covered equipment exists for the line's contract, the
// customer, the coverage group and the temporary system number.
bool opdet_system_covered(const line_entry_work& work, const char* customer);

// The main components of the order's systems: one entry per equipment
// line ('E'), its line key and the key of its system with its main
// flag. Loaded as line entry starts, kept in step as each line is saved,
// checked as line entry ends ("no_main_component" for every line of a
// system that has no main component).
void opdet_main_component_list_load(const char* order_number);
void opdet_main_component_list_put(const char* line_key, const opdet_x& x);
void opdet_main_component_list_check();
int opdet_main_component_unique(line_entry_work& work);
int opdet_main_component_qty(line_entry_work& work);

// The coverage browse: the contract, coverage group and (for covered
// products) model and serial a line falls under, gathered into a work
// table of WORKDD that is dropped again before it returns. More rows than
// threshold are browsed; otherwise the first is taken (none: a pop-up says
// so and the line stays as it was). -1 when a row set the line's fields.
int opdet_coverage_browse(const char* customer, line_entry_work& work, bool group_rows, bool model_rows,
                          int threshold, bool all_contracts);
// The name of the last coverage work table (for the checks that it went).
std::string opdet_coverage_last_table();

// The checks of the component an asset on a credit-note line belongs to:
// -1 valid (or all three blank); 0 with field the one to go back to (1
// contract, 2 system, 3 component) after its pop-up.
int opdet_component_fields_check(const char* contract, const char* system, const char* component, int* field);

// The coverage over all contracts of the customer (F2 on the contract
// fields): the usage type check first, then every candidate browsed.
void opdet_coverage_choose(line_entry_work& work, const char* customer);

// The contract, system and component an asset belongs to, as the
// component entry and its browses share them.
struct opdet_component_buffer {
    char contract[16];
    char system[11];
    char component[11];
};
// The component entry of a credit-note line: contract, system and
// component of the asset credited, F2 the asset browses, F1 clears them
// from the line and leaves, F9 checks and keeps them. Choosing the
// component replaced (the first of a system) asks for the one that takes
// over ("new_comp_required" until one is chosen). True after F9.
bool opdet_component_entry(line_entry_work& work, const char* replaced);
// The components of system that may take over from its first one (not
// terminated, not 00001): F9 puts the chosen one into new_component (11
// bytes).
void opdet_new_component_browse(const char* system, char* new_component);
// The asset/component rows by asset, model and serial, contract, system
// or component, limited to the typed contract (and system where the
// table knows it); F9 copies the row's contract, system and component.
void opdet_asset_browse_menu(opdet_component_buffer& buffer);
