/*
 * Each store holds one counted reference to a shared prepared form and classifies URLs through it.
 * Load swaps that form under the lock and raises m_loaded afterwards; Classify matches under the
 * same lock.
 */
#include "rules.h"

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
    if (m_prepared != nullptr) {
        m_prepared->Release();
        m_prepared = nullptr;
    }
}

std::size_t CRules::PreparedBytes() const
{
    return m_prepared != nullptr ? m_prepared->PreparedBytes() : 0;
}

int CRules::Load(const char* path)
{
    int result = 0;
    {
        LockHolder holder(&m_lock);
        Clear();
        // A failed copy of the path leaves the store empty, with result 0.
        if (path == nullptr || m_rulesPath.Assign(path)) {
            m_prepared = PreparedRules::Load(m_rulesPath.CStr());
            result = m_prepared != nullptr ? 1 : 0;
        }
    }
    // Set after a failed load too, so LoadFirst does not read the file again.
    m_loaded.store(1, std::memory_order_release);
    return result;
}

int CRules::LoadFirst(const char* path)
{
    // The lock is recursive: Load takes it once more.
    LockHolder holder(&m_lock);
    return IsLoaded() ? 1 : Load(path);
}

Verdict CRules::Classify(const char* url, char* buffer, MatchInfo* info)
{
    // Held for the whole match, so that a Load on another thread cannot release the form while it
    // is being read.
    LockHolder holder(&m_lock);
    if (url == nullptr || m_prepared == nullptr) {
        return VERDICT_NONE;
    }
    return m_prepared->Classify(url, m_maxDistance, buffer, info);
}

} // namespace pelorin
