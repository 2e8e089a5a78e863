/*
 * Turns a launch's arguments and environment into a request, and requests into socket lines and
 * back. fromCommandLine feeds fromArguments, and encode writes a request as one line; decode reads
 * such a line and rejects it whole if any part is wrong. acceptedLink, dockActionNamed and isToken
 * serve both directions, so what a launch builds from its arguments meets the same checks on
 * arrival.
 */
#include "Brindlewick/app/LaunchRequest.h"

#include <QStringDecoder>
#include <QUrl>

namespace {

const QLatin1String OwnScheme("brindlewick");
const QByteArray OpenWord("open");
const QByteArray ReopenWord("reopen");
const QByteArray DockWord("dock");
const QByteArray OptionDashes("--");

// Tokens are opaque, but never hold spaces or control characters.
bool isToken(const QByteArray& text)
{
    return HandOver::isToken(std::string_view(text.constData(), size_t(text.size())));
}

// A replacement character would stand for bytes the sender never meant.
bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString is what runs the decoder, so hasError tells something only after
    // it.
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

std::optional<QString> LaunchRequest::acceptedLink(const QString& text)
{
    // One word on the socket's line, and nothing a route would refuse anyway.
    if (text.toUtf8().size() > MaxLinkLength)
        return std::nullopt;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace() || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    // QUrl lowercases the scheme, so "BRINDLEWICK:x" passes too, while the text itself is returned
    // with its case intact.
    if (!url.isValid() || url.scheme() != OwnScheme)
        return std::nullopt;
    return text;
}

std::optional<LaunchRequest::DockAction> LaunchRequest::dockActionNamed(const QByteArray& word)
{
    for (const DockAction action : {DockAction::QuickCapture, DockAction::NewTask, DockAction::OpenInbox}) {
        if (word == wordFor(action))
            return action;
    }
    return std::nullopt;
}

QByteArray LaunchRequest::wordFor(DockAction action)
{
    // Indexes by the enum's value, so DockAction and DockWords must keep the same order: NewTask
    // is 1 and gives "new-task".
    const std::string_view word = HandOver::DockWords.at(size_t(action));
    return QByteArray(word.data(), qsizetype(word.size()));
}

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments, const QProcessEnvironment& environment)
{
    LaunchRequest request;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // An unacceptable link is passed over and the search goes on to later arguments, whereas
        // HandOver::requestLine gives up at one it cannot judge.
        if (const std::optional<QString> link = acceptedLink(argument)) {
            request.link = link;
            break;
        }
        const QByteArray option = argument.toUtf8();
        if (option.startsWith(OptionDashes)) {
            if (const std::optional<DockAction> action = dockActionNamed(option.mid(2))) {
                request.dockAction = action;
                break;
            }
        }
    }
    QString token = environment.value(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    if (token.isEmpty())
        token = environment.value(QStringLiteral("DESKTOP_STARTUP_ID"));
    if (isToken(token.toUtf8()))
        request.activationToken = token;
    return request;
}

LaunchRequest LaunchRequest::fromCommandLine(int argc, char** argv, const QProcessEnvironment& environment)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return fromArguments(arguments, environment);
}

QByteArray LaunchRequest::encode() const
{
    QByteArray line = ReopenWord;
    // A link wins over a dock action if both are set.
    if (link)
        line = OpenWord + ' ' + link->toUtf8();
    else if (dockAction)
        line = DockWord + ' ' + wordFor(*dockAction);
    if (!activationToken.isEmpty())
        line += ' ' + activationToken.toUtf8();
    return line + '\n';
}

std::optional<LaunchRequest> LaunchRequest::decode(const QByteArray& line)
{
    if (line.size() > MaxLineLength || !line.endsWith('\n'))
        return std::nullopt;
    if (!isUtf8(line))
        return std::nullopt;
    // Splitting keeps empty words, so "reopen" followed by a space gives an empty token, which
    // isToken rejects below.
    const QList<QByteArray> words = line.chopped(1).split(' ');
    LaunchRequest request;
    // Index of the word where a token may stand: 1 after "reopen", 2 after "open" or "dock" with
    // its argument.
    qsizetype next = 1;
    if (words.first() == OpenWord) {
        if (words.size() < 2)
            return std::nullopt;
        request.link = acceptedLink(QString::fromUtf8(words.at(1)));
        if (!request.link)
            return std::nullopt;
        next = 2;
    } else if (words.first() == DockWord) {
        if (words.size() < 2)
            return std::nullopt;
        request.dockAction = dockActionNamed(words.at(1));
        if (!request.dockAction)
            return std::nullopt;
        next = 2;
    } else if (words.first() != ReopenWord) {
        return std::nullopt;
    }
    // Anything past the token's place is too much: "reopen a b" has three words against a limit of
    // two.
    if (words.size() > next + 1)
        return std::nullopt;
    if (words.size() == next + 1) {
        if (!isToken(words.at(next)))
            return std::nullopt;
        request.activationToken = QString::fromUtf8(words.at(next));
    }
    return request;
}
