// The customer-details pop-ups of the contract screens (F8): the customer
// and its bill-to, or an installed system's owner and customer.
#pragma once

// Puts the customer's details into the fields named from prefix (the code,
// "_name", "_address" rows, "_telephone", "_fax", "_currency",
// "_language", "_reg_no", "_exempt", "_vat_ind", "_vat_type"). A missing
// customer shows empty fields, with "customer_missing" as its name when
// the code is not blank. 1 when the customer was found.
int RBShowCustomer(const char* form, const char* prefix, const char* customer);

// The customer and the bill-to (RBEffectiveContractBillTo) of a record of
// the contract (kind: its file number) on form, or on "customer_details"
// of the contract-billing application when form is blank; waits for F9
// and returns with gotkey 8.
void RBCustomerDetails(const char* form, const char* customer, const char* bill_to, const char* contract, int kind);
// The owner and the customer of an installed system on form.
void RBOwnerDetails(const char* form, const char* owner, const char* customer, const char* system);
