// The broad lookalike test's tables against the libraries they come from,
// natively: registrable domains against libpsl reading the same list
// (psl_load_file), skeletons against ICU's spoof checker, and Punycode
// against ICU's IDNA.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <libpsl.h>
#include <string>
#include <unicode/uidna.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <vector>

#include "broad_lookalike.h"
#include "public_suffix.h"
#include "test_random.h"
#include "unicode_name.h"

namespace {

using namespace pelorin;

const char kPublicSuffixList[] = "/usr/share/publicsuffix/public_suffix_list.dat";

// The registrable domain by the compiled table: "" when the host is a public suffix.
std::string Registrable(const std::string& host)
{
    const std::size_t suffix = PublicSuffixLabels(host.data(), host.size());
    std::size_t at = host.size();
    for (std::size_t labels = 0; labels <= suffix; ++labels) {
        if (at == 0) {
            return std::string();
        }
        const std::size_t dot = host.rfind('.', at - 1);
        at = dot == std::string::npos ? 0 : dot;
    }
    return host.substr(at == 0 ? 0 : at + 1);
}

// Hosts made from every rule: the rule, with a label or two in front,
// wildcards filled in, exceptions as written.
std::vector<std::string> HostsFromRules()
{
    std::ifstream in(kPublicSuffixList);
    std::vector<std::string> hosts;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find_first_of(" \t\r"));
        if (line.empty() || line.compare(0, 2, "//") == 0) {
            continue;
        }
        if (line[0] == '!') {
            line = line.substr(1);
        }
        if (line.compare(0, 2, "*.") == 0) {
            line = "w" + line.substr(1);
        }
        hosts.push_back(line);
        hosts.push_back("a." + line);
        hosts.push_back("b.a." + line);
    }
    return hosts;
}

TEST(LookalikeOracles, RegistrableDomainsAsLibpsl)
{
    psl_ctx_t* psl = psl_load_file(kPublicSuffixList);
    ASSERT_NE(psl, nullptr);
    const std::vector<std::string> hosts = HostsFromRules();
    ASSERT_GT(hosts.size(), 20000u);
    std::size_t differ = 0;
    for (const std::string& host : hosts) {
        const char* expected = psl_registrable_domain(psl, host.c_str());
        const std::string ours = Registrable(host);
        if (ours != (expected != nullptr ? expected : "")) {
            ++differ;
            ADD_FAILURE() << host << ": " << ours << " against libpsl's "
                          << (expected != nullptr ? expected : "(none)");
            if (differ > 20) {
                break;
            }
        }
    }
    psl_free(psl);
}

std::string Utf8(const UChar* text, int32_t length)
{
    std::string out(static_cast<std::size_t>(length) * 3 + 4, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(&out[0], static_cast<int32_t>(out.size()), &written, text, length, &status);
    out.resize((U_SUCCESS(status) != 0) ? static_cast<std::size_t>(written) : 0);
    return out;
}

TEST(LookalikeOracles, EveryCodePointsSkeletonAsIcu)
{
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* checker = uspoof_open(&status);
    ASSERT_TRUE(U_SUCCESS(status) != 0);
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        UChar in[2];
        int32_t inLength = 0;
        U16_APPEND_UNSAFE(in, inLength, c);
        UChar out[64];
        status = U_ZERO_ERROR;
        const int32_t outLength = uspoof_getSkeleton(checker, 0, in, inLength, out, 64, &status);
        ASSERT_TRUE(U_SUCCESS(status) != 0);
        char ours[kMaxSkeletonBytes];
        const std::size_t length = CodePointSkeleton(static_cast<std::uint32_t>(c), ours);
        ASSERT_EQ(std::string(ours, length), Utf8(out, outLength)) << "U+" << std::hex << c;
    }
    uspoof_close(checker);
}

