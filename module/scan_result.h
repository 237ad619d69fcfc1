// The scan result code that a scan object gives for a classification, for
// the scan object itself and for tools that explain its answers.
#ifndef PELORIN_SCAN_RESULT_H
#define PELORIN_SCAN_RESULT_H

#include "PelorinLib.h"

namespace pelorin {

// classified is CRules::Classify's answer: 1 for an allow-listed or unmatched
// URL, 0 for a block-listed one, a lookalike or a null URL. A scan whose
// attempt to read the rules file failed answers SCAN_NO_RULES instead.
inline int ScanResultOf(int classified)
{
    return classified != 0 ? SCAN_SAFE : SCAN_PHISHING;
}

} // namespace pelorin

#endif // PELORIN_SCAN_RESULT_H
