# ---- VAT GL codes and non-recoverable VAT of the coding rows (kept as one
# block: the line coding screen's own forms sit beside it in this file).
form vat_glcodes title="VAT GL codes"
  field  goods_account     -S16  2 2  label="Goods"
  field  goods_acc_value   -S20  2 24
  field  vat_account       -S16  3 2  label="VAT"
  field  vat_acc_value     -S20  3 24
  field  debit_account     -S16  4 2  label="Debit"
  field  debit_acc_value   -S20  4 24
  field  credit_account    -S16  5 2  label="Credit"
  field  credit_acc_value  -S20  5 24
end

form apport_nonrecvat title="Non-recoverable VAT"
  field  nonrecvat  N20.  2 24  label="Non-recoverable VAT" array=10
end
# ---- end of the VAT GL codes block
