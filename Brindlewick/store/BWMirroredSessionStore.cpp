/*
 * Loads try the primary first and fall back to the mirror, whose answer is copied into the primary
 * so that later loads can stop there. Saves and clears run primary first, then mirror.
 */
#include "Brindlewick/store/BWMirroredSessionStore.h"

BWMirroredSessionStore::BWMirroredSessionStore(std::shared_ptr<BWSessionStore> primaryStore,
                                               std::shared_ptr<BWSessionStore> mirrorStore)
    : primary(std::move(primaryStore))
    , mirror(std::move(mirrorStore))
{
}

std::optional<BWSession> BWMirroredSessionStore::load()
{
    if (std::optional<BWSession> session = primary->load())
        return session;
    std::optional<BWSession> mirrored = mirror->load();
    if (!mirrored)
        return std::nullopt;
    try {
        primary->save(*mirrored);
    } catch (...) {
        // The mirror's copy still answers this load.
    }
    return mirrored;
}

void BWMirroredSessionStore::save(const BWSession& session)
{
    // Outside the try, so the primary's own exception type reaches the caller instead of being
    // wrapped as BWMirrorError.
    primary->save(session);
    try {
        mirror->save(session);
    } catch (const std::exception& error) {
        throw BWMirrorError(error.what());
    } catch (...) {
        throw BWMirrorError("the mirror could not keep the session");
    }
}

#ifndef BW_WIDGET_EXTENSION
void BWMirroredSessionStore::clear()
{
    primary->clear();
    mirror->clear();
}
#endif
