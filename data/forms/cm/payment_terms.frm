# The payment terms of a document: the header (method, class, sales type,
# description and the charge indicator where payment charges are in use)
# and a page of terms.

form pay_dets_417 title="Payment terms"
  field  method        S4   1 14 label="Method"
  field  categ_desc    -S20 1 24
  field  class         S8   2 14 label="Class"
  field  sales_type    S2   3 14 label="Sales type"
  field  description   S20  4 14 label="Description"
  field  charge        U1   5 14
  field  charge_field  -S30 5 18
  text   7 2  "No.  Month Day  Days   Apport.               Amount Bal Type St"
  field  term_no       -S3  8 2   array=5
  field  month         N2   8 7   array=5
  field  day           N2   8 13  array=5
  field  terms         N3   8 17  array=5
  field  apport        N6.2 8 22  array=5
  field  amount        N20.2 8 30 array=5
  field  balance_ind   S1   8 52  array=5
  field  payment_type  S4   8 55  array=5
  field  status_ind    S1   8 61  array=5
end

form payment_details title="Payment terms"
  field  method        S2   1 14 label="Method"
  field  categ_desc    -S20 1 24
  field  class         S8   2 14 label="Class"
  field  sales_type    S2   3 14 label="Sales type"
  field  description   S20  4 14 label="Description"
  field  charge        U1   5 14
  field  charge_field  -S30 5 18
  text   7 2  "No.  Days  Apportionment"
  field  term_no       -S3  8 2   array=10
  field  terms         N3   8 7   array=10
  field  apport        N20.2 8 12 array=10
end

form confirm_default title="Default terms"
  text   2 2  "The customer has no payment method."
  text   3 2  "Take the customer's default terms all the same?"
end
