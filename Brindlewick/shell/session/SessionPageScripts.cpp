/*
 * Builds the scripts that run in the web app's page and turns their answers into typed results.
 * The read and write-back scripts are wrapped in an envelope that unwrap() opens; the value inside
 * a read answer is what WebSessionReading::interpret() classifies, with WebSession::parse()
 * checking the tokens. The seed script has no envelope, as a document-start script has nobody to
 * answer.
 */
#include "Brindlewick/shell/session/SessionPageScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString resource(const QString& name)
{
    QFile file(QStringLiteral(":/brindlewick/session/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A script that reports whether it threw, since the engine does not.
QString wrapped(const QString& expression)
{
    // The argument lands after `value:`, so it must be a single expression; callers put statements
    // inside a function that is called at once.
    return QStringLiteral("(() => { try { return {ok: true, value: %1}; } catch (e) { return {ok: false}; } })()")
        .arg(expression);
}

QString jsonOrNull(const std::optional<QString>& text)
{
    return text ? SessionPageScripts::jsStringLiteral(*text) : QStringLiteral("null");
}

std::optional<QString> textOf(const QVariant& value)
{
    // The type is tested because toString() would also turn a number such as 5 into "5"; null and
    // missing values give nothing.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace SessionPageScripts {

QString jsStringLiteral(const QString& text)
{
    // A JSON document's root must be an array or object, so the text travels in a one-element
    // array whose brackets are then cut off: `["a"]` becomes `"a"`.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    if (json.size() < 2)
        return QStringLiteral("\"\"");
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString readScript()
{
    static const QString script =
        wrapped(QStringLiteral("(function () {\n%1\n})()").arg(resource(QStringLiteral("session-read.js"))));
    return script;
}

QString writeBackScript(const QString& access, const std::optional<QString>& refresh,
                        const std::optional<QString>& userId)
{
    static const QString body = resource(QStringLiteral("session-write-back.js"));
    // The four-argument arg() replaces all the markers in one pass, so a `%2` inside the script
    // body or a token stays as it is; chained calls would substitute it.
    return wrapped(QStringLiteral("(function (access, refresh, userId) {\n%1\n})(%2, %3, %4)")
                       .arg(body, jsStringLiteral(access), jsonOrNull(refresh), jsonOrNull(userId)));
}

std::optional<QVariant> unwrap(const QVariant& answer)
{
    const QVariantMap map = answer.toMap();
    if (answer.typeId() != QMetaType::QVariantMap || map.value(QStringLiteral("ok")) != QVariant(true))
        return std::nullopt;
    // A script that returned undefined still counts as evaluated: the result then holds an invalid
    // QVariant, unlike the empty optional of a failure.
    return map.value(QStringLiteral("value"));
}

std::optional<QString> seedScript(const BWSession& session, const QString& origin)
{
    if (session.origin == BWSession::Origin::web)
        return std::nullopt;
    // Missing tokens are written as null, so all four keys are present. The time goes from seconds
    // to the web app's milliseconds: 1.5 becomes 1500.
    QJsonObject payload{
        {QStringLiteral("access"), session.accessToken},
        {QStringLiteral("refresh"), session.refreshToken ? QJsonValue(*session.refreshToken) : QJsonValue()},
        {QStringLiteral("userId"), session.userID ? QJsonValue(*session.userID) : QJsonValue()},
        {QStringLiteral("updatedAt"), session.updatedAt.secondsSince1970() * 1000},
    };
    // JSON text is also a script literal, so it can be the call's argument `p`. The seed resource
    // must close the `try` and the function opened below and end with the call's opening
    // parenthesis.
    const QByteArray json = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    // A page of another origin (another port of the same host included) is
    // another program: the test runs in the page, on its whole origin.
    return QStringLiteral("(function (p) {\n  try {\n    if (location.origin !== ") + jsStringLiteral(origin)
        + QStringLiteral(") return;\n    var k = ") + jsStringLiteral(QString::fromLatin1(storageKey))
        + QStringLiteral(";\n") + resource(QStringLiteral("session-seed.js")) + QString::fromUtf8(json)
        + QStringLiteral(");");
}

} // namespace SessionPageScripts

std::optional<WebSession> WebSession::parse(const QVariantMap& answer)
{
    const std::optional<QString> access = textOf(answer.value(QStringLiteral("access")));
    if (!access || !BWSession::isWellFormedToken(*access))
        return std::nullopt;
    WebSession session;
    session.access = *access;
    // A refresh value that is not a string reads as absent and does not reject the session.
    session.refresh = textOf(answer.value(QStringLiteral("refresh")));
    if (session.refresh && !session.refresh->isEmpty() && !BWSession::isWellFormedToken(*session.refresh))
        return std::nullopt;
    session.userId = textOf(answer.value(QStringLiteral("userId")));
    const QVariant updatedAt = answer.value(QStringLiteral("updatedAt"));
    session.updatedAt = isNumber(updatedAt) ? updatedAt.toDouble() : 0;
    return session;
}

WebSessionReading WebSessionReading::interpret(const QVariant& value)
{
    WebSessionReading reading;
    // Returns before a kind is set leave the reading undecided, so an unusable answer is not
    // mistaken for a sign-out.
    if (value.typeId() != QMetaType::QVariantMap)
        return reading;
    const QVariantMap map = value.toMap();
    const std::optional<QString> state = textOf(map.value(QStringLiteral("state")));
    if (!state || *state == QLatin1String("error"))
        return reading;
    if (*state == QLatin1String("ok")) {
        reading.session = WebSession::parse(map);
        // An "ok" answer whose tokens fail parse() stays undecided too.
        if (reading.session)
            reading.kind = Kind::signedIn;
        return reading;
    }
    // Any state text other than "error" and "ok" ends here.
    reading.kind = Kind::signedOut;
    return reading;
}
