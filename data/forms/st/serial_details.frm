# The windows of one serial, under the list of the enquiry or the serial
# browse of the product search: its batch details and where it went.
form batch_details title="Batch details"
  field  serial          -S20   16 12 label="Serial"
  field  batch           -S10   16 44 label="Batch"
  field  lotno           -S10   16 66 label="Lot"
  field  rec_date        -S8    17 12 label="Received"
  field  txn_time_prompt -S6    17 22
  field  txn_time        -S10   17 29
  field  bin             -S10   17 44 label="Bin"
  field  exp_date        -S8    17 66 label="Expires"
  field  passed          -S1    18 12 label="Inspected"
  field  inspector       -S4    18 20 label="By"
  field  ins_date        -S8    18 29 label="On"
  field  supplier        -S10   18 48 label="Supplier"
  field  certificate     -S20   19 14 label="Certificate"
  field  cost            -S12   19 44 label="Cost"
  field  material        -S12   19 66 label="Material"
  field  labour          -S12   20 12 label="Labour"
  field  overhead        -S12   20 36 label="Overhead"
  field  subcontract     -S12   20 66 label="Subcontract"
  field  alloc_msg       -S60   21 2
end

form st_desp_details title="Despatch of the serial"
  field  serial_number   -S20   16 14 label="Serial" array=1
  field  customer        -S11   16 50 label="Customer" array=1
  field  rec_date        -S8    17 14 label="Received" array=1
  field  reference       -S15   17 50 label="Reference" array=1
  field  des_date        -S8    18 14 label="Despatched" array=1
  field  ord_date        -S8    18 50 label="Dated" array=1
  field  extra_ref       -S10   19 14 label="Other ref." array=1
end

form op_desp_details title="Despatch to a sales order"
  field  serial_number   -S20   16 14 label="Serial" array=1
  field  customer        -S11   16 50 label="Customer" array=1
  field  rec_date        -S8    17 14 label="Received" array=1
  field  reference       -S15   17 50 label="Order" array=1
  field  des_date        -S8    18 14 label="Despatched" array=1
  field  ord_date        -S8    18 50 label="Order date" array=1
  field  extra_ref       -S10   19 14 label="Other ref." array=1
end

form bm_desp_details title="Issue to a works order"
  field  serial_number   -S20   16 14 label="Serial" array=1
  field  customer        -S11   16 50 label="Account" array=1
  field  rec_date        -S8    17 14 label="Received" array=1
  field  reference       -S15   17 50 label="Works order" array=1
  field  des_date        -S8    18 14 label="Despatched" array=1
  field  ord_date        -S8    18 50 label="Order date" array=1
  field  extra_ref       -S10   19 14 label="Other ref." array=1
end
