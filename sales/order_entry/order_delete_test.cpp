// Placeholder: the tests come with the unit.
