// The sequence rows of order lines, for the units of line insertion.
#pragma once

constexpr int OPDETH_FILE = 626;

// 1 when the line of key has a row in the display sequence, else 0.
int opdet_sequence_row_exists(const char* line_key);

// The line key (15 bytes) of the line before (direction -1) or after (1)
// line_key in its order's display sequence: 1 found; 0 when line_key has
// no sequence row or no line of its order stands there (key_out empty).
int opdet_sequence_neighbour(const char* line_key, int direction, char* key_out);

