// The sequence rows of order lines, for the units of line insertion.
#pragma once

constexpr int OPDETH_FILE = 626;

// 1 when the line of key has a row in the display sequence, else 0.
int opdet_sequence_row_exists(const char* line_key);
