// Prints the X server's current time, read through a connection of its own,
// as a launcher stamps the launch it starts.
#include <QGuiApplication>
#include <QtGui/private/qtx11extras_p.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (!QX11Info::isPlatformX11())
        return 1;
    std::printf("%u\n", unsigned(QX11Info::getTimestamp()));
    return 0;
}
