#include "Brindlewick/store/BWMemorySessionStore.h"

std::optional<BWSession> BWMemorySessionStore::load()
{
    QMutexLocker locker(&lock);
    return session;
}

void BWMemorySessionStore::save(const BWSession& newSession)
{
    QMutexLocker locker(&lock);
    session = newSession;
}

#ifndef BW_WIDGET_EXTENSION
void BWMemorySessionStore::clear()
{
    QMutexLocker locker(&lock);
    session.reset();
}
#endif
