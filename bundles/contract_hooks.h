// Purchasing contracts (project DA0534) in vestrap: the contract field of
// the order header, the checks and actuals of order lines and receipts
// against contract lines, and the row prefill of line entry.
#pragma once

struct poord_switch_hooks;

// Registers the line, prefill and receipt services.
void contract_hooks();
// Fills the contract field of the order header.
void contract_po_switches(poord_switch_hooks& switches);
