// A host linked with -rdynamic that defines TinyXML's functions itself, as a
// host with its own copy of TinyXML does: the module must never call them,
// so each one aborts (only ones that are not virtual, so that the host needs
// none of TinyXML's tables). The module's TinyXML is linked in, its symbols local.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>

#include "PelorinLib.h"
#include "module_host.h"
#include "test_support.h"

const char* TiXmlBase::SkipWhiteSpace(const char* /*p*/, TiXmlEncoding /*encoding*/)
{
    std::abort();
}

bool TiXmlBase::StringEqual(const char* /*p*/, const char* /*tag*/, bool /*ignoreCase*/,
                            TiXmlEncoding /*encoding*/)
{
    std::abort();
}

TiXmlNode* TiXmlNode::Identify(const char* /*start*/, TiXmlEncoding /*encoding*/)
{
    std::abort();
}

void TiXmlNode::Clear()
{
    std::abort();
}

const TiXmlNode* TiXmlNode::FirstChild(const char* /*value*/) const
{
    std::abort();
}

const TiXmlElement* TiXmlNode::FirstChildElement() const
{
    std::abort();
}

const char* TiXmlElement::Attribute(const char* /*name*/) const
{
    std::abort();
}

namespace {

TEST(InterposingHost, TheModuleCallsOnlyItsOwnTinyXml)
{
    pelorin_test::ModuleHost host;
    host.WriteRules(pelorin_test::RulesXml({}, {"http://phish.test*"}, {}));
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->Scan("http://phish.test/"), SCAN_PHISHING);
    EXPECT_EQ(scanner->Scan("http://other.test/"), SCAN_SAFE);
    scanner->Release();
}

} // namespace
