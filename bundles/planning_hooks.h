// The planning services the bundles register: the stock roll of a product
// for goods in, goods receipt and the sales line details.
#pragma once

void planning_hooks();
