/*
 * Builds the card of the next meeting and paints its countdown. The constructor reads the model's
 * time once and fills a column from top to bottom: the meta row, the title, an optional line to
 * say first, and the pills. The texts are set there and no method updates them, so another time or
 * meeting needs a new card. Clicks on the pills go back to the model, which must outlive the card.
 */
#include "Brindlewick/glance/views/MeetingCard.h"

#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/glance/views/GlancePill.h"
#include "Brindlewick/glance/views/GlanceText.h"
#include "Brindlewick/style/buttons/GlanceEyebrow.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {
// How far the countdown stands above the meta row.
constexpr int countdownRise = 6;
} // namespace

CountdownText::CountdownText(TodayGlance::Countdown countdown, const GlancePalette& palette, QWidget* parent)
    : QWidget(parent)
    , m_countdown(std::move(countdown))
    , m_palette(palette)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The digits are painted by hand, so assistive technology has only this name to read.
    setAccessibleName(TodayGlance::spokenCountdown(m_countdown));
}

// Splits the countdown into texts with the gap that follows each one. "1 hr 30 min" gives "1" with
// 3, "hr" with 3 + 4 = 7, "30" with 3 and "min" with 0. Both sizeHint and paintEvent walk this
// list, which keeps the measured width equal to the painted one.
QList<CountdownText::Piece> CountdownText::pieces() const
{
    if (m_countdown.isNow())
        return {{tr("now"), true, 0}};
    QList<Piece> pieces;
    for (qsizetype i = 0; i < m_countdown.parts.size(); ++i) {
        const bool last = i == m_countdown.parts.size() - 1;
        pieces.append({m_countdown.parts[i].value, true, spacing});
        pieces.append({m_countdown.parts[i].unit, false, last ? 0.0 : qreal(spacing + partGap)});
    }
    return pieces;
}

int CountdownText::baseline() const
{
    // Rounded up to a whole pixel, since MetaRow places the eyebrow in whole pixels against the
    // same value.
    return int(std::ceil(QFontMetricsF(glanceSerifFont(valueSize)).ascent()));
}

QSize CountdownText::sizeHint() const
{
    const QFontMetricsF serif(glanceSerifFont(valueSize));
    const QFontMetricsF sans(glanceSansFont(unitSize));
    qreal width = 0;
    for (const Piece& piece : pieces())
        width += (piece.value ? serif : sans).horizontalAdvance(piece.text) + piece.gapAfter;
    // Only the sum is rounded up; the painter advances by the exact widths, so the last unit still
    // fits.
    return {int(std::ceil(width)), int(std::ceil(serif.height()))};
}

void CountdownText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_palette.onInk());
    const QFont serif = glanceSerifFont(valueSize);
    const QFont sans = glanceSansFont(unitSize);
    qreal x = 0;
    for (const Piece& piece : pieces()) {
        const QFont& font = piece.value ? serif : sans;
        painter.setFont(font);
        painter.drawText(QPointF(x, baseline()), piece.text);
        x += QFontMetricsF(font).horizontalAdvance(piece.text) + piece.gapAfter;
    }
}

namespace {

// The meta eyebrow and the countdown share one baseline. The countdown
// reaches 6 px above the row: the card's top padding is 6 px smaller and the
// row is as tall as the countdown.
class MetaRow : public QWidget {
public:
    // Takes both widgets as children, and so owns them. There is no layout here: resizeEvent
    // places them.
    MetaRow(GlanceEyebrow* eyebrow, CountdownText* countdown, QWidget* parent)
        : QWidget(parent)
        , m_eyebrow(eyebrow)
        , m_countdown(countdown)
    {
        eyebrow->setParent(this);
        countdown->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // 8 px is the smallest gap between the eyebrow and the countdown.
        return {m_eyebrow->sizeHint().width() + 8 + m_countdown->sizeHint().width(), m_countdown->sizeHint().height()};
    }
    // The width may shrink to nothing, so a long eyebrow cannot force the card wider.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QSize count = m_countdown->sizeHint();
        // The countdown keeps its full width at the right edge, and the eyebrow gets what is left.
        m_countdown->setGeometry(width() - count.width(), 0, count.width(), count.height());
        const int baseline = m_countdown->baseline();
        // This size must match the one the card gives its eyebrow, or the two baselines drift
        // apart.
        const QFontMetrics eyebrow(GlanceEyebrow::eyebrowFont(11));
        // In a row of 320 px with a countdown of 110 px, the eyebrow gets at most 320 - 110 - 8 =
        // 202 px. A row too narrow for both leaves it 0, not a negative width.
        const int eyebrowWidth = std::max(0, std::min(m_eyebrow->sizeHint().width(), width() - count.width() - 8));
        // The eyebrow's top is the shared baseline less its own ascent: with 30 and 11 it sits at
        // 19.
        m_eyebrow->setGeometry(0, baseline - eyebrow.ascent(), eyebrowWidth, m_eyebrow->sizeHint().height());
    }

private:
    GlanceEyebrow* m_eyebrow;
    CountdownText* m_countdown;
};

} // namespace

