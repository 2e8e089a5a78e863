/*
 * Drives a desktop shell through a test service on the session bus and examines screenshots of it
 * pixel by pixel. Requests go through answer(), which blocks for the reply and on a D-Bus error
 * leaves a message in m_error; call() also treats a reply of false as a refusal. The image
 * functions look for a colour, or for differences between two screenshots, and give bounds that
 * are empty when nothing matched. settledNewWindow() joins both halves by taking screenshots until
 * the changed area holds still.
 */
#include "support/GnomeDesktop.h"

#include "support/EventWait.h"

#include <QColor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr auto service = "org.brindlewick.TestDesktop";
constexpr auto path = "/org/brindlewick/TestDesktop";
constexpr auto interface = "org.brindlewick.TestDesktop";
// A screenshot of a loaded screen takes the shell a while; input is quick.
constexpr int callTimeoutMs = 20000;

// Calls visit for each pixel near the colour, row by row. An empty area means the whole image, and
// an area that lies outside it visits nothing. The conversion to RGB32 makes each pixel one QRgb,
// which the cast of the scan line relies on.
template <typename Visit> void forEachMatch(const QImage& image, QColor colour, int tolerance, QRect area, Visit visit)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect bounds = area.isEmpty() ? rgb.rect() : area.intersected(rgb.rect());
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if (nearColour(line[x], colour, tolerance))
                visit(x, y);
        }
    }
}

} // namespace

GnomeDesktop::GnomeDesktop()
    : m_bus(QDBusConnection::sessionBus())
{
}

bool GnomeDesktop::isAvailable() const
{
    // The connection is checked first, because an unconnected bus has no interface object to ask.
    return m_bus.isConnected() && m_bus.interface()->isServiceRegistered(QString::fromLatin1(service));
}

std::optional<QVariantList> GnomeDesktop::answer(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                          QString::fromLatin1(interface), method);
    message.setArguments(arguments);
    // Block waits without running the event loop, so this thread handles no events until the reply
    // comes or the timeout ends the call.
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = method + QStringLiteral(": ") + reply.errorMessage();
        return std::nullopt;
    }
    return reply.arguments();
}

bool GnomeDesktop::call(const QString& method, const QVariantList& arguments)
{
    const std::optional<QVariantList> reply = answer(method, arguments);
    if (!reply)
        return false;
    // Only an explicit false is a refusal. An empty reply, or one that starts with another type,
    // counts as success.
    if (!reply->isEmpty() && reply->constFirst().typeId() == QMetaType::Bool && !reply->constFirst().toBool()) {
        m_error = method + QStringLiteral(": refused");
        return false;
    }
    return true;
}

// The answer must hold exactly two values, of which the first is returned. Failure gives -1, with
// the reason in m_error.
qint64 GnomeDesktop::firstTime(const QString& method, const QVariantList& arguments)
{
    const std::optional<QVariantList> reply = answer(method, arguments);
    if (!reply)
        return -1;
    if (reply->size() != 2) {
        m_error = method + QStringLiteral(": no times in the answer");
        return -1;
    }
    return qint64(reply->constFirst().toULongLong());
}

qint64 GnomeDesktop::pressKeysTimed(const QList<quint32>& keysyms)
{
    // The list is wrapped as a single argument, so it travels as one D-Bus array.
    return firstTime(QStringLiteral("KeysTimed"), {QVariant::fromValue(keysyms)});
}

qint64 GnomeDesktop::clickTimed(quint32 button)
{
    return firstTime(QStringLiteral("ClickTimed"), {button});
}

std::optional<quint32> GnomeDesktop::screenCastNode()
{
    const std::optional<QVariantList> reply = answer(QStringLiteral("ScreenCastNode"), {});
    if (!reply)
        return std::nullopt;
    if (reply->isEmpty()) {
        m_error = QStringLiteral("ScreenCastNode: no node in the answer");
        return std::nullopt;
    }
    return reply->constFirst().toUInt();
}

bool GnomeDesktop::pressKeys(const QList<quint32>& keysyms)
{
    return call(QStringLiteral("Keys"), {QVariant::fromValue(keysyms)});
}

bool GnomeDesktop::key(quint32 keysym, bool pressed)
{
    return call(QStringLiteral("Key"), {keysym, pressed});
}

bool GnomeDesktop::moveTo(QPoint point)
{
    // D-Bus arguments are typed, so the whole pixel coordinates are turned into doubles here.
    return call(QStringLiteral("MoveTo"), {double(point.x()), double(point.y())});
}

bool GnomeDesktop::click(quint32 button)
{
    return call(QStringLiteral("Click"), {button});
}

bool GnomeDesktop::clickAt(QPoint point, quint32 button)
{
    // A failed move stops the click, which would otherwise land wherever the pointer was.
    return moveTo(point) && click(button);
}

