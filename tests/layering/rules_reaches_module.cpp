// Must not compile: a lower layer that reaches up.
#include "pelorin_impl.h"
