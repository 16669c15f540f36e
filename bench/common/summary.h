#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The summary of a benchmark against a peer: each side's median throughput with its spread
// (interquartile range over the median), and the ratio of the medians with its range over the
// middle half of the repetitions, from the lower quartile of one side against the upper of the
// other.
namespace benchsummary {

struct Quartiles {
    double low = 0;
    double median = 0;
    double high = 0;
};

Quartiles quartiles(const std::vector<double> &values);

// "median (spread%)", the median in MB/s.
std::string rate(const Quartiles &side);
// "ratio r [low-high]" of ours against a peer.
std::string ratio(const Quartiles &ours, const Quartiles &peer);

// Keeps every repetition's throughput by benchmark name; prints only the aggregates.
class RepetitionReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;

    std::map<std::string, std::vector<double>> rates;
    bool failed = false;
};

// Runs the registered benchmarks, each repeated `repetitions` times for at least `minTime`
// seconds, the repetitions of all of them interleaved at random so that a busy spell of the
// machine hits every side alike. Options on the command line come later and win.
void run(int argc, char **argv, int repetitions, double minTime, RepetitionReporter *reporter);

} // namespace benchsummary
