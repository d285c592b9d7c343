# The invoice run: its selection, the analysis sequence, the technical
# pages and the run totals.

form main title="Invoice run"
  field  update_message   -S70  1 2
  field  multi_co_message -S70  2 2
  field  batch            S4    3 32  label="Batch (blank: next)"
  field  despatch_date    D8    4 32  label="Despatched up to"
  field  invoice_date     D8    5 32  label="Invoice date"
  field  prescan          U1    6 32  label="Count line codes first (Y/N)" init="N"
  field  effective_date   D8    7 32  label="Effective date"
  field  period           -S2   7 50  label="Period"
  field  year             -S4   7 62  label="Year"
  text   8 32 "From"
  text   8 56 "To"
  field  customer_number  S8    9 32  label="Customer"
  field  customer_number1 S8    9 56
  field  order_number     S10   10 32 label="Order number"
  field  order_number1    S10   10 56
  field  territory        S6    11 32 label="Territory"
  field  territory1       S6    11 56
  field  ind_class        S6    12 32 label="Industry class"
  field  ind_class1       S6    12 56
  field  region           S6    13 32 label="Region"
  field  region1          S6    13 56
  field  consol_desc      -S28  14 2
  field  consolidate      U1    14 32 init="N"
  field  sequence         U1    15 32 label="Sequence (A/O)" init="O"
  field  tran_code1_prompt -S28 16 2
  field  from_tranco1     S10   16 32
  field  to_tranco1       S10   16 56
  field  tran_code2_prompt -S28 17 2
  field  from_tranco2     S10   17 32
  field  to_tranco2       S10   17 56
  field  tran_code3_prompt -S28 18 2
  field  from_tranco3     S10   18 32
  field  to_tranco3       S10   18 56
  field  back_to_back     U1    19 32 label="Back-to-back (B/N/Y)" init="B"
end

# The places at which the transaction codes sort.
form analysis_sequence title="Analysis sequence"
  field  tran_code1_prompt -S28 2 2
  field  index1           N1    2 32
  field  tran_code2_prompt -S28 3 2
  field  index2           N1    3 32
  field  tran_code3_prompt -S28 4 2
  field  index3           N1    4 32
end

# The technical pages printed under every line.
form pagedef title="Technical pages"
  text   19 2  "Pages as numbers and ranges, e.g. 1,3-5 (blank: none)"
  field  pagedef          S30   20 32 label="Technical pages"
end

# The totals at the end of the run; the key line asks the clerk to
# acknowledge them. The fields span the width of the screen: the
# selection form stays open beneath and must not show through.
form totals title="Invoice run totals"
  field  progress_message -S78  1 2
  field  no_invoices      -S30  2 2
  field  inv_number       -S48  2 32
  field  no_cr_notes      -S30  3 2
  field  cr_number        -S48  3 32
  field  invoice_value    -S30  4 2
  field  inv_value        -S48  4 32
  field  invoice_vat      -S30  5 2
  field  inv_vat          -S48  5 32
  field  invoice_amount   -S30  6 2
  field  inv_amount       -S48  6 32
  field  invoice_tax      -S30  7 2
  field  inv_tax          -S48  7 32
  field  invoice_taxf     -S30  8 2
  field  inv_taxf         -S48  8 32
  field  cr_note_value    -S30  9 2
  field  cr_value         -S48  9 32
  field  cr_note_vat      -S30  10 2
  field  cr_vat           -S48  10 32
  field  cr_note_amount   -S30  11 2
  field  cr_amount        -S48  11 32
  field  credit_note_tax  -S30  12 2
  field  cr_tax           -S48  12 32
  field  credit_note_taxf -S30  13 2
  field  cr_taxf          -S48  13 32
  field  compap_amt       -S30  14 2
  field  cop_amount       -S48  14 32
  field  edi_invoice_amt  -S30  15 2
  field  edi_invamt       -S48  15 32
  field  edi_credit_amt   -S30  16 2
  field  edi_crnamt       -S48  16 32
  field  prodinv_invoice_amt -S30  17 2
  field  prodinv_invamt   -S48  17 32
  field  prodinv_crn_amt  -S30  18 2
  field  prodinv_crnamt   -S48  18 32
  field  dirdeb_invoice_amt -S30  19 2
  field  dirdeb_invamt    -S48  19 32
  field  dirdeb_crn_amt   -S30  20 2
  field  dirdeb_crnamt    -S48  20 32
  field  error            -S78  21 2
end
