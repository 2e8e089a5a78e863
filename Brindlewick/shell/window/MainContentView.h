#pragma once

#include <QColor>
#include <QWidget>

// The main window's content: opaque, painted in one colour (the theme's
// window background), holding the web view and the overlay above it.
class MainContentView : public QWidget {
    Q_OBJECT
public:
    explicit MainContentView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor = Qt::transparent;
};
