#pragma once
// The product's parameter identifiers: name, short name, range and kind of
// every identifier the modules use, and the identifiers hosts may automate, in
// host order (the order is the host-visible parameter numbering).
#include "kwxParamKindTable.h"

// Writes the described identifiers into the table (host index -1, value
// untouched). Answers the number written.
int kvnDescribeParameters(kwxParamKindTable& table);

// The host-automatable identifiers in host order, and their count.
const int* kvnAutomatableIds();
int kvnAutomatableCount();
