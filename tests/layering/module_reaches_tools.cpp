// Must not compile: a lower layer that reaches up.
#include "rules_report.h"
