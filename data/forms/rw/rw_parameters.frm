# The parameters of a report: one prompt and one value a row, with the
# report and batch numbers above them.
form parameter_entry title="Report parameters"
  field  report_no   -S10  1 12  label="Report"
  field  batch_no    -S10  1 40  label="Batch"
  field  prompts     -S30  3 2   array=15
  field  values      S80   3 33  array=15
end

# The valid values of a parameter, a page at a time.
form default_help title="Valid values"
  field  help        -S40  3 20  array=12
end
