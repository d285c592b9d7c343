# The parameters of a report: the report and batch numbers, then each
# parameter's prompt with its value of up to 80 characters below it.
form parameter_entry title="Report parameters"
  field  report_no   -S10  1 12  label="Report"
  field  batch_no    -S10  1 40  label="Batch"
  field  prompts     -S40  3 1   array=8 step=2
  field  values      S80   4 1   array=8 step=2
end

# The valid values of a parameter, a page at a time.
form default_help title="Valid values"
  field  help        -S80  3 1   array=12
end
