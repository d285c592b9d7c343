// The order enquiry's view of an order's discount charges: the steps of
// the order's order-level discount charges in the repository, each line's
// bases, and each line's share, read only (the enquiry never changes a
// line or the repository).
#pragma once

struct openq_later_services;

// Fills the enquiry's discount services with the engine's.
void cg_enquiry_discount_services(openq_later_services& services);
