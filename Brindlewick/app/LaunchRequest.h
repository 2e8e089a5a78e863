#pragma once

#include "Brindlewick/app/HandOver.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// What one launch of the program asks of the running instance: follow a
// `brindlewick:` link, carry out one of the launcher menu's actions, or just
// come back to the front (a reopen). It travels over the single-instance
// socket as one line of text:
//   "open <link> [<activation token>]\n", "dock <action> [<activation token>]\n"
//   or "reopen [<activation token>]\n"
// The activation token lets the running instance take the focus on desktops
// that require one.
struct LaunchRequest {
    // The launcher menu's actions (the desktop entry's actions); on the
    // command line "--quick-capture", "--new-task", "--open-inbox", on the
    // socket the same words without the dashes.
    enum class DockAction { QuickCapture, NewTask, OpenInbox };

    // The link exactly as the launch was given it: the running instance reads
    // its route from this text, where case and percent-encoding can matter
    // (a parsed URL would have normalised both).
    std::optional<QString> link;
    std::optional<DockAction> dockAction;
    QString activationToken;

    // The longest line accepted, newline included.
    static constexpr qsizetype MaxLineLength = qsizetype(HandOver::MaxLineLength);
    // The longest activation token taken, in bytes.
    static constexpr qsizetype MaxTokenLength = qsizetype(HandOver::MaxTokenLength);
    // The longest link taken, in UTF-8 bytes: with the longest token its
    // request still fits one line, so a launch never sends what the running
    // instance would refuse.
    static constexpr qsizetype MaxLinkLength = qsizetype(HandOver::MaxLinkLength);

    // From the program's arguments (the first that is an accepted link or a
    // launcher action's option) and the environment's XDG_ACTIVATION_TOKEN or
    // DESKTOP_STARTUP_ID.
    static LaunchRequest
    fromArguments(const QStringList& arguments,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // The same from the program's own command line, before any application
    // object exists.
    static LaunchRequest
    fromCommandLine(int argc, char** argv,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // `text` unchanged when it is a valid URL of our own scheme of at most
    // MaxLinkLength bytes, without white space, control or format characters;
    // nothing else is ever followed.
    static std::optional<QString> acceptedLink(const QString& text);
    // The action a fixed word names ("quick-capture", "new-task",
    // "open-inbox"), nothing for any other text.
    static std::optional<DockAction> dockActionNamed(const QByteArray& word);
    static QByteArray wordFor(DockAction action);

    QByteArray encode() const;
    // Nothing for anything but one well-formed line of the three forms, in
    // valid UTF-8.
    static std::optional<LaunchRequest> decode(const QByteArray& line);

    bool operator==(const LaunchRequest&) const = default;
};
