# Despatch by pick list: the picking list (or the ASCII despatch file and
# its options), the pick choice of an order and the summary of the run.
form main title="Despatch by pick list"
  text   3 2  "Picking list"
  field  pick_list           S10   3 34
  field  edi_file_prompt     -S30  5 2
  field  edi_file_name       S10   5 34
  field  batch_info_prompt   -S30  6 2
  field  batch_info_yn       Y1    6 34
  field  report_only_prompt  -S30  7 2
  field  report_only_yn      Y1    7 34
  field  desp_less_prompt    -S30  8 2
  field  desp_less_flag      Y1    8 34
end

form pick_options title="What was picked"
  field  order_number        -S10  10 30 label="Order"
  field  fully_picked        Y1    12 30 label="Fully picked"
  field  partially_picked    Y1    13 30 label="Partially picked"
  field  not_picked          Y1    14 30 label="Not picked"
end

form run_summary title="Despatch by pick list: the run"
  field  order_reads         -S10  5 30 label="Orders read"
  field  order_fully_picked  -S10  6 30 label="Fully picked"
  field  order_part_picked   -S10  7 30 label="Part picked"
  field  order_skipped       -S10  8 30 label="Skipped"
  field  order_despatched    -S10  9 30 label="Despatched"
  field  order_failed        -S10  10 30 label="Failed"
end
