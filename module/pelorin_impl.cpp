#include "pelorin_impl.h"

#include <new>

#include "platform.h"
#include "rules_path.h"
#include "scan_result.h"

namespace pelorin {

// Every operation here is a boundary: nothing may be thrown through it.

int PELORIN_METHOD PelorinImpl::Scan(const char* url)
{
    ClearMatchedRule(m_matched);
    try {
        if (!LoadRules()) {
            return SCAN_NO_RULES;
        }
        int verdict = VERDICT_NONE;
        return ScanResultOf(m_rules.Classify(url, verdict, m_matched));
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
        return m_rules.Load(path) != 0;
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
