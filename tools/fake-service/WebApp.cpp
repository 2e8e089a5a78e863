/*
 * Answers requests for the fake web app: serve picks a reply by path, with bytes taken from Qt
 * resources or from a generated script. Paths are compared without decoding, so "/fr%61me" is not
 * "/frame" and gets the index page. A resource that cannot be opened becomes a 404 in
 * resourceReply. isNeverAnswered has to be asked separately, since serve treats "/never" as one
 * more page route.
 */
#include "tools/fake-service/WebApp.h"

#include "tools/fake-service/RawTarget.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace bwfake {

namespace {

const QByteArray htmlType = "text/html; charset=utf-8";

QByteArray pathOf(const RecordedRequest& request)
{
    // The query is cut off here, so "/frame?x=1" still equals "/frame".
    return RawTarget::parse(request.target).rawPath;
}

std::optional<QByteArray> resource(const QString& name)
{
    QFile file(QStringLiteral(":/fake-webapp/") + name);
    // An existing but empty resource yields empty bytes and a 200; only a failed open returns
    // nothing.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

Reply textReply(int status, const QByteArray& text)
{
    return Reply{status, text, "text/plain; charset=utf-8"};
}

Reply resourceReply(const QString& name, const QByteArray& contentType)
{
    const std::optional<QByteArray> bytes = resource(name);
    if (!bytes)
        return textReply(404, "not found\n");
    Reply reply{200, *bytes, contentType};
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

QByteArray typeOf(const QString& name)
{
    // Endings are compared case-sensitively, so "APP.JS" gets the generic type at the end.
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    if (name.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".html")))
        return htmlType;
    return "application/octet-stream";
}

// The pages read their settings from a script, before their own runs; every
// value goes in as JSON.
Reply configScript(const WebAppConfig& config)
{
    const QJsonObject values{
        {QStringLiteral("appOrigin"), config.appOrigin.toString(QUrl::FullyEncoded)},
        {QStringLiteral("foreignOrigin"), config.foreignOrigin.toString(QUrl::FullyEncoded)},
        {QStringLiteral("demoUserId"), config.demoUserID},
        {QStringLiteral("autoSignIn"), config.autoSignIn},
        {QStringLiteral("now"), config.now * 1000},
        {QStringLiteral("controlsPath"), QLatin1String(WebApp::controlsPath)},
    };
    // QJsonDocument escapes quotes and backslashes, so a quote in demoUserID cannot end its string
    // early and break the script.
    Reply reply{200,
                "window.__fakeConfig = Object.freeze(" + QJsonDocument(values).toJson(QJsonDocument::Compact) + ");\n",
                "text/javascript; charset=utf-8"};
    // The script depends on the config of this call, so a cached copy could carry an old time or
    // origin.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// A zip archive, which no web view shows: it becomes a download named by the
// Content-Disposition header.
Reply download(const QByteArray& suggestedName)
{
    Reply reply = resourceReply(QStringLiteral("report.zip"), "application/zip");
    // The name goes between the quotes unescaped, so callers must pass one without a quote. It
    // changes only the header; the archive is the same for every name.
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + suggestedName + "\"");
    return reply;
}

} // namespace

bool WebApp::isNeverAnswered(const RecordedRequest& request)
{
    return pathOf(request) == "/never";
}

Reply WebApp::serve(const RecordedRequest& request, const WebAppConfig& config)
{
    // HEAD takes the same way as GET and gets a reply with the body filled in.
    if (request.method != "GET" && request.method != "HEAD")
        return textReply(405, "method not allowed\n");

    const QByteArray path = pathOf(request);
    if (path == "/fake/config.js")
        return configScript(config);
    if (path.startsWith("/assets/")) {
        // 8 is the length of "/assets/", so "/assets/app.js" gives "app.js".
        const QString name = QString::fromLatin1(path.mid(8));
        // Only names directly in the resource folder pass: "/assets/" and "/assets/x/y.js" get a
        // 404. The name is still percent-encoded, so "%2F" stays three plain characters and does
        // not act as a slash.
        if (name.contains(QLatin1Char('/')) || name.isEmpty())
            return textReply(404, "not found\n");
        return resourceReply(name, typeOf(name));
    }
    if (path == "/frame")
        return resourceReply(QStringLiteral("frame.html"), htmlType);
    if (path == "/files/report.zip")
        return download("report.zip");
    // A name that tries to climb out of the downloads folder.
    if (path == "/files/escape.zip")
        return download("../../escape.zip");
    // Without this case the fallback below would send the index page as the icon.
    if (path == "/favicon.ico")
        return textReply(404, "not found\n");
    // A single-page application: every other path is one of its routes.
    return resourceReply(QStringLiteral("index.html"), htmlType);
}

} // namespace bwfake
