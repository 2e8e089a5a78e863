#pragma once

#include <QString>

#include <vector>

// What the benchmarks print their times with. Times are in milliseconds.

// The machine's load average (1, 5, 15 minutes) as /proc/loadavg has it.
QString loadAverage();

// The value at `fraction` (0.5 for the median) of `sorted`, which is in
// ascending order and not empty: the nearest rank.
double percentile(const std::vector<double>& sorted, double fraction);

// One line of figures for `samples`: runs, median, p90, p99, worst, and how
// many missed one 60 Hz frame; with the load average.
void printFigures(const char* name, std::vector<double> samples);

// One line for `samples` (not empty): median, p90 and worst.
void printMedianP90Worst(const char* name, std::vector<double> samples);
