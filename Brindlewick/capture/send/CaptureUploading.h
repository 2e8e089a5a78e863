#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

// Where a capture goes: one authorised request to the service's REST API.
// The application's implementation is the REST client (APICaptureUploader);
// tests put a recording fake in its place.
class CaptureUploading {
public:
    virtual ~CaptureUploading() = default;

    // Sends `json` (a body already encoded as JSON) to `path` (relative to
    // the API base URL) and answers the reply's bytes. Fails with
    // BWDataError.
    virtual QCoro::Task<QByteArray> performRequest(QString method, QString path, QMap<QString, QString> query,
                                                   QByteArray json) = 0;
};
