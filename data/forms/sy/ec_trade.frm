# EC trade data: the pop-up of a customer's or supplier's member states,
# VAT registration and statistics defaults.
form ec_trade_cust_supp title="EC trade data"
  field  registration_msg   -S24  2 2
  field  EC_vatreg_state    S3    2 28
  field  EC_vatreg          S15   2 33
  field  state_msg          -S24  3 2
  field  EC_state           S3    3 28
  field  EC_deliv_terms     S3    4 28  label="Delivery terms"
  field  EC_nat_of_tranac   S2    5 28  label="Nature of transaction"
  field  EC_mode_of_transp  S1    6 28  label="Mode of transport"
end
