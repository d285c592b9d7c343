// The work tables of the non-stock archive programs: lists and selections
// kept for the length of one run in the work directory (WORKDD), each
// under a name of its own, dropped by the caller when it is done.
#pragma once
#include <cstddef>

// Creates a fresh work table "st<number>.t" in the work directory, the
// number from the root's unique counter so that two runs never share one:
// rows of record_length bytes, a first key of key_length bytes at the start
// of the row and, when second_length is not 0, a second key of that length
// at second_offset. A table of that name left behind by an earlier run is
// dropped and made again empty. The path goes into path (size bytes). The
// status of the creation is left in errcode (0 when made); the result is
// always -1.
int st_next_temp_file(char* path, size_t size, int record_length, int key_length, int second_offset,
                      int second_length);

// Opens the table at path and stores its handle (the negative status when
// the open failed). Always -1; the status also in errcode.
int st_open_table(int* handle, const char* path);
