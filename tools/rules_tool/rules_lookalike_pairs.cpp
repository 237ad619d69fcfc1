#include "rules_lookalike_pairs.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "lookalike.h"
#include "rules.h"
#include "text.h"

namespace pelorin::rules_tool {

namespace {

// A lookalike differs from its entry by positions that score +100 (within
// one confusable class) and fewer than twice as many that score -50; with
// at most three positions in all, at most one of the latter. Bytes are
// written as their class, so two such entries differ in one position at most.
std::string ClassForm(const std::string& upper)
{
    static const char kClassBytes[] = {0, 'O', 'L'};
    std::string form = upper;
    for (char& c : form) {
        const int cls = ConfusableClass(c);
        c = cls == 0 ? c : kClassBytes[cls];
    }
    return form;
}

// FNV-1a of text with the byte at gap left out, its place and length mixed in.
std::uint64_t GapHash(const std::string& text, std::size_t gap)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL ^ (text.size() * 0x9E3779B97F4A7C15ULL);
    hash = (hash ^ gap) * 0x100000001B3ULL;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != gap) {
            hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ULL;
        }
    }
    return hash;
}

class PairFinder {
  public:
    explicit PairFinder(const RuleList& list);
    std::vector<std::size_t> Run();

  private:
    using Group = std::pair<std::size_t, std::size_t>; // a run of m_firsts with one class form

    void Pair(std::size_t a, std::size_t b);
    void PairWithin(const Group& group);
    void PairAcross(const Group& one, const Group& other);
    std::vector<Group> ClassGroups();

    const RuleList& m_list;
    std::vector<std::string> m_upper;  // by list index; empty for an entry left out
    std::vector<std::size_t> m_firsts; // first copies, by class form then list order
    std::vector<std::size_t> m_copyOf; // by list index: its first copy
    std::vector<std::size_t> m_best;   // by list index of a first copy
};

PairFinder::PairFinder(const RuleList& list)
    : m_list(list), m_upper(list.Count()), m_copyOf(list.Count(), kNoLookalike),
      m_best(list.Count(), kNoLookalike)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.LengthAt(i);
        if (length != 0 && length <= kMaxHostLength) {
            m_upper[i].assign(list.At(i), length);
            UpperAscii(&m_upper[i][0], length);
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return m_upper[a] < m_upper[b]; });
    for (std::size_t k = 0; k < order.size(); ++k) {
        const bool copy = k > 0 && m_upper[order[k]] == m_upper[order[k - 1]];
        m_copyOf[order[k]] = copy ? m_copyOf[order[k - 1]] : order[k];
        if (!copy) {
            m_firsts.push_back(order[k]);
        }
    }
}

void PairFinder::Pair(std::size_t a, std::size_t b)
{
    const std::string& x = m_upper[a];
    const std::string& y = m_upper[b];
    if (ConfusableScore(x.c_str(), y.c_str()) <= 0 ||
        TestLookalike(x.c_str(), x.size(), y.c_str(), y.size(), CRules::kLookalikeMaxDistance)
                .failed != LOOKALIKE_PASSES) {
        return;
    }
    // The test is symmetric: each is a lookalike of the other.
    m_best[a] = std::min(m_best[a], b);
    m_best[b] = std::min(m_best[b], a);
}

void PairFinder::PairWithin(const Group& group)
{
    for (std::size_t i = group.first; i < group.second; ++i) {
        for (std::size_t j = i + 1; j < group.second; ++j) {
            Pair(m_firsts[i], m_firsts[j]);
        }
    }
}

void PairFinder::PairAcross(const Group& one, const Group& other)
{
    for (std::size_t i = one.first; i < one.second; ++i) {
        for (std::size_t j = other.first; j < other.second; ++j) {
            Pair(m_firsts[i], m_firsts[j]);
        }
    }
}

std::vector<PairFinder::Group> PairFinder::ClassGroups()
{
    std::vector<std::string> forms(m_list.Count());
    for (std::size_t i : m_firsts) {
        forms[i] = ClassForm(m_upper[i]);
    }
    std::stable_sort(m_firsts.begin(), m_firsts.end(),
                     [&forms](std::size_t a, std::size_t b) { return forms[a] < forms[b]; });
    std::vector<Group> groups;
    for (std::size_t k = 0; k < m_firsts.size(); ++k) {
        if (k == 0 || forms[m_firsts[k]] != forms[m_firsts[k - 1]]) {
            groups.emplace_back(k, k);
        }
        ++groups.back().second;
    }
    return groups;
}

std::vector<std::size_t> PairFinder::Run()
{
    const std::vector<Group> groups = ClassGroups();
    // Groups whose forms differ in one position meet under that gap's hash.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> gaps;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        PairWithin(groups[g]);
        const std::string form = ClassForm(m_upper[m_firsts[groups[g].first]]);
        for (std::size_t gap = 0; gap < form.size(); ++gap) {
            gaps.emplace_back(GapHash(form, gap), static_cast<std::uint32_t>(g));
        }
    }
    std::sort(gaps.begin(), gaps.end());
    for (std::size_t start = 0, end = 0; start < gaps.size(); start = end) {
        while (end < gaps.size() && gaps[end].first == gaps[start].first) {
            ++end;
        }
        for (std::size_t i = start; i < end; ++i) {
            for (std::size_t j = i + 1; j < end; ++j) {
                PairAcross(groups[gaps[i].second], groups[gaps[j].second]);
            }
        }
    }
    std::vector<std::size_t> answers(m_list.Count(), kNoLookalike);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        answers[i] = m_copyOf[i] == kNoLookalike ? kNoLookalike : m_best[m_copyOf[i]];
    }
    return answers;
}

} // namespace

std::vector<std::size_t> FirstLookalikes(const RuleList& list)
{
    return PairFinder(list).Run();
}

} // namespace pelorin::rules_tool
