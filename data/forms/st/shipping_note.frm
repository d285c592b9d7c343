# The shipping note of a warehouse transfer: its header (ship_head), the
# texts of a line (text) and the page definition and first form number of
# a print (pagedef).
form ship_head title="Shipping note"
  text   1 2 "Delivery address"
  field  address_line        S32   2 2   array=5
  field  delmeth             S10   8 2   label="Method"
  field  delmeth_desc        -S30  8 24
  field  payer_reference     S10   9 2   label="Payer"
  field  payer_ref_desc      -S30  9 24
  field  payer_response      S10   10 2  label="Response"
  field  payer_response_desc -S30  10 24
  field  shipnote            U1    11 2  init="Y" label="Note"
  field  delreason           S10   12 2  label="Reason"
  field  delreason_desc      -S30  12 24
  field  shipper1            S10   13 2  label="Shipper 1"
  field  shipper1_name       -S32  13 24
  field  shipper2            S10   14 2  label="Shipper 2"
  field  shipper2_name       -S32  14 24
  field  shipper3            S10   15 2  label="Shipper 3"
  field  shipper3_name       -S32  15 24
  field  shiptext            S60   16 2
  field  appear              S60   17 2
  field  shipdept            U2    18 2  init="01" label="Department"
  field  clientlang          S10   18 30 label="Language"
end

form text title="Line text"
  field  line                -S2   1 2  label="Line"
  field  product             -S20  1 12
  field  desc                -S20  1 34
  field  text                S60   3 2  array=10
end

form pagedef title="Print the shipping note"
  field  pagedef             S30   2 24 label="Technical pages"
  field  shipform            S10   3 24 label="First form number"
end