MeetingCard::MeetingCard(TodayGlanceModel& model, BWMeeting meeting, const GlanceContext& context, QWidget* parent)
    : CardSurface(parent)
{
    const GlancePalette& palette = context.palette;
    // Only the light theme goes without the hairline border.
    setSurface(palette.ink(),
               palette.theme == GlanceTheme::light ? std::nullopt : std::optional<QColor>(palette.hairline()));
    setAccessibleName(tr("Next meeting"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // Read once, so the meta line and the countdown speak of the same moment.
    const platform::Instant now = model.now();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding - countdownRise, padding, padding);
    column->setSpacing(0);

    auto* eyebrow = new GlanceEyebrow(TodayGlance::meetingMeta(meeting, now, context.calendar, context.locale),
                                      palette.onInkSecondary(), 11);
    auto* countdown = new CountdownText(TodayGlance::countdown(meeting, now), palette);
    column->addWidget(new MetaRow(eyebrow, countdown, this));

    auto* title = new GlanceText(meeting.title, glanceSansFont(15, QFont::DemiBold), palette.onInk(), 2, this);
    title->setObjectName(QStringLiteral("title"));
    column->addSpacing(2);
    column->addWidget(title);

    const QString sayFirst = meeting.sayFirst.value_or(QString()).trimmed();
    // A missing or blank text leaves out both the line and the gap above it.
    if (!sayFirst.isEmpty()) {
        QString text = tr("Say first: %1").arg(sayFirst);
        QList<GlanceText::Run> runs;
        if (const auto sources = TodayGlance::sourcesText(meeting.sourceCount)) {
            text += QStringLiteral("  ");
            // The run must be added after the two spaces and before the sources, because the
            // text's length at this point is where the sources begin. If that is 40 and the
            // sources have 9 characters, the run covers 40 to 49.
            runs.append({int(text.size()), int(sources->size()), palette.accentOnInk()});
            text += *sources;
        }
        auto* line = new GlanceText(text, glanceSansFont(13), palette.onInkSecondary(), 3, this);
        line->setObjectName(QStringLiteral("sayFirst"));
        line->setLineSpacing(2);
        line->setRuns(runs);
        column->addSpacing(6);
        column->addWidget(line);
    }

    // The pills bring their 3 px ring margin; the gaps and padding account for it.
    auto* buttons = new QHBoxLayout;
    // Two neighbouring pills bring 3 px each, so a layout gap of 8 - 6 = 2 px looks like 8.
    buttons->setSpacing(8 - 2 * GlanceRingedButton::ringMargin);
    // Without a link, or with one that isSafeLink turns down, there is no join pill and
    // joinButton() returns null.
    if (meeting.joinURL && TodayGlance::isSafeLink(meeting.joinURL)) {
        m_join = glancePill(GlancePillButton::Kind::accentOnInk, palette, tr("Join call"), this);
        m_join->setObjectName(QStringLiteral("join"));
        // The click comes long after the constructor's `meeting` is gone, so the lambda keeps its
        // own copy of the link.
        const QUrl url = *meeting.joinURL;
        connect(m_join, &QAbstractButton::clicked, this, [&model, url] { model.actions().openURL(url); });
        buttons->addWidget(m_join);
    }
    m_prep = glancePill(GlancePillButton::Kind::outlineOnInk, palette, tr("Prep notes"), this);
    m_prep->setObjectName(QStringLiteral("prep"));
    connect(m_prep, &QAbstractButton::clicked, this,
            [&model] { model.actions().openMain(QStringLiteral("/calendar")); });
    buttons->addWidget(m_prep);
    // The stretch takes the spare width and keeps the pills at the left.
    buttons->addStretch(1);
    column->addSpacing(12 - GlanceRingedButton::ringMargin);
    column->addLayout(buttons);
}
