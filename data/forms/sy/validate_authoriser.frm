# The authoriser of an invoice and the date the invoice was sent to him
# for approval.
form authoriser_details title="Invoice authoriser"
  text  1 2 "Who authorises this invoice?"
  field auth_code   S10   3 20 label="Authoriser"
  field auth_name   -S20  3 32
  field date_sent   D8    4 20 label="Date sent"
end
