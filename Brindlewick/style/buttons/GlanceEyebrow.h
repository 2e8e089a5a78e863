#pragma once

#include <QColor>
#include <QWidget>

// A small one-line caption in Geist Mono: the text as given (no change of
// case) at `size` px with letter spacing of a tenth of the size, in `colour`;
// elided at the right when it does not fit.
class GlanceEyebrow : public QWidget {
    Q_OBJECT
public:
    GlanceEyebrow(const QString& text, const QColor& colour, int size, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(const QColor& colour);

    // The eyebrow's font: glanceMonoFont(size) with its tracking.
    static QFont eyebrowFont(int size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
};
