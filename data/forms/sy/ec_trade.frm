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

# EC trade data of a stock item or a sales or purchase service.
form ec_trade_item title="EC trade data of the item"
  field  EC_statistic_ind   S1    2 28  label="Statistics indicator"
  field  process_ind_msg    -S24  3 2
  field  EC_process_ind     U1    3 28
  field  EC_commodity       S12   4 28  label="Commodity code"
  field  EC_weight          S13   5 28  label="Weight kg"
  field  EC_sup_unit_scalor S13   6 28  label="Supplementary units"
  field  EC_country_origin  S3    7 28  label="Country of origin"
  field  our_ssd_state_msg  -S24  8 2
  field  EC_our_ssd_state   S3    8 28
end

# The member states of a warehouse.
form ec_trade_warehouse title="EC trade data of the warehouse"
  field  EC_our_ssd_state   S3    11 30 label="Intrastat state"
  field  EC_our_vat_state   S3    12 30 label="VAT registration state"
end

# The own state of a purchase order.
form ec_po_order_header title="EC trade data of the order"
  field  EC_our_state       S3    2 28  label="Own VAT state"
  field  EC_vat_regno       -S30  3 28  label="Own VAT registration"
end

# The member states and VAT registrations of an order or invoice.
form ec_transaction_head title="EC trade data of the document"
  field  EC_our_vat_state     S3    2 28  label="Own VAT state"
  field  EC_vat_regno         -S30  3 28  label="Own VAT registration"
  field  EC_client_vat_state  S3    4 28  label="Client VAT state"
  field  EC_client_regno      S15   5 28  label="Client VAT registration"
  field  client_ssd_msg       -S24  6 2
  field  EC_client_ssd_state  S3    6 28
end

# The Intrastat data of an order or purchase invoice line.
form ec_transaction_det title="Intrastat data of the line"
  field  EC_stat_ind          S1    5 62  label="Statistics indicator" init="Y"
  field  EC_vat_code_msg      -S24  6 30
  field  EC_vat_code          S3    6 62
  field  EC_process_ind_msg   -S24  6 30
  field  EC_process_ind       U1    6 62
  field  our_ssd_state_msg    -S24  10 30
  field  EC_our_ssd_state     S3    10 62
  field  client_ssd_msg       -S24  11 30
  field  EC_client_ssd_state  S3    11 62
  field  commodity_code       S12   12 62 label="Commodity code"
  field  weight               S13   13 62 label="Weight kg"
  field  supplementary_units  S13   14 62 label="Supplementary units"
  field  EC_delivery_terms    S3    15 62 label="Delivery terms"
  field  EC_nat_of_tranac     S2    16 62 label="Nature of transaction"
  field  EC_mode_of_transp    S1    17 62 label="Mode of transport"
  field  country_of_origin    S3    18 62 label="Country of origin"
  field  EC_process_val_msg   -S24  19 30
  field  EC_process_value     S20   19 61
  field  goods_for_proc_wh    S2    20 55 label="Goods for processing"
  field  goods_for_proc_item  S20   20 58
end

# The Intrastat data of a goods-for-processing item, offered for copying.
form ec_tran_det_gfp_copy title="Copy goods for processing"
  field  heading              -S40  2 2
  field  item                 -S23  3 2
  field  our_ssd_state_msg    -S24  4 2
  field  our_ssd_state        -S3   4 28
  field  weight               -S13  5 28  label="Weight kg"
  field  supplementary_units  -S13  6 28  label="Supplementary units"
  field  commodity_code       -S12  7 28  label="Commodity code"
  field  country_of_origin    -S3   8 28  label="Country of origin"
end

# The EC defaults of a stock transfer.
form st_transfer_header title="EC trade data of the transfer"
  field  delivery_terms       S3    2 28  label="Delivery terms"
  field  notc                 S2    3 28  label="Nature of transaction"
  field  mode_of_transport    S1    4 28  label="Mode of transport"
end

# The EC data of the lines of a stock transfer, one row per line.
form st_transfer_details title="EC trade data of the transfer lines"
  text 2 2 "Ind Terms Nature Mode"
  field  stats_ind            S1    3 3   array=10
  field  delivery_terms       S3    3 6   array=10
  field  notc                 S2    3 13  array=10
  field  mode_of_transport    S1    3 20  array=10
end

# The indicators of the lines of a sales invoice, one row per line.
form ec_sl_inv_detail title="Intrastat data of the invoice lines"
  field  EC_stat_ind          S1    12 61  array=10
  field  EC_process_ind       U1    12 74  array=10
end
