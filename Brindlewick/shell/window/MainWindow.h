#pragma once

#include <QWidget>

// The main window itself: closing only hides it, and it tells its controller
// when it enters or leaves full screen, is moved or resized, or the desktop's
// look changes.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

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
};
