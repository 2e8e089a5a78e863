#pragma once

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
// Under a window manager the panel, once shown, is put away by iconifying
// it rather than withdrawing it: the manager keeps it with its hints, and
// the next show is a restore, with no new window for the manager to take
// in. Assistive technologies see a panel put away as hidden. A restore that
// the manager makes by itself (the user chose the panel in a task switcher
// or a window list) is reported by onRestoredByWindowManager.
class CapturePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 640;
    static constexpr int panelMinimumHeight = 92;

    CapturePanel();

    // Shows the panel: restores it when it was put away, maps it otherwise.
    void bringBack();
    // Takes the panel off the screen (iconified under a window manager,
    // hidden without one); its focus goes back to where it came from.
    void putAway();
    // Shown and not put away.
    bool isOnScreen() const { return isVisible() && !isMinimized(); }

    // Puts a new card in place of the old one (on a theme change).
    void setView(QuickCaptureView* view);
    QuickCaptureView* view() const { return m_view; }
    QWidget* dragStrip() const { return m_dragStrip; }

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
    // The window manager restored the panel put away, not bringBack.
    std::function<void()> onRestoredByWindowManager;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCard();

    QuickCaptureView* m_view = nullptr;
    QWidget* m_dragStrip = nullptr;
    bool m_compositing = true;
    bool m_bringingBack = false;
    CardShadow m_shadow;
};
