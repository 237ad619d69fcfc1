/* Compiles the public header with nothing before it, as a C host would. */
#include "PelorinLib.h"

int pelorin_header_alone_c(void)
{
    return SCAN_NO_RULES + PELORIN_MATCHED_RULE_SIZE;
}