QImage GnomeDesktop::screenshot()
{
    // The shell writes the picture into this folder, which is removed on return. By then the image
    // has been loaded into memory.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    if (!call(QStringLiteral("Screenshot"), {file}))
        return {};
    QImage image(file);
    if (image.isNull())
        m_error = QStringLiteral("Screenshot: no image in ") + file;
    return image;
}

bool GnomeDesktop::overviewActive()
{
    const std::optional<QVariantList> reply = answer(QStringLiteral("OverviewActive"), {});
    // A failed call gives false too, so false alone does not prove that the overview is closed.
    return reply && !reply->isEmpty() && reply->constFirst().toBool();
}

// Each channel is compared by itself, limits included, and alpha is ignored. With tolerance 8, a
// red of 100 accepts 92 to 108.
bool nearColour(QRgb pixel, QColor colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

int countPixels(const QImage& image, QColor colour, int tolerance, QRect area)
{
    int count = 0;
    forEachMatch(image, colour, tolerance, area, [&](int, int) { ++count; });
    return count;
}

QRect boundsOfColour(const QImage& image, QColor colour, int tolerance, QRect area)
{
    QRect bounds;
    forEachMatch(image, colour, tolerance, area, [&](int x, int y) { bounds |= QRect(x, y, 1, 1); });
    return bounds;
}

// Follows the WCAG contrast formula: each channel is made linear, weighted into a luminance, and
// the lighter is divided by the darker. The order of the arguments does not matter. Equal colours
// give 1, and black with white gives 1.05 / 0.05 = 21.
double contrastRatio(QRgb first, QRgb second)
{
    const auto luminance = [](QRgb pixel) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Counts a pixel only if it has the colour now and did not have it before, so parts that already
// showed the colour do not widen the bounds. Images of different sizes cannot be compared and give
// an empty rectangle.
QRect boundsOfNewColour(const QImage& before, const QImage& after, QColor colour, int tolerance, QRect area)
{
    if (before.size() != after.size())
        return {};
    const QImage was = before.convertToFormat(QImage::Format_RGB32);
    QRect bounds;
    forEachMatch(after, colour, tolerance, area, [&](int x, int y) {
        if (!nearColour(was.pixel(x, y), colour, tolerance))
            bounds |= QRect(x, y, 1, 1);
    });
    return bounds;
}

QRect changedArea(const QImage& before, const QImage& after, const QRegion& ignored)
{
    // The top 40 rows are left out, so changes in the bar do not count as part of a window.
    constexpr int topBar = 40;
    return changedWithin(before, after, QRect(0, topBar, after.width(), after.height() - topBar), 24, ignored);
}

QRect newInTopBar(const QImage& before, const QImage& after)
{
    constexpr int barHeight = 28;
    // On a 1920 pixel wide screen left is 960 + 160 = 1120 and the width 1920 - 64 - 1120 = 736,
    // so columns 1120 to 1855 are compared.
    const int left = after.width() / 2 + 160;
    return changedWithin(before, after, QRect(left, 0, after.width() - 64 - left, barHeight), 8);
}

QRect plasmaPanel(const QImage& screen)
{
    return QRect(0, screen.height() - plasmaPanelHeight, screen.width(), plasmaPanelHeight);
}

QRect newInTray(const QImage& before, const QImage& after)
{
    // Takes the last third of the panel without its final 180 pixels: columns 1280 to 1739 on a
    // 1920 pixel wide screen.
    return changedWithin(before, after, plasmaPanel(after).adjusted(after.width() * 2 / 3, 0, -180, 0));
}

QRect changedWithin(const QImage& before, const QImage& after, QRect area, int threshold, const QRegion& ignored)
{
    if (before.size() != after.size())
        return {};
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    // Keeps the loops inside the image, since scan lines are read without a bounds check.
    area &= a.rect();
    QRect changed;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            // The three channel differences are added up and must exceed the threshold. With 24, a
            // change of 8 in every channel is still ignored, while 9, 8 and 8 make 25 and count.
            const int difference = std::abs(qRed(lineA[x]) - qRed(lineB[x]))
                + std::abs(qGreen(lineA[x]) - qGreen(lineB[x])) + std::abs(qBlue(lineA[x]) - qBlue(lineB[x]));
            if (difference > threshold && !ignored.contains(QPoint(x, y)))
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

// Waits for a window to appear and stop changing, and returns an empty rectangle if it does not
// within the timeout.
QRect settledNewWindow(GnomeDesktop& desktop, const QImage& before, int timeoutMs, const QRegion& ignored)
{
    QRect window;
    QRect previous;
    const bool settled = waitUntil(
        [&] {
            // Every evaluation takes a new screenshot and moves the last result into previous.
            // waitUntil() evaluates the condition again after it first holds in the loop, so one
            // more screenshot has to agree.
            previous = std::exchange(window, changedArea(before, desktop.screenshot(), ignored));
            // The minimum width keeps small changes from passing as the window, and also two equal
            // empty results from before it appears.
            return window.width() > 600 && previous == window;
        },
        timeoutMs);
    return settled ? window : QRect();
}
