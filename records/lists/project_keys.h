// Composite keys: a flat key of fixed-width fields laid end to end, and the
// key-field record (field list) that holds the same fields each as a text
// of at most its width followed by a NUL, so that field i starts at the sum
// of (width + 1) over the fields before it.
//
// The named converters of the project tables (keyb_pack_01 ...,
// prbj_key_pack ...) are generated from data/table_modules/project_keys.mod
// into "table_modules/project_keys.h", included here; those of the
// resource-ledger tables come with their module ("table_modules/resource.h").
#pragma once
#include <span>

// Writes the flat key: each field of the list up to its NUL or its width,
// whichever comes first, padded with blanks to its width, then a NUL (key
// holds the sum of the widths and one byte more). Returns the number of
// characters written before the NUL.
int key_fields_pack(char* key, const char* fields, std::span<const int> widths);

// Writes each field of the list from its part of the flat key: the width's
// characters (fewer when a NUL comes first among them), padded with blanks
// to the width, and a NUL. Returns the width of the last field.
int key_fields_unpack(const char* key, char* fields, std::span<const int> widths);

#include "table_modules/project_keys.h"
