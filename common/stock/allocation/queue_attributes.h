// The attribute row of a stock queue layer (stquea.m, file 448, slot 1):
// its held flag and pallet number, as the allocation, the bin choice and
// the issue ask for them.
#pragma once

struct stque_row;

#include "common/stock/pallets_lots/queue_attr.h"

constexpr int QUEUE_ATTR_FILE = STQUEA_FILE;

// The held flag of the layer ("y" held), "n" when it has no attribute row.
// A static text. errcode is left as it was.
const char* queue_attr_held(const stque_row& layer);
// The pallet number of the layer (20 characters and NUL into pallet),
// blank when it has no attribute row. Returns pallet.
char* fifo_pallet_of(char* pallet, const stque_row& layer);
// The stock status code of the layer (10 characters and NUL into status),
// blank when it has no attribute row. Returns status.
char* queue_attr_status(char* status, const stque_row& layer);
