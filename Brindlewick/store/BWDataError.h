#pragma once

#include <exception>
#include <optional>

// The failure of a service operation. Carries no user-facing text: whoever
// shows it words it.
class BWDataError : public std::exception {
public:
    enum class Kind { server, signedOut, offline, decoding };

    static BWDataError server(int status) { return BWDataError(Kind::server, status); }
    static BWDataError signedOut() { return BWDataError(Kind::signedOut, 0); }
    static BWDataError offline() { return BWDataError(Kind::offline, 0); }
    static BWDataError decoding() { return BWDataError(Kind::decoding, 0); }

    // The BWDataError an exception holds, if it holds one.
    static std::optional<BWDataError> from(const std::exception_ptr& error);

    Kind kind() const { return m_kind; }
    // The HTTP status of a server error; 0 for the other kinds.
    int status() const { return m_status; }

    bool operator==(const BWDataError& other) const { return m_kind == other.m_kind && m_status == other.m_status; }
    const char* what() const noexcept override;

private:
    BWDataError(Kind kind, int status)
        : m_kind(kind)
        , m_status(status)
    {
    }
    Kind m_kind;
    int m_status;
};

// Work that was cancelled by its caller. Never a BWDataError.
class BWCancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};
