/*
 * Turns a decision on a task, an approval or a new text capture into one HTTP call on the service.
 * Helpers without side effects first build a Mutation, then the coroutine awaits performRequest
 * with it and drops the reply's body, so success is simply the absence of an exception. Signing,
 * token renewal and error mapping are left to performRequest. The widget extension gets only the
 * task operation.
 */
#include "Brindlewick/service/client/BrindlewickAPI.h"
#include "Brindlewick/service/client/PathEncoding.h"
#include "Brindlewick/store/BWDataError.h"

namespace {

// The path is relative, with its identifiers already encoded, as makeURL expects. An absent body
// is not the same as an empty object.
struct Mutation {
    QString method;
    QString path;
    std::optional<QJsonObject> body;
};

Mutation taskMutation(const QString& taskID, bool completed)
{
    // With the ID "a/b" and `completed` true the path is tasks/a%2Fb/complete: the encoded slash
    // keeps the ID in one segment.
    return {QStringLiteral("PATCH"),
            QStringLiteral("tasks/") + encodePathSegment(taskID)
                + (completed ? QStringLiteral("/complete") : QStringLiteral("/reopen")),
            std::nullopt};
}

#ifndef BW_WIDGET_EXTENSION
// The assistant's own proposals have endpoints of their own; every other kind
// is a review item.
Mutation approvalMutation(const BWApproval& approval, bool approve)
{
    const QString id = encodePathSegment(approval.id);
    if (approval.kind == QLatin1String("chat")) {
        return {QStringLiteral("POST"),
                QStringLiteral("chat/v2/approvals/") + id
                    + (approve ? QStringLiteral("/approve") : QStringLiteral("/reject")),
                QJsonObject()};
    }
    // Accepting carries an explicit null under "edits", while rejecting carries an empty object.
    if (approve)
        return {QStringLiteral("POST"), QStringLiteral("review/items/") + id + QStringLiteral("/accept"),
                QJsonObject{{QStringLiteral("edits"), QJsonValue::Null}}};
    return {QStringLiteral("POST"), QStringLiteral("review/items/") + id + QStringLiteral("/reject"), QJsonObject()};
}

Mutation captureMutation(const QString& trimmed)
{
    return {QStringLiteral("POST"), QStringLiteral("captures"),
            QJsonObject{{QStringLiteral("content"), trimmed},
                        {QStringLiteral("type"), QStringLiteral("text")},
                        {QStringLiteral("status"), QStringLiteral("pending")}}};
}
#endif

} // namespace

QCoro::Task<> BrindlewickAPI::setTaskCompleted(QString taskID, bool completed, std::stop_token stop)
{
    const Mutation mutation = taskMutation(taskID, completed);
    co_await performRequest(mutation.method, mutation.path, {}, mutation.body, stop);
}

#ifndef BW_WIDGET_EXTENSION

QCoro::Task<> BrindlewickAPI::approve(BWApproval approval, std::stop_token stop)
{
    const Mutation mutation = approvalMutation(approval, true);
    co_await performRequest(mutation.method, mutation.path, {}, mutation.body, stop);
}

QCoro::Task<> BrindlewickAPI::reject(BWApproval approval, std::stop_token stop)
{
    const Mutation mutation = approvalMutation(approval, false);
    co_await performRequest(mutation.method, mutation.path, {}, mutation.body, stop);
}

QCoro::Task<> BrindlewickAPI::captureText(QString text, std::stop_token stop)
{
    // Trimming comes before the check, so a text of nothing but spaces is refused too, and the
    // trimmed text is the one sent.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw BWDataError::server(400);
    const Mutation mutation = captureMutation(trimmed);
    co_await performRequest(mutation.method, mutation.path, {}, mutation.body, stop);
}

#endif
