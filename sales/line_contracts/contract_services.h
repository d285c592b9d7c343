// The services line entry registers for the contract details of a line:
// the fields of the details form, the check of the line checks and the
// main-component list kept in step with each accepted and saved line.
#pragma once

struct line_entry_work;
struct opdet_contract_fields;
struct order_entry_context;

// Declares the contract fields after the package (advancing counter) for
// the line's contracted flag, taking the line's defaults from its product
// when it has none yet, and shows their labels.
void opdet_contract_fields_declare(order_entry_context& context, line_entry_work& work, int& counter);
// The six labels of the contract fields for the line's flag.
void opdet_contract_labels(const line_entry_work& work);
// The contract checks as the line checks call them: 0 valid, else the
// field to go back to.
int opdet_contract_check_service(order_entry_context& context, line_entry_work& work,
                                 const opdet_contract_fields* fields);
// The line's entry of the main-component list after it was accepted or
// saved (0: done).
void opdet_contract_accepted_service(order_entry_context& context, line_entry_work& work);
int opdet_main_components_service(order_entry_context& context, line_entry_work& work);
// F2 on a contract field of the details form: on the temporary system of
// a system line the system browses, on any other contract field the
// coverage of the customer's contracts.
void opdet_contract_browse_service(order_entry_context& context, line_entry_work& work, int field);
// F6: the next contract number of the company's series into the line.
void opdet_contract_next_number_service(order_entry_context& context, line_entry_work& work);
