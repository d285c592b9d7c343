// The attribute rows of stock queue layers (stquea.m): a layer's lot and
// pallet number, its status code and its held flag and reason, read by the
// layer's key or found by lot and pallet.
#pragma once

struct stquea_row;

constexpr int STQUEA_FILE = 448;
constexpr int QUEUE_KEY_LENGTH = 28;  // stock key (22) and sequence (6)

// Reads the attribute row of the layer key (its first 28 characters) into
// row, through handle slot 1 when use_slot1 is set, else slot 2. -1 when
// found, else 0 (errcode: the read's status; row then untouched).
int queue_attr_read(const char* key, stquea_row* row, int use_slot1);

// -1 when a layer's attribute row carries the lot and the pallet number,
// 0 when none does or the lot is blank.
int lot_pallet_exists(const char* lot, const char* pallet);
