// The EC trade services that sales, purchasing and stock reach through
// their hooks: registered by every bundle at its start.
#pragma once

struct poord_switch_hooks;

void ec_trade_hooks();
// The EC trade paths of purchase order entry's switched hooks.
void ec_trade_po_switches(poord_switch_hooks& switches);
