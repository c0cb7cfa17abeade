// Every test binary leaves the toolkit's own lasting allocations out of its
// leak report.
#include "../../primitives/kwxCrackers/kwxLsanToolkit.h"
