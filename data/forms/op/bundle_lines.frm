# Bundle lines: the cost of a component of a bundle on a credit note.
form credit_notes title="Cost of a bundle component"
  field  component   -S22   1 20  label="Component"
  field  cost        -S20   2 20  label="Cost"
end
