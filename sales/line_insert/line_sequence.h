// The sequence rows of order lines, for the units of line insertion.
#pragma once

constexpr int OPDETH_FILE = 626;

// 1 when the line of key has a row in the display sequence, else 0.
int opdet_sequence_row_exists(const char* line_key);

// The line key (15 bytes) of the line before (direction -1) or after (1)
// line_key in its order's display sequence: 1 found; 0 when line_key has
// no sequence row or no line of its order stands there (key_out empty).
int opdet_sequence_neighbour(const char* line_key, int direction, char* key_out);

// The key (15 bytes) of the line of order_number that follows after_key in
// the display sequence: after its sequence row, or where the key itself
// would stand when it has none (an order's "%-10.10s   0" gives its first
// line). 1 found; 0 after the order's last line (key_out empty). This is
// how the rows of the line array are filled while lines can be inserted.
int opdet_sequence_next_line(const char* order_number, const char* after_key, char* key_out);
