/*
 * Asks KWin over D-Bus for a screenshot and collects its pixels from a pipe. Both public captures
 * go through capture(), which sends the pipe's write end with the call, waits for the reply
 * describing the image, and then has readExactly() fetch stride times height bytes. Failures give
 * a null image and set m_error.
 */
#include "KWinScreenshot.h"

#include <QByteArray>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// `size` bytes, or fewer when the writer stops or stays silent `timeoutMs`.
QByteArray readExactly(int fd, qsizetype size, int timeoutMs)
{
    QByteArray data;
    data.reserve(size);
    char buffer[65536];
    // A pipe hands over whatever is there, so large images come in many pieces. The timeout starts
    // anew for each piece: it limits silence, not the whole transfer.
    while (data.size() < size) {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, std::min<qsizetype>(sizeof buffer, size - data.size()));
        // A signal interrupted the read before it got data; try again.
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means that all write ends are closed, below 0 a read error.
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

} // namespace

KWinScreenshot::KWinScreenshot(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QImage KWinScreenshot::captureWorkspace()
{
    return capture(QStringLiteral("CaptureWorkspace"), {});
}

QImage KWinScreenshot::captureArea(QRect area)
{
    // The D-Bus types follow the C++ ones: position as signed, size as unsigned integers, as the
    // method's signature wants.
    return capture(QStringLiteral("CaptureArea"),
                   {area.x(), area.y(), uint(area.width()), uint(area.height())});
}

QImage KWinScreenshot::capture(const QString& method, QVariantList arguments)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe");
        return {};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                                       QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                                       QStringLiteral("org.kde.KWin.ScreenShot2"), method);
    const QVariantMap options = {{QStringLiteral("include-cursor"), false},
                                 {QStringLiteral("native-resolution"), true}};
    // QDBusUnixFileDescriptor holds its own duplicate of the descriptor. The argument list and the
    // message are therefore cleared too, as a write end left open here would keep the reader from
    // seeing the end of the data.
    arguments << options << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    call.setArguments(arguments);
    arguments.clear();
    // KWin answers with the image's size, then writes its pixels.
    QDBusPendingReply<QVariantMap> reply = m_bus.asyncCall(call, 15000);
    ::close(fds[1]);
    call = QDBusMessage();
    reply.waitForFinished();
    if (reply.isError()) {
        ::close(fds[0]);
        m_error = reply.error().message();
        return {};
    }
    const QVariantMap results = reply.value();
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    // Widened before multiplying, so that a large image does not overflow int. A stride of 7680
    // and 1080 rows make 8294400 bytes.
    const qsizetype size = qsizetype(stride) * height;
    const QByteArray pixels = size > 0 ? readExactly(fds[0], size, 15000) : QByteArray();
    ::close(fds[0]);
    if (width <= 0 || height <= 0 || pixels.size() < size) {
        m_error = QStringLiteral("KWin sent %1 bytes for a %2x%3 image").arg(pixels.size()).arg(width).arg(height);
        return {};
    }
    // This QImage only borrows the buffer of `pixels`; copy() gives the result its own before that
    // is freed.
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format).copy();
}
