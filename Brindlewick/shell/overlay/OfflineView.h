#pragma once

#include "Brindlewick/style/palette/BrandPalette.h"

#include <QWidget>
#include <functional>

class PillButton;
class QLabel;
class VozodeMarkView;

// The offline notice: the finished mark 88 px wide, the title "We couldn't
// reach Brindlewick." (Newsreader 28, ink), the line "Check your connection
// and try again." (Geist 15, secondary ink) and the "Try Again" pill, one
// column 32 px inside its edges and never wider than 520 px; the texts wrap
// centred. Return or Enter anywhere in it uses the button.
class OfflineView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 520;
    static constexpr int inset = 32;

    OfflineView(const BrandPalette& palette, std::function<void()> onRetry, QWidget* parent = nullptr);

    void setBrandPalette(const BrandPalette& palette);

    PillButton* retryButton() const { return m_button; }
    QLabel* title() const { return m_title; }
    QLabel* subtitle() const { return m_subtitle; }
    VozodeMarkView* mark() const { return m_mark; }

private:
    VozodeMarkView* m_mark;
    QLabel* m_title;
    QLabel* m_subtitle;
    PillButton* m_button;
};
