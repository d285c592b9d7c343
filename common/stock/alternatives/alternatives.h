// Alternatives and successors of a product: the alternative search lists
// the alternatives recorded on the stock record, their own alternatives,
// and, within an assembly, the other components of the product's
// alternative group, and lets the user pick one; the successor search
// follows the chain of superseding products that are in force today and
// offers each in turn.
#pragma once

struct stock_row;

constexpr int ALT_STOCK_ALTERNATIVES = 9;    // from the stock records
constexpr int ALT_ASSEMBLY_ALTERNATIVES = 9;  // from the assembly
constexpr int ALT_ASSEMBLY_KEY = 33;          // key of an assembly row

// The alternative search (application bm/system, forms "alternatives" and
// "full_alternatives"). stock_key (23 bytes) is the searched stock key;
// assembly (ALT_ASSEMBLY_KEY + 1 bytes) an assembly code (blank: none)
// whose rows are read through assembly_handle (below 0: no assembly;
// 268-byte rows: assembly code at 0, alternative group at 22, '0' at 25 on
// a component's own row, component stock key at 34, description at 72).
// stock_handle is an open stock.m. The key that ended it: 9 or 2 when an
// alternative was chosen (stock_key replaced; assembly replaced by the
// chosen row's key for an assembly entry, blanked for a stock-record entry
// when one was given), else 1 ("no_alternatives" when there is none). The
// caller's application is given back; module and application tell which
// keys the screen offers (F2 for "assembly_enquiry" with an assembly).
int alt_stock_search(const char* module, const char* application, char* stock_key, char* assembly, int stock_handle,
                     int assembly_handle);

// The successor search from stock_key (23 bytes, in and out) on the open
// stock.m handle: each successor in force today (its supersession date
// not after today; with DA0650 a dated successor in force is taken over
// first and the successor's end date must not have passed) is offered
// with "find_sup_msg"; F9 accepts it and goes on from it, any other key
// stops. A successor not on file gives "missing_super"; a chain that comes
// back to a product it passed ends there. 9 when at least one successor
// was accepted (stock_key then holds the last one), 1 when none, -1 when
// the last read failed.
int supersession_find(char* stock_key, int stock_handle);

// A menu of the record's alternative products (up to 9) with their
// descriptions and free stock: the chosen line (1 to 9), or 0 when the
// clerk left with F1 or the record has none ("no_recs").
int alt_products_browse(const stock_row* stock);
