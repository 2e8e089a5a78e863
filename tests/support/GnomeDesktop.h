#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <optional>

// The GNOME test desktop as a test drives it (tests started by
// bw_add_gnome_test, under scripts/lib/with-gnome.sh): keys and pointer go
// through the compositor, as the user's would, and screenshots are the
// shell's own, of the whole screen. Every call waits for the driver's answer;
// false (or a null image) with `errorString` when the driver refused or is
// not there. Keys are X keysyms (xkbcommon-keysyms.h).
class GnomeDesktop {
public:
    static constexpr quint32 leftButton = 0x110;
    static constexpr quint32 rightButton = 0x111;

    GnomeDesktop();

    // True on the test desktop (the driver answers on the session bus).
    bool isAvailable() const;

    // Presses `keysyms` in order and releases them in reverse: a chord
    // such as {Control_L, Alt_L, space}, or one key.
    bool pressKeys(const QList<quint32>& keysyms);
    // One key down (`pressed`) or up, for a key held while others are pressed.
    bool key(quint32 keysym, bool pressed);
    bool moveTo(QPoint point);
    bool click(quint32 button = leftButton);
    bool clickAt(QPoint point, quint32 button = leftButton);
    // As pressKeys and click, on the GNOME test desktop only: the moment
    // (CLOCK_MONOTONIC, ns) just before the driver sent the chord's last key
    // down, or the button up (where a menu's entry takes a click); -1 when
    // the driver did not answer.
    qint64 pressKeysTimed(const QList<quint32>& keysyms);
    qint64 clickTimed(quint32 button = leftButton);
    // The PipeWire node of the driver's screen cast of the whole monitor
    // (GNOME only), for a program that watches the compositor's frames.
    std::optional<quint32> screenCastNode();
    // The whole screen, without the pointer.
    QImage screenshot();
    // Whether the desktop's overview (GNOME's Activities) shows; false, with
    // `errorString`, when the driver did not answer.
    bool overviewActive();

    QString errorString() const { return m_error; }

private:
    bool call(const QString& method, const QVariantList& arguments);
    // The driver's answer, or nothing (with m_error) when it refused.
    std::optional<QVariantList> answer(const QString& method, const QVariantList& arguments);
    // The first of the two times a timed call answers, or -1.
    qint64 firstTime(const QString& method, const QVariantList& arguments);

    QDBusConnection m_bus;
    QString m_error;
};

// The glance's card on the test desktops, light as the demo user has it.
inline const QColor glanceCard(0xF5, 0xF1, 0xE8);

// Whether `pixel` is `colour`, give or take `tolerance` per channel.
bool nearColour(QRgb pixel, QColor colour, int tolerance = 8);
// How many pixels of `image` inside `area` (all of it when empty) are
// `colour`, give or take `tolerance` per channel.
int countPixels(const QImage& image, QColor colour, int tolerance = 8, QRect area = {});
// The bounding box of those pixels; empty when there are none.
QRect boundsOfColour(const QImage& image, QColor colour, int tolerance = 8, QRect area = {});
// The contrast ratio of two colours as the accessibility guidelines define
// it (relative luminance): 1 for equal colours, 21 for black on white.
double contrastRatio(QRgb first, QRgb second);
// The box around the pixels of `after` inside `area` that are `colour` and
// were not in `before`: what a window of that colour that appeared covers,
// whatever else had the colour already.
QRect boundsOfNewColour(const QImage& before, const QImage& after, QColor colour, int tolerance, QRect area);
// The box around every pixel of `after` that differs from `before` by more
// than a little, below the top bar (which shows a clock) and outside
// `ignored`: what a window that appeared or went away covers.
QRect changedArea(const QImage& before, const QImage& after, const QRegion& ignored = {});
// The box around every pixel of `after` inside `area` and outside `ignored`
// that differs from `before` by more than `threshold` (the differences of
// the three channels added up); empty when the images' sizes differ.
QRect changedWithin(const QImage& before, const QImage& after, QRect area, int threshold = 24,
                    const QRegion& ignored = {});
// On GNOME, what appeared in the top bar's right half between `before` and
// `after` (left of the system menu, right of the clock): the status items.
QRect newInTopBar(const QImage& before, const QImage& after);
// On Plasma, its default panel along the bottom of `screen`, and what
// appeared in its tray between `before` and `after` (the panel's right
// third, left of the clock): a status item, and the items it pushed aside.
constexpr int plasmaPanelHeight = 44;
QRect plasmaPanel(const QImage& screen);
QRect newInTray(const QImage& before, const QImage& after);
// Waits, at most `timeoutMs`, until a window over 600 pixels wide stands on
// the screen: what changed against `before` (outside `ignored`) is that wide
// and the same in two screenshots in a row. Its box, or an empty rectangle
// when none came.
QRect settledNewWindow(GnomeDesktop& desktop, const QImage& before, int timeoutMs, const QRegion& ignored = {});
