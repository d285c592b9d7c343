# Code hierarchies: the entry of a code with its description, and the
# search of a code in a browse.
form main title="Hierarchy code"
  field code   S10   2 20 label="Code"
  field desc   S20   3 20 label="Description"
end

form browse_search title="Search"
  field prompt -S30  2 2
  field code   S10   3 20 label="Code"
end
