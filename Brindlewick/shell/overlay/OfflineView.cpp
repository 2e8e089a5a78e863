/*
 * Builds the offline notice as a column of finished mark, title, subtitle and button. A click on
 * the button and the two keys all end in the button's `clicked`, which runs the retry callback.
 * The widget keeps no state about the network and does not remove itself; whoever made it does
 * that.
 */
#include "Brindlewick/shell/overlay/OfflineView.h"
#include "Brindlewick/shell/overlay/PillButton.h"
#include "Brindlewick/style/brand/VozodeMarkView.h"
#include "Brindlewick/style/fonts/BrandFonts.h"

#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

void setTextColour(QLabel* label, const QColor& colour)
{
    // Changed on a copy of the label's palette, so its other colours stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* centredText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Keeps a translated text from being taken for rich text.
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, colour);
    return label;
}

} // namespace

OfflineView::OfflineView(const BrandPalette& palette, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
    , m_mark(new VozodeMarkView(88, palette, this))
    , m_title(centredText(tr("We couldn't reach Brindlewick."), brandSerifFont(28), palette.ink(), this))
    , m_subtitle(
          centredText(tr("Check your connection and try again."), brandSansFont(15), palette.secondaryInk(), this))
    , m_button(new PillButton(tr("Try Again"), palette, this))
{
    setMaximumWidth(maximumWidth);
    // The height may shrink but not grow past the hint, so the column stays together when the
    // overlay is tall.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Line and dot are set to their end state, as nothing animates this mark.
    m_mark->setProgress(1);
    m_mark->setDotOpacity(1);
    m_title->setAccessibleName(m_title->text());
    m_button->setAccessibleName(tr("Try Again"));
    m_button->setAccessibleDescription(tr("Tries to load Brindlewick again."));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    column->addSpacing(32);
    column->addWidget(m_title);
    column->addSpacing(10);
    column->addWidget(m_subtitle);
    column->addSpacing(28);
    column->addWidget(m_button, 0, Qt::AlignHCenter);

    connect(m_button, &PillButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
    // Qt tells the main Return key from the keypad's Enter, so both are bound. They act only while
    // the focus is on the notice or inside it, which is why the overlay moves the focus to the
    // button.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_button, &PillButton::click);
    }
}

// Recolours the existing widgets, so focus and layout survive a theme change.
void OfflineView::setBrandPalette(const BrandPalette& palette)
{
    m_mark->setBrandPalette(palette);
    setTextColour(m_title, palette.ink());
    setTextColour(m_subtitle, palette.secondaryInk());
    m_button->setBrandPalette(palette);
}
