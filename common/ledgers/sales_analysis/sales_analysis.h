// Sales-analysis detail rows (opsadet.m) of invoiced lines: the 283-byte
// image the invoice engine fills for a line, its 417-byte record, and the
// sequence number that keeps rows of one leading key (customer, kind,
// product, date) apart.
#pragma once

constexpr int OPSADET_IMAGE = 283;   // the engine's image of a line
constexpr int OPSADET_RECORD = 417;  // the record of opsadet.m
constexpr int OPSADET_FILE = 157;

// Clears the record and copies each image field into its record field;
// the image's date text becomes a day number (datchk).
void opsadet_build(const char* image, char* record);
// Clears the image and copies the record back; a day number 0 gives an
// empty date text.
void opsadet_image(const char* record, char* image);
// The next sequence number of the record's leading key: the last row's
// sequence + 1, 1 when the key has no row. errcode: the read's status.
double opsadet_next_seq(const char* record);
// Writes the record in the slot under the next sequence number of its key.
// A number taken meanwhile by another program is drawn again, at most
// 999999 times; 1 when written, else 0 with errcode (DUPLICATE when every
// number was taken, else the failing write's status).
int opsadet_write(int slot, char* record);
// -1 when the row before the record's search point has the same leading
// key (the record is then replaced by that row), else 0. *first_call set
// positions at the record's key first and is cleared.
int opsadet_last_of_key(int slot, char* record, int* first_call);
