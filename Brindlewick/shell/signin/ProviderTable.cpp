/*
 * Holds the fixed table that recognizeProvider walks from the top, taking the first row whose host
 * and path both match. Hosts and patterns must be written in lower case, because the URL is
 * lower-cased before the comparison and the row is not.
 */
#include "Brindlewick/shell/signin/ProviderTable.h"

namespace OAuthRouting {

std::span<const ProviderRow> providerTable()
{
    // Static storage keeps the returned span valid after the call. A row with one pattern needs
    // nullptr in the second slot, which the matching skips.
    static constexpr ProviderRow rows[] = {
        {"google", "accounts.google.com", HostRule::Exact, PathRule::Prefix, {"/o/oauth2", "/signin/oauth"}},
        {"apple", "appleid.apple.com", HostRule::Exact, PathRule::Prefix, {"/auth/authorize", nullptr}},
        {"slack", "slack.com", HostRule::Domain, PathRule::Prefix, {"/oauth", "/openid/connect/authorize"}},
        {"zoom", "zoom.us", HostRule::Domain, PathRule::Prefix, {"/oauth/authorize", nullptr}},
        {"hubspot", "hubspot.com", HostRule::Domain, PathRule::Prefix, {"/oauth/authorize", nullptr}},
        {"salesforce", "salesforce.com", HostRule::Domain, PathRule::Prefix, {"/services/oauth2/authorize", nullptr}},
        {"fathom", "fathom.video", HostRule::Domain, PathRule::Prefix, {"/external/v1/oauth2/authorize", nullptr}},
        {"microsoft", "login.microsoftonline.com", HostRule::Exact, PathRule::Contains, {"/oauth2/", nullptr}},
        {"github", "github.com", HostRule::Exact, PathRule::Prefix, {"/login/oauth/authorize", nullptr}},
        {"notion", "api.notion.com", HostRule::Exact, PathRule::Prefix, {"/v1/oauth/authorize", nullptr}},
        {"supabase", "supabase.co", HostRule::Subdomain, PathRule::Prefix, {"/auth/v1/authorize", nullptr}},
    };
    return rows;
}

} // namespace OAuthRouting
