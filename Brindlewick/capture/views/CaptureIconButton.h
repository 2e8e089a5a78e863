#pragma once

#include <QAbstractButton>
#include <QColor>

// A plain icon button of the capture card: one symbol at 15 points centred
// in a 30 by 30 frame, all of which is the hit area. Dims when disabled.
class CaptureIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int frameSize = 30;

    CaptureIconButton(const QString& symbol, const QColor& colour, const QString& label, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor colour() const { return m_colour; }
    void setSymbol(const QString& symbol);
    void setColour(const QColor& colour);
    // Tooltip and accessibility label at once.
    void setLabel(const QString& label);

    QSize sizeHint() const override { return {frameSize, frameSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_colour;
};
