#pragma once

#include <QList>
#include <QUrl>
#include <QWebEngineScript>
#include <functional>

class QWebEnginePage;

// What the user asked for through the web app's own main frame. The engine
// names no frame for a new window, nor the frame that started a navigation;
// scripts in the main frame keep each URL that the user's own action in the
// top-level document led to (a link activated there, or a navigation or
// window.open of that document while it handled the user's input), and this
// takes one out.
class MainFrameGesture {
public:
    // The watching scripts; the main frame only.
    static QList<QWebEngineScript> userScripts();

    // Calls `answer` once, later: true only when the page shows the web app
    // and the user's action in its top-level document asked for `url` in the
    // last few seconds, which then counts as used. False when the page cannot
    // tell, is gone or navigates away meanwhile.
    static void takeAsked(QWebEnginePage* page, const QUrl& url, std::function<void(bool)> answer);
};
