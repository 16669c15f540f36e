/*
 * Turns repeated benchmark runs into throughput figures that can be compared. run() starts the
 * benchmarks with a RepetitionReporter, whose rates map fills up as they report; the caller then
 * passes each side's values through quartiles() and formats the results with rate() and ratio().
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>

namespace benchsummary {

namespace {

// Interpolates between neighbours: for 1, 2, 3, 4 and q = 0.25 the position is 0.75, which gives
// 1.75. The values must be sorted and not empty, as size() - 1 would wrap around.
double quantile(const std::vector<double> &sorted, double q) {
    const double at = q * double(sorted.size() - 1);
    const size_t i = size_t(at);
    return i + 1 < sorted.size() ? sorted[i] + (sorted[i + 1] - sorted[i]) * (at - double(i))
                                 : sorted[i];
}

} // namespace

Quartiles quartiles(const std::vector<double> &values) {
    if (values.empty())
        return {};
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return {quantile(sorted, 0.25), quantile(sorted, 0.5), quantile(sorted, 0.75)};
}

std::string rate(const Quartiles &side) {
    char text[64];
    std::snprintf(text, sizeof text, "%8.1f (%4.1f%%)", side.median / 1e6,
                  100 * (side.high - side.low) / side.median);
    return text;
}

std::string ratio(const Quartiles &ours, const Quartiles &peer) {
    // With quartiles 90, 100, 110 against 45, 50, 55 this gives 2.00 [1.64-2.44].
    char text[64];
    std::snprintf(text, sizeof text, "ratio %.2f [%.2f-%.2f]", ours.median / peer.median,
                  ours.low / peer.high, ours.high / peer.low);
    return text;
}

void RepetitionReporter::ReportRuns(const std::vector<Run> &runs) {
    std::vector<Run> aggregates;
    for (const Run &run : runs) {
        if (run.run_type == Run::RT_Aggregate) {
            aggregates.push_back(run);
            continue;
        }
        // A failed repetition adds no rate, and the flag stays set for the caller to check.
        if (run.error_occurred) {
            failed = true;
            continue;
        }
        auto it = run.counters.find("bytes_per_second");
        if (it != run.counters.end())
            rates[run.run_name.function_name].push_back(it->second.value);
    }
    if (!aggregates.empty())
        ConsoleReporter::ReportRuns(aggregates);
}

void run(int argc, char **argv, int repetitions, double minTime, RepetitionReporter *reporter) {
    // The vector holds bare pointers into the strings below, so those must live until Initialize
    // has parsed them.
    std::vector<char *> args(argv, argv + argc);
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    char time[64];
    std::snprintf(time, sizeof time, "--benchmark_min_time=%g", minTime);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repeat.data(), time, interleave.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(reporter);
}

} // namespace benchsummary
