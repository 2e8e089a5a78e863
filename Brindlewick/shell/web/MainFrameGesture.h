#pragma once

#include <QWebEngineScript>
#include <functional>

class QWebEnginePage;

// Whether the web app's own main frame acted for the user. The engine names
// no frame for a new window, nor the frame that started a navigation; a
// script in the main frame's isolated world watches the input that reaches
// the top-level document, and this asks it.
class MainFrameGesture {
public:
    // The watching script; the main frame only.
    static QWebEngineScript userScript();

    // Calls `answer` once, later: true only when the page shows the web app,
    // the user's latest input (under five seconds old) went to its top-level
    // document, and no embedded frame has held the focus in that time. False
    // when the page cannot tell, is gone or navigates away meanwhile.
    static void check(QWebEnginePage* page, std::function<void(bool)> answer);
};
