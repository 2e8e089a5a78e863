/*
 * Gives each kind of failure a fixed text and recovers a BWDataError from a captured exception by
 * rethrowing it and catching it by type.
 */
#include "Brindlewick/store/BWDataError.h"

const char* BWDataError::what() const noexcept
{
    switch (m_kind) {
    case Kind::server:
        return "server error";
    case Kind::signedOut:
        return "signed out";
    case Kind::offline:
        return "offline";
    case Kind::decoding:
        return "undecodable reply";
    }
    return "data error";
}

std::optional<BWDataError> BWDataError::from(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null here.
        std::rethrow_exception(error);
    } catch (const BWDataError& dataError) {
        return dataError;
    } catch (...) {
        return std::nullopt;
    }
}
