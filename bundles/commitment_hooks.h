// Commitment accounting in vestrap: purchase order entry commits, moves
// and reverses the commitments of its lines and orders, and the coding
// screen offers the budget browse.
#pragma once

struct poord_switch_hooks;

// Registers the line and order commitments with purchase order entry.
void commitment_hooks();
// Fills the company-change paths of a committed order.
void commitment_po_switches(poord_switch_hooks& switches);
