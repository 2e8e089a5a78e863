#pragma once

#include <QWidget>

// The main window itself: closing only hides it, and it tells its controller
// when it enters or leaves full screen, is moved or resized, or the desktop's
// look changes. Minimising is neither entering nor leaving full screen.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Maximised, full screen or neither, as the window was when last not
    // minimised: what it returns to from the taskbar. The window system may
    // report a minimised window without the states it had.
    Qt::WindowStates restoredState() const { return m_restoredState; }

Q_SIGNALS:
    void fullScreenChanged(bool fullScreen);
    void geometryChanged();
    void appearanceChanged();

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_fullScreen = false;
    Qt::WindowStates m_restoredState = Qt::WindowNoState;
};
