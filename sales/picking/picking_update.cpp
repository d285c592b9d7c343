// Placeholder: being built.
