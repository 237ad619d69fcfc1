// The broad lookalike test walked straight: own sites first, then the first entry in list order.
#include "broad_reference.h"

#include <memory>
#include <set>

#include "broad_index.h"
#include "broad_lookalike.h"

namespace pelorin_reference {

namespace {

using namespace pelorin;

// The word's skeleton, or an empty string when the word is longer than kMaxDnsLabel bytes or
// yields no code points. The buffer is sized at kMaxSkeletonBytes for each code point, then cut to
// the length NameSkeleton returns.
std::string SkeletonOfWord(const std::string& word)
{
    std::uint32_t codePoints[kMaxLabelCodePoints];
    const int count =
        word.size() <= kMaxDnsLabel ? DecodeLabel(word.data(), word.size(), codePoints) : -1;
    if (count <= 0) {
        return std::string();
    }
    std::string skeleton(static_cast<std::size_t>(count) * kMaxSkeletonBytes, '\0');
    skeleton.resize(NameSkeleton(codePoints, static_cast<std::size_t>(count), &skeleton[0]));
    return skeleton;
}

// The keyword callback of BroadOptions: context must point to a std::set<std::string> of
// skeletons, as MatchBroad passes it.
bool InSet(const char* skeleton, std::size_t length, const void* context)
{
    return static_cast<const std::set<std::string>*>(context)->count(
               std::string(skeleton, length)) != 0;
}

} // namespace

BroadAnswer MatchBroad(const BroadFile& file, const std::string& url)
{
    std::set<std::string> keywords;
    for (std::size_t i = 0; kShippedKeywords[i][0] != '\0'; ++i) {
        keywords.insert(SkeletonOfWord(kShippedKeywords[i]));
    }
    for (const std::string& word : file.keywords) {
        keywords.insert(SkeletonOfWord(word));
    }
    // Words without a skeleton all left the same empty string; it is taken out so that an empty
    // skeleton is never found as a keyword.
    keywords.erase(std::string());
    BroadOptions options;
    options.otherSuffix = file.otherSuffix;
    options.keyword = InSet;
    options.keywordContext = &keywords;
    BroadAnswer answer;
    const auto host = std::make_unique<BroadName>();
    const auto entry = std::make_unique<BroadName>();
    if (BroadHost(url.c_str(), host.get()) <= 0) {
        return answer;
    }
    // Overwrites the one entry buffer on each call, so its content holds until the next read.
    const auto read = [&](std::size_t i) {
        return ReadBroadName(file.entries[i].data(), file.entries[i].size(), entry.get());
    };
    // A full pass of its own before any decision: a host owned by the last entry gets no answer
    // even where it imitates the first.
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
        const std::string own = i < file.ownSuffixes.size() ? file.ownSuffixes[i] : std::string();
        if (read(i) && OwnsBroadHost(*host, *entry, own.data(), own.size())) {
            return answer;
        }
    }
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
        LookalikeEvidence evidence;
        if (read(i)) {
            const int kind = DecideBroad(*host, *entry, options, &evidence);
            if (kind != KIND_NONE) {
                answer.found = true;
                answer.index = i;
                answer.kind = kind;
                return answer;
            }
        }
    }
    return answer;
}

} // namespace pelorin_reference
