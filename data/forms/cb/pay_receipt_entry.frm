# The cash-book payment and receipt entry (pay_receipt_entry): the batch,
# an item with its payee or payer, its ten distribution lines, and the
# posting's starting cheque number.
form main title="Cash-book batch"
  field  batch           U8     2 20  label="Batch"
  field  get_type        -S20   2 40
  field  bank            U2     3 20  label="Bank code"
  field  bank_account    -S16   3 40
  field  get_date        D8     4 20  label="Date"
  field  period          S2     5 20  label="Period"
  field  batch_count     -S6    6 20  label="Items"
  field  batch_amount    -S15   7 20  label="Amount"
  field  items_head      -S76   9 2
  field  item_line       -S76  10 2   array=8
  field  items_page      -S60  18 2
  field  fnkey           -S78  19 2
end

form item title="Item"
  field  reference       U10    2 20  label="Reference"
  field  account_no      U8     3 20  label="Account"
  field  name_line       S30    4 20  label="Name and address" array=6
  field  item_date       D8    10 20  label="Date"
  field  amount          N15.2 11 20  label="Amount"
  field  currency        U3    12 20  label="Currency"
  field  vat_register_label -S16 13 2
  field  vat_register    U3    13 20
  field  fnkey           -S78  19 2
end

form pay_form title="Distribution"
  field  page_head       -S70   1 2
  text   2 4  "Nominal code"
  text   2 22 "Amount"
  text   2 38 "VAT"
  text   2 42 "G/V"
  text   2 46 "Narrative"
  field  nlcode          U16    3 4   array=10
  field  nl_amount       N15.2  3 22  array=10
  field  vat_code        U3     3 38  array=10
  field  gorv            U1     3 43  array=10
  field  narrative       S21    3 46  array=10
  field  lines_total     -S30  14 4
  field  fnkey           -S78  19 2
end

form post title="Posting"
  field  post_head       -S60   2 2
  field  get_cheq        N10.0  4 30
  field  fnkey           -S78  19 2
end

form default_eff_date title="Effective date"
  field  def_eff_date    D8     2 30  label="Default effective date"
  field  eff_year        -S4    3 30  label="Year"
  field  eff_period      -S2    4 30  label="Period"
  field  fnkey           -S78  19 2
end
