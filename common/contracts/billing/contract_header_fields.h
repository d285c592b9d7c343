// The fields of the contract header screen: the key fields shown above
// it, and the header fields bound in the order the clerk enters them.
#pragma once

#include "common/contracts/billing/edit_texts.h"

// Binds the header fields of row (a 433-byte contract row) and of its edit
// texts to form (made current when given) in entry order and returns how
// many were bound. With keys_first the key fields are shown first. The
// start is shown but not entered once charges were raised (unless
// keys_first); an existing contract's customer likewise when it is set
// (unless keys_first). A stored status "T" leaves status and reason out;
// currency only on a new contract.
int RBContractHeaderFields(const char* form, int new_contract, char* row, rb_contract_texts* texts,
                           const char* stored_status, int charges_raised, int keys_first);
// Makes form current and shows the key fields of row, then the customer's
// details under "customer" and the default bill-to's under "bill_to": 1
// when the bill-to exists.
int RBContractHeaderKeyFields(const char* form, const char* row);
