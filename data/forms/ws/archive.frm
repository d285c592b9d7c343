# The choice of an archive set of orders: the directory of the sets and
# the set's name (at most 8 characters).
form archive_set title="Archive set"
  field  directory   S30  3 20 label="Archive directory"
  field  set_name    S8   5 20 label="Archive set"
  text   7 4  "The set's tables lie in the directory under the set's name."
end
