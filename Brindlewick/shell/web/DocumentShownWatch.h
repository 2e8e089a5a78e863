#pragma once

#include <QObject>
#include <QTimer>
#include <QWebEngineScript>
#include <chrono>

class QWebEnginePage;
class QWebEngineLoadingInfo;

// Tells when the document of a page's main-frame load can be used: its first
// frame has been drawn, whatever its images and frames still wait for. A
// load whose images never arrive never finishes, yet its page is there.
//
// A script in the main frame's isolated world marks the document once the
// DOM is parsed and one animation frame has gone by; from the moment the
// main document arrives the page is asked for that mark every `pollInterval`.
// A document that draws nothing within `bound` of its arrival counts as
// shown then (a page kept from drawing, a hidden view). Reported at most
// once per load, and never after the load has ended. Main thread only;
// owned by the page's view.
class DocumentShownWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval{40};
    static constexpr std::chrono::milliseconds bound{3000};

    explicit DocumentShownWatch(QWebEnginePage* page);

    // The marking script; the page installs it once.
    static QWebEngineScript userScript();

    // The engine's reports of the page's main-frame loads, forwarded by the
    // view: a start arms the watch, an end disarms it.
    void loadingChanged(const QWebEngineLoadingInfo& info);
    // The load's progress moved past the value every load starts at, which
    // the engine reports once the new document is in the main frame.
    void documentArrived();

Q_SIGNALS:
    // The current load's document has been drawn (or its bound passed).
    void shown();

private:
    void ask();
    void report();

    QWebEnginePage* m_page;
    QTimer m_poll;
    QTimer m_bound;
    // Counts loads, so that an answer about an earlier document changes nothing.
    quint64 m_load = 0;
    bool m_armed = false;
    bool m_arrived = false;
};
