# The key search of a list browse, for applications without a search form
# of their own.
form search title="Search"
  text  1 2 "Key"
  field search_key  S78  2 2
end
