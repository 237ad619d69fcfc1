// The result code a host sees for a classification: the one place where
// verdicts become result codes, for the scan object and for the tools that
// explain its answers.
#ifndef PELORIN_SCAN_RESULT_H
#define PELORIN_SCAN_RESULT_H

#include "PelorinLib.h"
#include "match_info.h"

namespace pelorin {

// An allow-listed or unmatched URL is safe; a block-listed URL, a lookalike
// host and a missing URL are phishing. A scan whose attempt to read the
// rules file failed answers SCAN_NO_RULES before it classifies.
inline int ScanResultOf(const char* url, Verdict verdict)
{
    if (url == nullptr || verdict == VERDICT_BLACK || verdict == VERDICT_LOOKALIKE) {
        return SCAN_PHISHING;
    }
    return SCAN_SAFE;
}

} // namespace pelorin

#endif // PELORIN_SCAN_RESULT_H
