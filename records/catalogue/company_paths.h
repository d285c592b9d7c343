// Paths of another company's tables.
#pragma once
#include <cstddef>

// The directory of system key dirkey in company (its value evaluated
// against that company's directory, with a trailing "/") into out. True
// when found; false when the company or the key does not exist.
bool co_path(const char* company, const char* dirkey, char* out, size_t size);
