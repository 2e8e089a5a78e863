/*
 * Turns samples of times into printed lines. Both printers take their samples by value and sort
 * that copy first, since percentile only indexes into an ascending list.
 */
#include "screen/Figures.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

double percentile(const std::vector<double>& sorted, double fraction)
{
    // Adding 0.5 before the cast rounds to the nearest index: with 10 samples, fraction 0.9 gives
    // 8.1 + 0.5, so index 8. The cap keeps a fraction of 1 on the last sample.
    const auto index = size_t(std::min<double>(double(sorted.size() - 1), fraction * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

void printFigures(const char* name, std::vector<double> samples)
{
    // percentile would wrap around on size() - 1, so an empty list has to leave here.
    if (samples.empty()) {
        std::printf("%-26s no runs\n", name);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const double frame = 1000.0 / 60.0;
    const auto missed = std::count_if(samples.begin(), samples.end(), [frame](double ms) { return ms > frame; });
    std::printf("%-26s runs %3zu  median %6.2f  p90 %6.2f  p99 %6.2f  worst %7.2f ms  over a frame %td  "
                "(load %s)\n",
                name, samples.size(), percentile(samples, 0.5), percentile(samples, 0.9), percentile(samples, 0.99),
                samples.back(), missed, qPrintable(loadAverage()));
}

void printMedianP90Worst(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    std::printf("%-34s median %7.1f ms   p90 %7.1f ms   worst %7.1f ms\n", name, percentile(samples, 0.5),
                percentile(samples, 0.9), samples.back());
}
