#pragma once

#include "tools/fake-service/ListenThread.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QString>
#include <httplib.h>

#include <memory>
#include <thread>

// Serves the test pages of one folder on 127.0.0.1 at an ephemeral port.
// "{{APP}}" and "{{FOREIGN}}" in a page become the origins that the test
// names; "/download.zip" answers an archive for the download tests,
// "/download-as?name=N" a short script named N (any text, UTF-8), and
// "/never" gives no answer while the server runs (stopping ends the wait).
class PageServer {
public:
    explicit PageServer(QString folder)
        : m_folder(std::move(folder))
    {
        m_server.Get("/download.zip", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Disposition", "attachment; filename=\"report.zip\"");
            response.set_content(std::string("PK\x05\x06", 4) + std::string(18, '\0'), "application/zip");
        });
        m_server.Get("/download-as", [](const httplib::Request& request, httplib::Response& response) {
            const QByteArray name = QByteArray::fromStdString(request.get_param_value("name"));
            response.set_header("Content-Disposition",
                                "attachment; filename*=UTF-8''" + name.toPercentEncoding().toStdString());
            response.set_content("#!/bin/sh\necho hello\n", "application/octet-stream");
        });
        m_server.Get("/never", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(m_neverMutex);
            m_neverRelease.wait(lock, [this] { return m_stopping; });
            response.set_content("late", "text/plain");
        });
        m_server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            serve(request, response);
        });
    }

    ~PageServer() { stop(); }

    // On `port`, or on any free port when none is named.
    bool start(int port = 0)
    {
        if (port > 0)
            m_port = m_server.bind_to_port("127.0.0.1", port) ? port : -1;
        else
            m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return false;
        return bwfake::startListening(m_server, m_thread);
    }

    void stop()
    {
        {
            std::lock_guard lock(m_neverMutex);
            m_stopping = true;
        }
        m_neverRelease.notify_all();
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    void setOrigins(const QString& app, const QString& foreign)
    {
        QMutexLocker lock(&m_mutex);
        m_app = app;
        m_foreign = foreign;
    }

    int port() const { return m_port; }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    void serve(const httplib::Request& request, httplib::Response& response)
    {
        QString name = QString::fromStdString(request.matches[1]);
        if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
            name += QStringLiteral("index.html");
        if (name.contains(QLatin1String("..")))
            name.clear();
        QFile file(QDir(m_folder).filePath(name));
        if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            // The web app routes every path to its one page.
            file.setFileName(QDir(m_folder).filePath(QStringLiteral("index.html")));
            if (!file.open(QIODevice::ReadOnly)) {
                response.status = 404;
                return;
            }
        }
        QByteArray body = file.readAll();
        {
            QMutexLocker lock(&m_mutex);
            body.replace("{{APP}}", m_app.toUtf8());
            body.replace("{{FOREIGN}}", m_foreign.toUtf8());
        }
        response.set_content(body.toStdString(), "text/html; charset=utf-8");
    }

    QString m_folder;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    QMutex m_mutex;
    QString m_app;
    QString m_foreign;
    std::mutex m_neverMutex;
    std::condition_variable m_neverRelease;
    bool m_stopping = false;
};
