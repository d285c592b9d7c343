# Subcontract purchase orders (scord): the works order, subcontractor,
# date and project ranges of the run, and its counts.
form details title=""
  field  wo_start           S10   3 26 label="Works order from"
  field  wo_end             S10   3 44 label="to"
  field  su_start           S8    5 26 label="Subcontractor from"
  field  su_end             S8    5 44 label="to"
  field  dt_start           D8    7 26 label="Date from"
  field  dt_end             D8    7 44 label="to"
  field  proj_code_msg      -S20  9 2
  field  pr_start           S20   9 26
  field  pr_end             S20   10 26
  field  count_wo           -S40  13 2
  field  count_po           -S40  14 2
  field  fkey_line          -S78  21 1
end
