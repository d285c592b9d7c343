# The forms the generic enquiries keep for themselves: the choice between
# the two browse enquiries of a selection column, for an enquiry whose
# application has no such form of its own.
form choose_browse title="Browse"
  text  1 2 "Browse by:"
  field name  -S79  2 1  array=2
end
