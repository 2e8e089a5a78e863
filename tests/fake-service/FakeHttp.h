/*
 * Sends one request through httplib and copies the outcome into a plain HttpReply. get() is send()
 * without a body, and a FakeService can stand in for its port. A failed connection is not thrown
 * but reported in the reply, so tests can compare it like a status.
 */
#pragma once

// A small blocking HTTP client for the fake's own tests: sends the target
// exactly as written (no re-encoding) over a fresh connection each time.

#include "tools/fake-service/FakeService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

struct HttpReply {
    int status = 0; // 0: no reply (see error)
    QByteArray body;
    httplib::Error error = httplib::Error::Success;
    httplib::Headers headers;
    // A missing header and an empty one both give an empty array.
    QByteArray header(const char* name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? QByteArray() : QByteArray::fromStdString(found->second);
    }
    // A body that is not a JSON object gives an empty object.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

class FakeHttp {
public:
    explicit FakeHttp(quint16 port, QByteArray host = "127.0.0.1", int readTimeoutSeconds = 10)
        : m_client(host.toStdString(), port)
    {
        m_client.set_url_encode(false);
        m_client.set_keep_alive(false);
        m_client.set_read_timeout(readTimeoutSeconds, 0);
    }
    explicit FakeHttp(const bwfake::FakeService& fake)
        : FakeHttp(fake.port())
    {
    }

    // A body that is present but empty still gets the JSON content type; only nullopt leaves it
    // out.
    HttpReply send(const QByteArray& method, const QByteArray& target, const QString& token = {},
                   const std::optional<QByteArray>& body = std::nullopt, httplib::Headers headers = {})
    {
        httplib::Request request;
        request.method = method.toStdString();
        request.path = target.toStdString();
        if (!token.isEmpty())
            headers.emplace("Authorization", "Bearer " + token.toStdString());
        if (body) {
            request.body = body->toStdString();
            headers.emplace("Content-Type", "application/json");
        }
        request.headers = std::move(headers);
        const httplib::Result result = m_client.send(request);
        HttpReply reply;
        reply.error = result.error();
        // True for any HTTP answer, 401 and 500 included. Without one, status stays 0 and error
        // tells why.
        if (result) {
            reply.status = result->status;
            reply.body = QByteArray::fromStdString(result->body);
            reply.headers = result->headers;
        }
        return reply;
    }

    HttpReply get(const QByteArray& target, const QString& token = {}) { return send("GET", target, token); }

private:
    httplib::Client m_client;
};
