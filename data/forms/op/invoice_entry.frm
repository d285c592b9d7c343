# Direct invoice and credit-note entry: the document number screen and the
# document header as far as the number screen shows it.
form main_1 title="Direct invoices and credit notes"
  field  prompt          -S30  2 2
  field  number          S10   2 34
end

form main title="Document header"
  field  prompt              -S30  1 2
  field  number              -S10  1 34
  field  status_message      -S30  1 46
  field  address             -S32  3 2  array=5
end
