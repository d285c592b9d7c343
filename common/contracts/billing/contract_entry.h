// Contract entry: the screens on which a service contract is created,
// amended, looked at and deleted. The main screen shows the key fields
// under the contract's coverage tree; the header detail screen takes every
// header field; the sections screen shows the users with their live
// sections and covered equipment.
#pragma once

#include "common/contracts/billing/edit_texts.h"
#include "common/contracts/billing/maint_context.h"

// Runs contract entry for the context's contract (new or existing). A new
// contract takes customer (when not blank; one not on file ends contract
// entry at once). Returns on F1, on the stop flag, or at once when another
// clerk holds the contract.
void RBEnterContract(rb_maint_context* context, const char* customer);

// The checks of the header detail screen in their order: -1 when the
// header is valid, else the number of the form field to go back to.
// stored_status is the status on file of an existing contract ("" new).
int RBValidateContractHeader(int new_contract, rb_maint_context* context, char* header, rb_contract_texts* texts,
                             const char* stored_status);

// Confirmation, refusals and erasure of the context's contract in one
// transaction: 1 when the contract was deleted, else 0.
int RBDeleteContract(rb_maint_context* context);

// Form "another_contract": a free number typed or taken from the series
// with F6 goes into the context's contract (1); F1 gives up (0).
int RBEnterAnotherContractNumber(rb_maint_context* context);

// Writes a new contract and its customer as first authorised user: 1 when
// written, 0 when the clerk gave up the prompt for another number.
int RBWriteNewContract(rb_maint_context* context, char* header);
