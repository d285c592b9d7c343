# Contract billing: the customer details shown on F8 from the contract
# screens (the customer and the bill-to side by side).

form customer_details title="Customer details"
  text   1 2  "Contract"
  field  contract_number  -S15  1 13
  text   3 13 "Customer"
  text   3 47 "Bill to"
  text   4 2  "Account"
  field  customer           -S8   4 13
  field  bill_to            -S8   4 47
  text   5 2  "Name"
  field  customer_name      -S32  5 13
  field  bill_to_name       -S32  5 47
  text   6 2  "Address"
  field  customer_address   -S32  6 13 array=5
  field  bill_to_address    -S32  6 47 array=5
  text   11 2  "Telephone"
  field  customer_telephone -S32  11 13
  field  bill_to_telephone  -S32  11 47
  text   12 2  "Fax"
  field  customer_fax       -S30  12 13
  field  bill_to_fax        -S30  12 47
  text   13 2  "Currency"
  field  customer_currency  -S3   13 13
  field  bill_to_currency   -S3   13 47
  text   14 2  "Language"
  field  customer_language  -S10  14 13
  field  bill_to_language   -S10  14 47
  text   15 2  "Reg. no."
  field  customer_reg_no    -S16  15 13
  field  bill_to_reg_no     -S16  15 47
  text   16 2  "Exempt no."
  field  customer_exempt    -S16  16 13
  field  bill_to_exempt     -S16  16 47
  text   17 2  "VAT ind."
  field  customer_vat_ind   -S1   17 13
  field  bill_to_vat_ind    -S1   17 47
  text   18 2  "VAT type"
  field  customer_vat_type  -S10  18 13
  field  bill_to_vat_type   -S10  18 47
end
