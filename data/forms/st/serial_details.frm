# The windows of one serial that the product search opens: its batch
# details and where it went.
form batch_details title="Batch details"
  field  serial          -S20   6 16  label="Serial"
  field  batch           -S10   7 16  label="Batch"
  field  lotno           -S10   7 44  label="Lot"
  field  rec_date        -S8    8 16  label="Received"
  field  txn_time_prompt -S10   8 34
  field  txn_time        -S10   8 44
  field  bin             -S10   9 16  label="Bin"
  field  exp_date        -S8    9 44  label="Expires"
  field  passed          -S1    10 16 label="Inspected"
  field  inspector       -S4    10 30 label="By"
  field  ins_date        -S8    10 44 label="On"
  field  supplier        -S10   11 16 label="Supplier"
  field  certificate     -S20   11 44 label="Certificate"
  field  cost            -S20   12 16 label="Cost"
  field  material        -S20   13 16 label="Material"
  field  labour          -S20   14 16 label="Labour"
  field  overhead        -S20   15 16 label="Overhead"
  field  subcontract     -S20   16 16 label="Subcontract"
  field  alloc_msg       -S60   17 16
  field  warehouse       -S2    5 16  label="Warehouse"
  field  product         -S20   5 30  label="Product"
end

form st_desp_details title="Despatch of the serial"
  field  serial_number   -S20   8 16  label="Serial" array=1
  field  rec_date        -S8    9 16  label="Received" array=1
  field  des_date        -S8    10 16 label="Despatched" array=1
  field  customer        -S11   11 16 label="Customer" array=1
  field  reference       -S15   12 16 label="Reference" array=1
  field  ord_date        -S8    13 16 label="Dated" array=1
  field  extra_ref       -S10   14 16 label="Other ref." array=1
end

form op_desp_details title="Despatch to a sales order"
  field  serial_number   -S20   8 16  label="Serial" array=1
  field  rec_date        -S8    9 16  label="Received" array=1
  field  des_date        -S8    10 16 label="Despatched" array=1
  field  customer        -S11   11 16 label="Customer" array=1
  field  reference       -S15   12 16 label="Order" array=1
  field  ord_date        -S8    13 16 label="Order date" array=1
  field  extra_ref       -S10   14 16 label="Other ref." array=1
end

form bm_desp_details title="Issue to a works order"
  field  serial_number   -S20   8 16  label="Serial" array=1
  field  rec_date        -S8    9 16  label="Received" array=1
  field  des_date        -S8    10 16 label="Issued" array=1
  field  customer        -S11   11 16 label="Account" array=1
  field  reference       -S15   12 16 label="Works order" array=1
  field  ord_date        -S8    13 16 label="Order date" array=1
  field  extra_ref       -S10   14 16 label="Other ref." array=1
end
