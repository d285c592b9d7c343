// The contract-billing record layer on a temporary company.
#include "common/orders/contract_billing/records.h"
#include "records/services/services_test_support.h"
int contract_billing_records_placeholder;
