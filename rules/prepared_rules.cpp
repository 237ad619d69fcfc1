#include "prepared_rules.h"

#include <new>
#include <thread>

#include "internal/rules_document.h"
#include "platform.h"

namespace pelorin {

namespace {

// The module's most recent form and the flag that guards it. Both are
// constant-initialised and need no destructor, so nothing runs for them
// when the module is loaded or unloaded. The flag is held only to read or
// swap the pointer and count a reference, never while bytes are compared
// or a form is built or freed.
std::atomic_flag g_heldBusy = ATOMIC_FLAG_INIT;
const PreparedRules* g_held = nullptr;

class HeldGuard {
  public:
    HeldGuard()
    {
        while (g_heldBusy.test_and_set(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    }
    ~HeldGuard() { g_heldBusy.clear(std::memory_order_release); }
    HeldGuard(const HeldGuard&) = delete;
    HeldGuard& operator=(const HeldGuard&) = delete;
};

} // namespace

void PreparedRules::Release() const
{
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

const PreparedRules* PreparedRules::AcquireHeld()
{
    HeldGuard guard;
    if (g_held != nullptr) {
        g_held->m_references.fetch_add(1, std::memory_order_relaxed);
    }
    return g_held;
}

// Makes form (null: none) the module's own, in place of the one held
// before, whose reference goes; two loads that built at once leave the later
// one held.
void PreparedRules::ReplaceHeld(const PreparedRules* form)
{
    if (form != nullptr) {
        form->m_references.fetch_add(1, std::memory_order_relaxed);
    }
    const PreparedRules* previous = nullptr;
    {
        HeldGuard guard;
        previous = g_held;
        g_held = form;
    }
    if (previous != nullptr) {
        previous->Release();
    }
}

void PreparedRules::ReleaseHeld()
{
    ReplaceHeld(nullptr);
}

bool RandomListHashKey(ListHashKey& key)
{
    unsigned char random[kListHashKeyBytes];
    if (!PlatformRandomBytes(random, sizeof(random))) {
        return false;
    }
    key = MakeListHashKey(random);
    return true;
}

bool PreparedRules::Build()
{
    try {
        RulesDocument doc;
        if (ParseRulesText(m_text, doc) != RULES_FILE_PARSED ||
            ReadList(kBlockListName, m_blackList, &doc.tree) < 0 ||
            ReadList(kAllowListName, m_whiteList, &doc.tree) < 0 ||
            ReadList(kSensitiveListName, m_sensitivityList, &doc.tree) < 0) {
            return false;
        }
        m_lookalike = LookalikeModeOf(LookalikeValue(doc.tree));
        if (m_lookalike == LOOKALIKE_MODE_BROAD &&
            ReadBroadOptions(doc.tree, m_ownSuffixes, m_keywords, m_otherSuffix) < 0) {
            return false;
        }
    } catch (...) {
        // TinyXML allocates with operator new; nothing may leave the store.
        return false;
    }
    // A new key for every form built: the hashes of the lists stay secret.
    ListHashKey key{};
    if (!RandomListHashKey(key)) {
        return false;
    }
    return m_whiteIndex.Build(m_whiteList, key) && m_blackIndex.Build(m_blackList, key) &&
           m_lists.Build(m_whiteIndex, m_blackIndex) && BuildLookalike(key);
}

bool PreparedRules::BuildLookalike(const ListHashKey& key)
{
    switch (m_lookalike) {
    case LOOKALIKE_MODE_EXTENDED:
        return m_extendedIndex.Build(m_sensitivityList);
    case LOOKALIKE_MODE_BROAD: {
        BroadLookalikeIndex::FileOptions file;
        file.ownSuffixes = &m_ownSuffixes;
        file.keywords = &m_keywords;
        file.otherSuffix = m_otherSuffix;
        // The literal hash's base is another random number below 2^61 - 1.
        return m_broadIndex.Build(m_sensitivityList, file, key.literalBase);
    }
    default:
        return m_sensitivityIndex.Build(m_sensitivityList);
    }
}

const PreparedRules* PreparedRules::Load(const char* path)
{
    // The new form takes the bytes as read, so that what it is built from is
    // what later loads compare with.
    PreparedRules* fresh = new (std::nothrow) PreparedRules;
    if (fresh == nullptr) {
        return nullptr;
    }
    if (fresh->m_text.Read(path) != RULES_FILE_PARSED) {
        fresh->Release();
        return nullptr;
    }
    const PreparedRules* held = AcquireHeld();
    if (held != nullptr && held->m_text.SameAs(fresh->m_text)) {
        fresh->Release();
        return held;
    }
    if (held != nullptr) {
        held->Release();
    }
    if (!fresh->Build()) {
        fresh->Release();
        return nullptr;
    }
    ReplaceHeld(fresh);
    return fresh;
}

Verdict PreparedRules::Classify(const char* url, int maxDistance, char* buffer,
                                MatchInfo* info) const
{
    const Verdict lists = m_lists.Match(url, buffer, info);
    if (lists != VERDICT_NONE) {
        return lists;
    }
    int lookalike = 0;
    switch (m_lookalike) {
    case LOOKALIKE_MODE_EXTENDED:
        lookalike = m_extendedIndex.Match(url, buffer, maxDistance, info);
        break;
    case LOOKALIKE_MODE_BROAD:
        lookalike = m_broadIndex.Match(url, buffer, info);
        break;
    default:
        lookalike = m_sensitivityIndex.Match(url, buffer, maxDistance, info);
    }
    return lookalike != 0 ? VERDICT_LOOKALIKE : VERDICT_NONE;
}

std::size_t PreparedRules::PreparedBytes() const
{
    return m_whiteIndex.MemoryBytes() + m_blackIndex.MemoryBytes() + m_lists.MemoryBytes() +
           m_sensitivityIndex.MemoryBytes() + m_extendedIndex.MemoryBytes() +
           m_broadIndex.MemoryBytes();
}

} // namespace pelorin
