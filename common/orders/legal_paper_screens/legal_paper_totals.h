// The totals of an order's legal papers: freight, insurance and other
// expenses, ICMS and VAT over the lines of a sales or scheduled order.
#pragma once

// The totals of an order's legal papers, and which of them to add.
struct lp_totals {
    double freight = 0;
    double insurance = 0;
    double other = 0;
    double icms_value = 0;
    double icms_discount = 0;
    double icms_base = 0;
    double vat = 0;
};
struct lp_total_flags {
    int freight = 0;  // freight, insurance and other expenses
    int icms_value = 0;
    int icms_discount = 0;
    int icms_base = 0;
    int vat = 0;
};

// The freight and insurance products (21 bytes each) from the system keys
// LPFREIGHT and LPINSURE, into whichever of the two is blank.
void lp_freight_keys(char* freight_product, char* insurance_product);
// A line without a warehouse adds value + VAT (each rounded) to freight
// when its product is the freight product, to insurance when it is the
// insurance product, else to other; the three totals are then rounded.
void lp_freight_split(const char* warehouse, const char* product, double value, double vat, double* freight,
                      double* insurance, double* other, const char* freight_product, const char* insurance_product,
                      int decimals);
// Adds the flagged totals of a sales order's lines (opdet.m through
// opdet_handle, comment lines skipped) to totals, up to the first line
// without a legal-paper row. -1 when the order's header was found, else 0
// (nothing added).
int lp_order_tax_totals(lp_totals* totals, const lp_total_flags* flags, const char* order, int opdet_handle,
                        char* freight_product, char* insurance_product, int decimals);
// The same over a scheduled order's 677-byte lines (line_handle) whose
// first 15 characters are so_key, with their sodetl.m rows; the ICMS base
// without the fixed-asset percentage. -1.
int lp_so_tax_totals(lp_totals* totals, const lp_total_flags* flags, const char* so_key, int line_handle,
                     char* freight_product, char* insurance_product, int decimals);
