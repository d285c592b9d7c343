// The planning services the bundles register: the stock roll of a product
// for goods in, goods receipt and the sales line details, and the planning
// notes of purchase order lines.
#pragma once

void planning_hooks();
