/*
 * Hands queued scripts to the requests they match and makes the calling thread wait as the script
 * demands. A request goes through take first and then passes the result to wait. Each held request
 * owns a ticket in m_held; releasing it means removing the ticket and waking all waiters, which
 * then look for their own.
 */
#include "tools/fake-service/Scripts.h"

#include <algorithm>

namespace bwfake {

void ScriptBook::add(RoutePattern pattern, Script script)
{
    std::lock_guard lock(m_mutex);
    // take only counts down values above 0, so a stored 0 would never be spent and would match
    // every call.
    if (script.times != 0)
        m_entries.append(Entry{std::move(pattern), std::move(script)});
}

void ScriptBook::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void ScriptBook::setDefaultDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_defaultDelay = delay;
}

// g++ 12 at -O2 wrongly reports the copied optional QByteArray inside Script
// as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::optional<Script> ScriptBook::take(const QByteArray& method, const QStringList& segments)
{
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (!entry.pattern.matches(method, segments))
            continue;
        // Copied first, because removeAt invalidates entry. With times = 2 the first call leaves 1
        // and the second removes the entry; -1 is not counted down.
        std::optional<Script> taken(std::in_place, entry.script);
        if (entry.script.times > 0 && --entry.script.times == 0)
            m_entries.removeAt(i);
        return taken;
    }
    return std::nullopt;
}
#pragma GCC diagnostic pop

void ScriptBook::wait(const std::optional<Script>& script)
{
    std::unique_lock lock(m_mutex);
    // An explicit delay of 0 switches the default delay off for this call.
    const auto delay = script && script->delay ? *script->delay : m_defaultDelay;
    // The predicate looks only at m_stopped, so a release meant for held requests does not cut a
    // delay short.
    if (delay > std::chrono::milliseconds(0))
        m_changed.wait_for(lock, delay, [this] { return m_stopped; });

    if (!script || !script->hold || m_stopped)
        return;
    // The ticket is drawn after the delay, so heldCount leaves out requests that are still in
    // theirs.
    const quint64 ticket = m_nextTicket++;
    m_held.push_back(ticket);
    m_changed.wait(lock, [&] { return m_stopped || std::find(m_held.begin(), m_held.end(), ticket) == m_held.end(); });
}

int ScriptBook::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_held.size());
}

bool ScriptBook::releaseOne()
{
    std::lock_guard lock(m_mutex);
    if (m_held.empty())
        return false;
    m_held.pop_front();
    // All are woken, since notify_one could pick a thread whose ticket is still queued.
    m_changed.notify_all();
    return true;
}

void ScriptBook::releaseAll()
{
    std::lock_guard lock(m_mutex);
    m_held.clear();
    m_changed.notify_all();
}

void ScriptBook::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    // Frees held requests even if restart resets m_stopped before they wake.
    m_held.clear();
    m_changed.notify_all();
}

void ScriptBook::restart()
{
    std::lock_guard lock(m_mutex);
    m_stopped = false;
}

} // namespace bwfake
