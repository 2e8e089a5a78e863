#pragma once

#include <QString>

#include <span>

// The OAuth providers whose authorization pages a navigation hands over to
// the browser sign-in, tried in order. This is the one place that names
// their hosts.
namespace OAuthRouting {

enum class HostRule {
    Exact, // the host is the name
    Domain, // the host is the name or ends with "." and the name
    Subdomain, // the host ends with "." and the name; the bare name is not enough
};

enum class PathRule {
    Prefix, // the lower-cased path begins with one of the patterns
    Contains, // the lower-cased path holds one of the patterns anywhere
};

struct ProviderRow {
    const char* provider;
    const char* host;
    HostRule hostRule;
    PathRule pathRule;
    const char* paths[2];
};

std::span<const ProviderRow> providerTable();

} // namespace OAuthRouting
