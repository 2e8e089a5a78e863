#pragma once

#include <QLatin1StringView>

// The page bridge's vocabulary, defined once. The texts are the web app's:
// it is a peer, and these are the words it speaks.
namespace BridgeMessages {

// Page to native.
inline constexpr QLatin1StringView CaptureSaved{"capture-saved"};
inline constexpr QLatin1StringView CaptureClosed{"capture-closed"};
inline constexpr QLatin1StringView ThemeChanged{"theme-changed"};
inline constexpr QLatin1StringView Badge{"badge"};
inline constexpr QLatin1StringView Notify{"notify"};
inline constexpr QLatin1StringView OpenMain{"open-main"};
inline constexpr QLatin1StringView OpenAuthUrl{"open-auth-url"};

// Native to page.
inline constexpr QLatin1StringView Command{"command"};
inline constexpr QLatin1StringView AuthCallback{"auth-callback"};
inline constexpr QLatin1StringView CapturesChanged{"captures-changed"};

// Names of the commands sent with "command".
namespace Commands {
inline constexpr QLatin1StringView NewTask{"new-task"};
inline constexpr QLatin1StringView Quorrel{"quorrel"};
inline constexpr QLatin1StringView Search{"search"};
inline constexpr QLatin1StringView CommandPalette{"command-palette"};
} // namespace Commands

// The name under which the page's messages reach us.
inline constexpr QLatin1StringView HandlerName{"brindlewick"};
// A page may also send a message by logging this prefix and the message's JSON.
inline constexpr QLatin1StringView ConsolePrefix{"ELECTRON_MESSAGE:"};
// Page events are this prefix followed by the message type.
inline constexpr QLatin1StringView PageEventPrefix{"brindlewick:"};
// What the page API tells the web app about the shell it runs in.
inline constexpr QLatin1StringView PagePlatform{"darwin"};
inline constexpr QLatin1StringView PageShell{"macos-native"};
inline constexpr QLatin1StringView PageGetPlatform{"macos"};
inline constexpr QLatin1StringView PageDataShell{"macos"};

} // namespace BridgeMessages
