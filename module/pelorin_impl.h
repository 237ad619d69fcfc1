// PelorinImpl: the scan object behind IPelorin. It owns one rule store and
// the matched-rule buffer, and reads the rules file at its first need.
#ifndef PELORIN_IMPL_H
#define PELORIN_IMPL_H

#include "PelorinLib.h"
#include "rules.h"
#include "text.h"

namespace pelorin {

static_assert(PELORIN_MATCHED_RULE_SIZE == kMatchedRuleSize, "one buffer size");

class PelorinImpl : public IPelorin {
  public:
    PelorinImpl() = default;
    PelorinImpl(const PelorinImpl&) = delete;
    PelorinImpl& operator=(const PelorinImpl&) = delete;

    int PELORIN_METHOD Scan(const char* url) override;
    const char* PELORIN_METHOD GetMatchedRule() override;
    bool PELORIN_METHOD LoadRules() override;
    void PELORIN_METHOD Release() override;

  protected:
    PELORIN_METHOD ~PelorinImpl() override = default;

  private:
    CRules m_rules;
    // Zeroed at creation too, so a host that reads it before its first scan
    // finds an empty string rather than uninitialised bytes.
    char m_matched[kMatchedRuleSize] = {};
};

// Creates a scan object on the module's own heap; null when memory is short.
IPelorin* CreatePelorin();

} // namespace pelorin

#endif // PELORIN_IMPL_H