// Labels of Latin, Cyrillic, Greek and CJK letters, digits and hyphens.
std::u32string RandomLabel(pelorin_test::Random& random)
{
    static const char32_t kLetters[] = {U'a',      U'm',      U'r',         U'n',      U'0',
                                        U'1',      U'-',      U'\u0430',    U'\u043E', U'\u0440',
                                        U'\u0435', U'\u03BF', U'\u03B1',    U'\u00E9', U'\u4E2D',
                                        U'\u6587', U'\uAC00', U'\U0001F600'};
    std::u32string label;
    const std::size_t length = 1 + random.Below(12);
    for (std::size_t i = 0; i < length; ++i) {
        label += kLetters[random.Below(sizeof(kLetters) / sizeof(kLetters[0]))];
    }
    return label;
}

TEST(LookalikeOracles, PunycodeAndSkeletonsOfLabelsAsIcu)
{
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    USpoofChecker* checker = uspoof_open(&status);
    ASSERT_TRUE(U_SUCCESS(status) != 0);
    pelorin_test::Random random(3492);
    std::size_t compared = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::u32string label = RandomLabel(random);
        UChar wide[64];
        int32_t wideLength = 0;
        status = U_ZERO_ERROR;
        u_strFromUTF32(wide, 64, &wideLength, reinterpret_cast<const UChar32*>(label.data()),
                       static_cast<int32_t>(label.size()), &status);
        char ascii[256];
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        status = U_ZERO_ERROR;
        const int32_t asciiLength = uidna_labelToASCII_UTF8(
            idna, Utf8(wide, wideLength).c_str(), -1, ascii, sizeof(ascii), &info, &status);
        if ((U_FAILURE(status) != 0) || info.errors != 0) {
            continue;
        }
        std::uint32_t decoded[kMaxLabelCodePoints];
        const int count = DecodeLabel(ascii, static_cast<std::size_t>(asciiLength), decoded);
        ASSERT_EQ(std::u32string(decoded, decoded + (count > 0 ? count : 0)), label)
            << std::string(ascii, static_cast<std::size_t>(asciiLength));
        // The skeleton of the whole label is that of each code point in turn
        // (no combining marks here to reorder).
        UChar skeleton[512];
        status = U_ZERO_ERROR;
        const int32_t skeletonLength =
            uspoof_getSkeleton(checker, 0, wide, wideLength, skeleton, 512, &status);
        ASSERT_TRUE(U_SUCCESS(status) != 0);
        std::string ours;
        for (const char32_t c : label) {
            char one[kMaxSkeletonBytes];
            ours.append(one, CodePointSkeleton(c, one));
        }
        ASSERT_EQ(ours, Utf8(skeleton, skeletonLength));
        ++compared;
    }
    EXPECT_GT(compared, 10000u);
    uspoof_close(checker);
    uidna_close(idna);
}

TEST(LookalikeOracles, BadPunycodeAndUtf8)
{
    const std::string overflow = "xn--" + std::string(40, '9');
    // Each is refused; the Punycode of a surrogate and of U+110000 is what
    // RFC 3492's encoder writes for them.
    const std::string bad[] = {
        "xn--zz",                 // runs out in a digit
        "xn--99999999999999999a", // overflows
        overflow,
        "xn--a-rc4g",       // "a" and U+D800
        "xn--en32g",        // U+110000
        "xn--a\xC3\xA9",    // a byte from 0x80 up among the basic code points
        "\xC3\x28",         // a lead byte without its trail
        "\xED\xA0\x80",     // a surrogate in UTF-8
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xC0\xAF",         // overlong
        "\xE2\x82",         // cut short
    };
    std::uint32_t out[kMaxLabelCodePoints];
    for (const std::string& label : bad) {
        EXPECT_EQ(DecodeLabel(label.data(), label.size(), out), -1) << label;
    }
    ASSERT_EQ(DecodeLabel("xn--a-8sb", 9, out), 2);
    EXPECT_EQ(out[0], static_cast<std::uint32_t>('a'));
    EXPECT_EQ(out[1], 0x430u);
}

} // namespace
