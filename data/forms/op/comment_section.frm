# The section code of a comment line of an order.

form section title="Comment section"
  field  section              S10   1 20  label="Section"
end
