// The part of the example hosts that is the same on every system: have the
// rules file read, scan each URL, and answer every result code.
#ifndef PELORIN_EXAMPLE_SCAN_URLS_H
#define PELORIN_EXAMPLE_SCAN_URLS_H

#include <cstdio>

#include "PelorinLib.h"

// Scans urls[0] to urls[count - 1] with scanner (null when the factory gave
// none), printing one line each. Returns the program's exit status: 0, 2 when
// the rules file beside the module cannot be read, 1 for no scanner or a
// result code this host does not know.
inline int ScanUrls(IPelorin* scanner, char** urls, int count)
{
    if (scanner == nullptr) {
        std::fprintf(stderr, "the module gave no scan object\n");
        return 1;
    }
    // Read the rules now rather than at the first scan: when they cannot be
    // read, every later scan of this object would answer SCAN_SAFE.
    if (!scanner->LoadRules()) {
        std::fprintf(stderr, "the rules file PelorinLib.DAT beside the module cannot be read\n");
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        const int code = scanner->Scan(urls[i]);
        switch (code) {
        case SCAN_SAFE:
            std::printf("safe      %s\n", urls[i]);
            break;
        case SCAN_PHISHING:
            std::printf("phishing  %s  (rule: %s)\n", urls[i], scanner->GetMatchedRule());
            break;
        case SCAN_NO_RULES:
            std::fprintf(stderr, "no rules: %s was not scanned\n", urls[i]);
            return 2;
        default:
            std::fprintf(stderr, "unknown result %d for %s\n", code, urls[i]);
            return 1;
        }
    }
    return 0;
}

#endif // PELORIN_EXAMPLE_SCAN_URLS_H
