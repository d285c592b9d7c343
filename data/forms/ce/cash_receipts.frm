# The payment details of a cash receipt: how it was paid (the receipt type
# says cash, cheque or card) and the cheque or card details; and the
# payer's details for confirmation.
form receipt_details title="Cash receipt"
  text   2 2  "Payer"
  field  payer           -S8    2 20
  field  payer_name      -S32   2 30
  text   3 2  "Receipt number"
  field  receipt_number  -S10   3 20
  text   5 2  "Receipt type"
  field  receipt_type    S10    5 20
  text   7 2  "Card number"
  field  card_number     S20    7 20
  text   8 2  "Expiry (MM/YY)"
  field  expiry_date     S5     8 20
  text   9 2  "Authorisation"
  field  auth_code       S8     9 20
  text   11 2 "Cheque number"
  field  cheque_number   S10    11 20
  text   12 2 "Cheque date"
  field  cheque_date     S8     12 20
  field  fnkey           -S70   17 2
end

form cust_details title="Payer"
  field  payer           -S8    2 2
  field  payer_name      -S32   2 12
  field  payer_addr1     -S32   3 12
  field  payer_addr2     -S32   4 12
  field  payer_addr3     -S32   5 12
  field  payer_addr4     -S32   6 12
  field  payer_addr5     -S32   7 12
  field  fnkey           -S70   17 2
end
