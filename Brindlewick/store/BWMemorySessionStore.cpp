/*
 * One mutex guards the single optional session, and load returns a copy, so no reference to it
 * escapes the lock.
 */
#include "Brindlewick/store/BWMemorySessionStore.h"

std::optional<BWSession> BWMemorySessionStore::load()
{
    QMutexLocker locker(&m_lock);
    return m_session;
}

void BWMemorySessionStore::save(const BWSession& newSession)
{
    QMutexLocker locker(&m_lock);
    m_session = newSession;
}

#ifndef BW_WIDGET_EXTENSION
void BWMemorySessionStore::clear()
{
    QMutexLocker locker(&m_lock);
    m_session.reset();
}
#endif
