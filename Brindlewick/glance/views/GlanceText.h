#pragma once

#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <QWidget>

// A block of text for the glance: a font in logical pixels, a colour, at most
// `maxLines` lines, wrapped at word boundaries and cut at the tail of the
// last line with an ellipsis. Extra line spacing, strike-through and coloured
// runs (`setRuns`) are optional; `maxLines` 0 wraps without a limit. Its height follows its width, so it sits in
// box layouts like a wrapping label; with one line it asks for its ideal
// width and may be squeezed, which elides it. While cut it shows its whole
// text as its tooltip.
class GlanceText : public QWidget {
    Q_OBJECT
public:
    struct Run {
        int start = 0;
        int length = 0;
        QColor colour;
    };

    GlanceText(const QString& text, const QFont& font, const QColor& colour, int maxLines = 1,
               QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(const QColor& colour);
    void setLineSpacing(qreal extra);
    void setStrikeOut(bool strikeOut);
    void setRuns(QList<Run> runs);
    // Never squeezed below its ideal width (the meta text of a task row).
    void setKeepsIdealWidth(bool keeps);

    QColor colour() const { return m_colour; }
    bool isStrikeOut() const { return m_strikeOut; }

    // The lines shown at `width`, the last one elided when text was cut.
    QStringList shownLines(int width) const;
    int idealWidth() const;

    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Line {
        int start;
        int length;
    };
    QList<Line> layoutLines(int width, bool* cut) const;
    int lineHeight() const;
    void updateToolTip();

    QString m_text;
    QFont m_font;
    QColor m_colour;
    int m_maxLines;
    qreal m_lineSpacing = 0;
    bool m_strikeOut = false;
    bool m_keepsIdealWidth = false;
    QList<Run> m_runs;
};
