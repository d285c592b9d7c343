// Cross references between sales order lines and the purchase orders
// raised for them (back-to-back ordering), table opxref.m. Every operation
// opens the table by path in the directory its caller gives (the
// company's OPFILESDD directory as a rule) and closes it again.
#pragma once

// The other side of the record whose key key_number (1 order-line key, 2
// purchase order number) equals key: the purchase order number for key 1,
// the 14-character order-line key for key 2. A static 15-byte area that the
// next call overwrites; null when there is no such record (or the table
// cannot be opened, errcode then holds the status).
const char* xref_read_other(const char* directory, int key_number, const char* key);

// Records po_number for the order line (order number in the first 10
// characters, line number in the next 4); an existing record of the line is
// rewritten. Result: the status of closing the table, or the negative
// status of a failed open, write or rewrite (errcode the same).
int xref_write(const char* directory, const char* order_line, const char* po_number);

// Erases every record whose key key_number begins with prefix (its whole
// length): an order number with key 1 removes every line of that order.
// Result as xref_write.
int xref_delete(const char* directory, int key_number, const char* prefix);

// 1 when a record whose key key_number begins with prefix has a non-blank
// other side, else 0 (also for a key number other than 1 and 2).
int xref_exists(const char* directory, int key_number, const char* prefix);

// Browse of the purchase orders of an order's product lines, read on
// line_handle (an open opdet.m): per line the warehouse and product and the
// purchase order number, "satisfied" when the line has no record, or
// "not_raised" when its number is blank. The key that ended the browse.
int xref_browse(int line_handle, const char* order_number);
