#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class LaunchMarkView;
class LaunchOverlayModel;
class OfflineView;

// The overlay laid over the web view: the model's background over the whole
// area and, centred on it, nothing (idle), the mark animation (launching; a
// fresh one for every launch ID) or the offline notice. Phase changes
// cross-fade in 0.22 s. It fades in and out as a whole when the controller
// says so. Draws the model and reports through its callbacks; decides
// nothing.
class LaunchOverlayView : public QWidget {
    Q_OBJECT
public:
    LaunchOverlayView(LaunchOverlayModel* model, std::function<bool()> reduceMotion, QWidget* parent = nullptr);

    // Fades the whole overlay to `opacity` (0 or 1) in 0.22 s, ease-in-ease-
    // out; `done` runs at the end unless another fade took over.
    void fadeTo(qreal opacity, std::function<void()> done);
    qreal overlayOpacity() const;
    // The keyboard goes to the notice's button, when the notice shows.
    void takeKeyboardFocus();

    LaunchMarkView* markView() const;
    OfflineView* offlineView() const;

Q_SIGNALS:
    // Its first frame has been painted, to go on screen.
    void drawn();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void replaceContent(QWidget* next);

    LaunchOverlayModel* m_model;
    std::function<bool()> m_reduceMotion;
    QPointer<QWidget> m_content;
    // The launch ID the mark on screen was built under; -1: no mark.
    int m_contentLaunchID = -1;
    bool m_drawn = false;
};
