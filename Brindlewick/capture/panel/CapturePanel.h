#pragma once

#include "Brindlewick/capture/panel/CapturePanelBackground.h"
#include "Brindlewick/capture/panel/CapturePanelCover.h"
#include "Brindlewick/style/buttons/CardShadow.h"

#include <QMargins>
#include <QWidget>

#include <functional>

class QuickCaptureView;

// The floating capture panel: a frameless tool window kept above others, on
// every workspace and out of the task bar. It carries the capture card and,
// over the card's top edge, a strip that moves the window.
//
// Where a compositor runs, the window is translucent and larger than the
// card by `shadowMargins`, and the panel paints the card's shadow there
// (the style kit's CardShadow).
// Without one, translucent pixels would reach the screen black: the window
// is then exactly the card, cut to its rounded shape by a window mask.
//
// Put away, the panel is withdrawn, not iconified: a window manager keeps
// no window of it, so no task switcher, window list or client list offers
// it, and only the controller's show brings it back.
//
// On X11 the window holds the card, as its next show will draw it, as its
// background (`CapturePanelBackground`): the server shows the card the
// moment the window manager maps the panel, and the panel's own paint
// follows. The picture is drawn again one turn after the panel is put away
// and after each change of the card while it is away, and at the show
// when it is not current then.
//
// Where no compositor runs, the card is on the screen even before that:
// at the show, the program maps a cover of its own with that picture in
// the panel's place (`CapturePanelCover`), which the window manager leaves
// alone, and takes it away once the panel is up. The window manager's
// work on a fresh map (a few dozen round trips to the X server) is then
// no longer between the shortcut and the card. A compositor may show a
// mapped window with an effect of its own; there the panel shows alone.
class CapturePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 640;
    static constexpr int panelMinimumHeight = 92;

    CapturePanel();

    // Does ahead what the first show would do besides the map: makes the
    // native window, polishes and lays out the card, and draws it once off
    // the screen (fonts, images and styles loaded) into the picture held
    // for the show, and makes its buffer. Shows nothing; does nothing once
    // shown.
    void prepare();
    // The card looks different (its model changed): the picture held for
    // the next show is drawn again, one turn later while put away.
    void cardChanged();
    // Shows the panel (restored when the window manager minimized it).
    void bringBack();
    // Takes the panel off the screen and out of the window manager's
    // hands; its focus goes back to where it came from.
    void putAway();
    // Shown and not put away.
    bool isOnScreen() const { return isVisible() && !isMinimized(); }

    // Puts a new card in place of the old one (on a theme change).
    void setView(QuickCaptureView* view);
    QuickCaptureView* view() const { return m_view; }
    QWidget* dragStrip() const { return m_dragStrip; }
    const CapturePanelCover& cover() const { return m_cover; }

    // Translucent with a painted shadow, or an opaque card cut by a mask.
    void setCompositing(bool compositing);
    bool isCompositing() const { return m_compositing; }
    QMargins shadowMargins() const;

    // The card's frame on the screen; the window is that plus the margins.
    QRect cardGeometry() const;
    void setCardGeometry(const QRect& card);

    // Esc (unless the editor's input method composes).
    std::function<void()> onCancel;
    // The user starts moving the panel by its strip.
    std::function<void()> onUserMove;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCard();
    // Draws the card as the window's background, as a show would now.
    void drawBackground();
    void scheduleBackground();
    bool isBackgroundCurrent() const;

    QuickCaptureView* m_view = nullptr;
    QWidget* m_dragStrip = nullptr;
    bool m_compositing = true;
    CardShadow m_shadow;
    CapturePanelBackground m_background{this};
    bool m_backgroundStale = true;
    bool m_backgroundScheduled = false;
    QSize m_backgroundSize;
    CapturePanelCover m_cover;
};
