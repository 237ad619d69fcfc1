#include "rules.h"

#include "internal/rules_document.h"

namespace pelorin {

namespace {

// Holds the store's lock for one scope, so that every way out releases it.
class LockHolder {
  public:
    explicit LockHolder(PlatformLock* lock) : m_lock(lock) { PlatformLockEnter(m_lock); }
    ~LockHolder() { PlatformLockLeave(m_lock); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    PlatformLock* m_lock;
};

} // namespace

CRules::CRules()
{
    PlatformLockInit(&m_lock);
}

CRules::~CRules()
{
    Clear();
    PlatformLockDelete(&m_lock);
}

void CRules::Clear()
{
    m_blackList.Clear();
    m_whiteList.Clear();
    m_sensitivityList.Clear();
    m_whiteIndex.Clear();
    m_blackIndex.Clear();
    m_sensitivityIndex.Clear();
    m_extendedIndex.Clear();
    m_lookalike = LOOKALIKE_MODE_EXACT;
}

// Reads m_rulesPath into the lists; 1 on success, 0 otherwise. The parsed
// document goes when the lists are read.
int CRules::LoadDocument()
{
    // The file is read once, and only that text is checked and parsed.
    RulesText text;
    TiXmlDocument doc;
    if (text.Read(m_rulesPath.CStr()) != RULES_FILE_PARSED ||
        ParseRulesText(text, doc) != RULES_FILE_PARSED) {
        return 0;
    }
    if (ReadList(kBlockListName, m_blackList, &doc) < 0 ||
        ReadList(kAllowListName, m_whiteList, &doc) < 0 ||
        ReadList(kSensitiveListName, m_sensitivityList, &doc) < 0) {
        return 0;
    }
    m_lookalike = LookalikeModeOf(LookalikeValue(doc));
    return 1;
}

bool CRules::Prepare()
{
    return m_whiteIndex.Build(m_whiteList) && m_blackIndex.Build(m_blackList) &&
           (m_lookalike == LOOKALIKE_MODE_EXTENDED ? m_extendedIndex.Build(m_sensitivityList)
                                                   : m_sensitivityIndex.Build(m_sensitivityList));
}

std::size_t CRules::PreparedBytes() const
{
    return m_whiteIndex.MemoryBytes() + m_blackIndex.MemoryBytes() +
           m_sensitivityIndex.MemoryBytes() + m_extendedIndex.MemoryBytes();
}

int CRules::Load(const char* path)
{
    int result = 0;
    {
        LockHolder holder(&m_lock);
        Clear();
        try {
            if (path == nullptr || m_rulesPath.Assign(path)) {
                result = LoadDocument();
            }
            if (result != 0 && !Prepare()) {
                result = 0;
            }
        } catch (...) {
            // TinyXML allocates with operator new; nothing may leave the store.
            result = 0;
        }
        if (result == 0) {
            Clear();
        }
    }
    m_loaded.store(1, std::memory_order_release);
    return result;
}

int CRules::Classify(const char* url, int& verdict, char* buffer, MatchInfo* info)
{
    LockHolder holder(&m_lock);
    verdict = VERDICT_NONE;
    if (url == nullptr) {
        return 0;
    }
    if (m_whiteIndex.Match(url, buffer, info)) {
        verdict = VERDICT_WHITE;
        return 1;
    }
    if (m_blackIndex.Match(url, buffer, info)) {
        verdict = VERDICT_BLACK;
        return 0;
    }
    const int lookalike = m_lookalike == LOOKALIKE_MODE_EXTENDED
                              ? m_extendedIndex.Match(url, buffer, m_maxDistance, info)
                              : m_sensitivityIndex.Match(url, buffer, m_maxDistance, info);
    if (lookalike != 0) {
        verdict = VERDICT_LOOKALIKE;
        return 0;
    }
    return 1;
}

} // namespace pelorin
