#include "pelorin_impl.h"

#include <new>

#include "platform.h"
#include "rules_path.h"
#include "scan_result.h"

namespace pelorin {

// Every operation here is a boundary, and nothing is thrown through it.
// Nothing below throws on its normal paths either (allocation that may fail
// is checked, never thrown), so each catch is a last guard, and what it
// answers is the answer to a failure inside: Scan answers SCAN_PHISHING with
// an empty buffer, so that a host that acts on the verdict blocks the URL
// rather than lets it through; LoadRules answers false; the factory answers
// null; Release frees without throwing.

int PELORIN_METHOD PelorinImpl::Scan(const char* url)
{
    ClearMatchedRule(m_matched);
    try {
        if (!LoadRules()) {
            return SCAN_NO_RULES;
        }
        return ScanResultOf(url, m_rules.Classify(url, m_matched));
    } catch (...) {
        ClearMatchedRule(m_matched);
        return SCAN_PHISHING;
    }
}

const char* PELORIN_METHOD PelorinImpl::GetMatchedRule()
{
    return m_matched;
}

bool PELORIN_METHOD PelorinImpl::LoadRules()
{
    if (m_rules.IsLoaded()) {
        return true;
    }
    try {
        char path[kPlatformMaxPath] = {};
        // No usable path: the host hears that no rules were read, and the
        // store stays unloaded so that the next call tries again.
        if (!BuildRulesPath(path, sizeof(path))) {
            return false;
        }
        return m_rules.LoadFirst(path) != 0;
    } catch (...) {
        return false;
    }
}

void PELORIN_METHOD PelorinImpl::Release()
{
    m_rules.Clear();
    delete this;
}

IPelorin* CreatePelorin()
{
    try {
        return new (std::nothrow) PelorinImpl;
    } catch (...) {
        return nullptr;
    }
}

} // namespace pelorin
