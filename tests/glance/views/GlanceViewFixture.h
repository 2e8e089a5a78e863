/*
 * Builds the sample days the glance view tests feed to their model, and turns widgets into images
 * whose pixels can be compared. Times hang on one fixed instant, so the texts made from them come
 * out the same on each run. longDay() starts from shortDay() and adds to it, so a change to the
 * short day reaches both. The drawing helpers work as a chain: render() sizes and paints a widget,
 * colourAt() picks a pixel from that image and near() compares it with an expected colour.
 */
#pragma once

#include "Brindlewick/glance/TodayGlanceModel.h"
#include "Brindlewick/glance/views/GlanceContext.h"
#include "GlanceTestSupport.h"

#include <QDir>
#include <QImage>
#include <QTimeZone>
#include <QWidget>

// Days, a model and the rendering helpers the glance view tests share.
namespace GlanceViewFixture {

using platform::Instant;

// Wednesday 2026-12-16, 10:00 in Berlin.
inline const Instant morning = Instant::fromSecondsSince1970(1797411600);

// The index becomes the id, so task(0, false) is "t0"; tests use these ids in the calls they
// expect, such as "complete t0 true".
inline BWTask task(int index, bool done)
{
    BWTask task;
    task.id = QStringLiteral("t%1").arg(index);
    task.title = QStringLiteral("Task number %1").arg(index);
    task.isCompleted = done;
    return task;
}

// Minutes count from `morning`: 90 starts the meeting at 11:30 in Berlin, and it lasts half an
// hour. Pass std::nullopt for a meeting without a link.
inline BWMeeting meeting(double minutesAway,
                         std::optional<QUrl> join = QUrl(QStringLiteral("https://meet.example.com/abc?x=1")))
{
    BWMeeting meeting;
    meeting.id = QStringLiteral("m1");
    meeting.title = QStringLiteral("Design review with the platform team");
    meeting.startAt = morning.addingSeconds(minutesAway * 60);
    meeting.endAt = meeting.startAt.addingSeconds(1800);
    meeting.provider = QStringLiteral("Zoom");
    meeting.joinURL = std::move(join);
    meeting.sayFirst = QStringLiteral("  Thank them for the draft.\n");
    meeting.sourceCount = 3;
    return meeting;
}

inline BWApproval approval(const QString& id)
{
    return BWApproval{id, QStringLiteral("Reply to Sam: yes, Thursday works"), std::nullopt, QStringLiteral("email"),
                      std::nullopt};
}

// A short day: two of six tasks done, no meeting, no approval.
inline BWSnapshot shortDay()
{
    BWSnapshot day = placeholderSnapshot();
    day.fetchedAt = morning;
    day.userFirstName = QStringLiteral("Ada");
    for (int i = 0; i < 6; ++i)
        day.tasksToday.append(task(i, i == 1 || i == 4));
    day.overdueCount = 3;
    return day;
}

// A long day: a meeting, an approval with more waiting and long texts.
inline BWSnapshot longDay()
{
    BWSnapshot day = shortDay();
    day.nextMeeting = meeting(90);
    day.approvals = {approval(QStringLiteral("a1")), approval(QStringLiteral("a2"))};
    day.approvals[0].title = QStringLiteral(
        "Send the quarterly numbers to the finance team with the corrected totals for October and November, and copy "
        "the two regional leads so they can check their figures before Friday's review meeting starts");
    // Larger than the list of two: "+3 more" on the card is this count less the approval shown.
    day.approvalsCount = 4;
    day.tasksToday[0].title = QStringLiteral("An extremely long task title that cannot fit on a single line at all");
    return day;
}

inline QString pngPath(const QString& name)
{
    // QImage::save() creates no folders, so this one has to exist first.
    QDir().mkpath(QStringLiteral(BW_GLANCE_PNG_DIR));
    return QStringLiteral(BW_GLANCE_PNG_DIR "/%1.png").arg(name);
}

inline QImage render(QWidget& widget, const QString& name = {})
{
    widget.adjustSize();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing it keeps unpainted parts, such as rounded
    // corners, transparent.
    image.fill(Qt::transparent);
    widget.render(&image);
    if (!name.isEmpty())
        image.save(pngPath(name));
    return image;
}

// The colour at a point of `widget`'s rendering, given in `child`'s coordinates.
inline QColor colourAt(const QImage& image, QWidget& root, QWidget& child, QPoint point)
{
    // `root` must be the widget `image` was rendered from and an ancestor of `child`.
    return image.pixelColor(child.mapTo(&root, point));
}

// Compares channel by channel and ignores alpha: with a tolerance of 6, a red of 200 matches 194
// to 206.
inline bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace GlanceViewFixture
