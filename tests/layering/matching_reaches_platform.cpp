// Must not compile: a lower layer that reaches up.
#include "platform.h"
