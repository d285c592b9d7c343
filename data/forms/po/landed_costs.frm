# The actual landed costs of a purchase receipt line: one amount for each
# cost of the landed-cost code that has an account.
form actual_costs title="Actual landed costs"
  field  debit_acc_1   -S16  2 2
  field  act_cost_1    N20.2 2 26 label="Cost 1"
  field  debit_acc_2   -S16  3 2
  field  act_cost_2    N20.2 3 26 label="Cost 2"
  field  debit_acc_3   -S16  4 2
  field  act_cost_3    N20.2 4 26 label="Cost 3"
  field  debit_acc_4   -S16  5 2
  field  act_cost_4    N20.2 5 26 label="Cost 4"
  field  fkeys         -S60  7 2
end
