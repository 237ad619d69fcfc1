// Fuzz target: one URL classified against a small fixed rule set in which
// all three stages have entries to find.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

using namespace pelorin;

static const char kRules[] = R"(<?xml version="1.0"?>
<Rules>
  <WriteList>
    <R Key="*.bank.test/*"/>
    <R Key="bank.test"/>
    <R Key="a?c*"/>
  </WriteList>
  <BlackList>
    <R Key="phish.test"/>
    <R Key="*evil*"/>
    <R Key="http://site.test/*"/>
    <R Key=""/>
    <R Key="*/x?y/*"/>
  </BlackList>
  <SensitivityList>
    <R Key="global.example"/>
    <R Key="Paypa1.test"/>
    <R Key="o0"/>
    <R Key="login.bank.test"/>
  </SensitivityList>
</Rules>
)";

static CRules& FixedRules()
{
    // Both statics are initialised on the first call only, so the rules are loaded once per
    // process and shared by every later input.
    static CRules rules;
    // One less than the array's size leaves out the literal's closing NUL.
    static const int loaded = fuzz::LoadRulesBytes(rules, kRules, sizeof(kRules) - 1);
    fuzz::Expect(loaded == 1, "the fixed rules load");
    return rules;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The URL is passed on as a C string, so it ends at the first NUL: ab, NUL, cd is classified
    // as ab.
    const std::string url(reinterpret_cast<const char*>(data), size);
    fuzz::CheckClassify(FixedRules(), url.c_str());
    return 0;
}
