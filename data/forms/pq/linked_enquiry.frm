# The supplier invoice lines matched to a purchase order, a page at a time:
# each line takes three screen rows.
form invoice title="Invoices of the order"
  field  order_prompt   -S20   1 2
  field  order_number   -S10   1 23
  field  last_gr_date   -S10   1 50  label="Last receipt"
  text   2 2  "Line Supplier Invoice    Description                    Our reference"
  text   3 2  "     Date       St Next id  Product              Unit"
  text   4 2  "     Quantity invoiced           Line value      Rate"
  field  line_no        -S4    5 2   array=5 step=3
  field  supplier       -S8    5 7   array=5 step=3
  field  invoice_no     -S10   5 16  array=5 step=3
  field  description    -S30   5 27  array=5 step=3
  field  our_reference  -S20   5 58  array=5 step=3
  field  invoice_date   -S10   6 7   array=5 step=3
  field  status         -S2    6 18  array=5 step=3
  field  next_id        -S8    6 21  array=5 step=3
  field  product        -S20   6 30  array=5 step=3
  field  unit           -S6    6 51  array=5 step=3
  field  quantity       -S10   7 7   array=5 step=3
  field  line_value     -S20   7 20  array=5 step=3
  field  exchange_rate  -S12   7 44  array=5 step=3
  field  total_fvalue   -S20   20 20 label="Total in currency"
  field  total_value    -S20   20 58 label="Total"
  field  page_no        -S2    21 60 label="Page"
  field  page_of        -S2    21 68 label="of"
end
