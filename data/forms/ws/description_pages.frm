# Extended description pages: one page of an owner's numbered text lines.
# The elements of the array "description" are the lines of a page.

# Extended descriptions of routes and works orders, and the circuit
# references of bill lines.
form extra_description title="Extended description"
  field  page_number        -S20  1 58
  field  description        S50   3 2  array=12
end

# The circuit references of a works order line.
form circuit_references title="Circuit references"
  field  page_number        -S20  1 58
  field  description        S20   3 2  array=10
end
