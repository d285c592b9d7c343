# The windows of the capital-allowance runs: the tick that shows where the
# calculation stands, the progress form that waits for the clerk to go on,
# and the notice while a report is made.

form tick_form title="Capital allowances"
  field  tick_msg         -S40  1 2
  field  mess             -S40  2 2
end

form progress title="Capital allowances"
  field  progress_msg     -S60  2 2   array=6
  field  fkeys            -S78  9 1
end

form creating_report title="Capital allowances"
  field  notice           -S60  1 2
end
