#pragma once

#include <QWidget>

#include <functional>

class QuickCaptureView;

// The floating capture panel: a frameless tool window kept above others, on
// every workspace and out of the task bar, translucent where a compositor
// runs. It carries the capture card and, over the card's top edge, a strip
// that moves the window.
class CapturePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 640;
    static constexpr int panelMinimumHeight = 92;

    CapturePanel();

    // Puts a new card in place of the old one (on a theme change).
    void setView(QuickCaptureView* view);
    QuickCaptureView* view() const { return m_view; }
    QWidget* dragStrip() const { return m_dragStrip; }

    // Esc (unless the editor's input method composes).
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QuickCaptureView* m_view = nullptr;
    QWidget* m_dragStrip = nullptr;
};
