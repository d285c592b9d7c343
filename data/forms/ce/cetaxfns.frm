# Sales-tax details of an order: the window of one currency and the
# window of the local and the order's currency.
form tax_detail_display title="Sales tax details"
  field  taxcodemsg  -S40  2 2
  field  head_s      -S60  4 2
  field  tax_line1   -S60  5 2
  field  tax_line2   -S60  6 2
  field  tax_line3   -S60  7 2
end

form tax_details title="Sales tax details"
  field  tax_code_p     -S5   2 2
  field  tax_desc_p     -S22  2 7
  field  inv_amount_p   -S25  2 30
  field  tax_amount_p   -S24  2 56
  field  inv_local_p    -S12  3 30
  field  inv_foreign_p  -S12  3 43
  field  tax_local_p    -S12  3 56
  field  tax_foreign_p  -S12  3 68
  field  tax_code       -S4   5 2   array=3
  field  tax_desc       -S22  5 7   array=3
  field  inv_amount     -S12  5 30  array=3
  field  inv_amountf    -S12  5 43  array=3
  field  tax_amount     -S12  5 56  array=3
  field  tax_amountf    -S12  5 68  array=3
end
