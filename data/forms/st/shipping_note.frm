# The shipping note of a warehouse transfer: its header (ship_head), the
# texts of a line (text) and the page definition and first form number of
# a print (pagedef).
form ship_head title="Shipping note"
  # A blank in the first column: the form covers the transfer's screen
  # from its edge.
  text   1 1 " "
  text   1 2 "Deliver to"
  field  address_line        S32   1 14  array=5
  field  delmeth             S10   7 14  label="Method"
  field  delmeth_desc        -S30  7 26
  field  payer_reference     S10   8 14  label="Payer"
  field  payer_ref_desc      -S30  8 26
  field  payer_response      S10   9 14  label="Response"
  field  payer_response_desc -S30  9 26
  field  shipnote            U1    10 14 init="Y" label="Note Y/N"
  field  delreason           S10   11 14 label="Reason"
  field  delreason_desc      -S30  11 26
  field  shipper1            S10   12 14 label="Shipper 1"
  field  shipper1_name       -S32  12 26
  field  shipper2            S10   13 14 label="Shipper 2"
  field  shipper2_name       -S32  13 26
  field  shipper3            S10   14 14 label="Shipper 3"
  field  shipper3_name       -S32  14 26
  field  shiptext            S60   15 14 label="Text"
  field  appear              S60   16 14 label="Appearance"
  field  shipdept            U2    17 14 init="01" label="Department"
  field  clientlang          S10   17 40 label="Language"
end

form text title="Line text"
  field  line                -S2   1 8  label="Line"
  field  product             -S20  1 12
  field  desc                -S20  1 34
  field  text                S60   3 2  array=10
end

form pagedef title="Print the shipping note"
  field  pagedef             S30   2 24 label="Technical pages"
  field  shipform            S10   3 24 label="First form number"
end
