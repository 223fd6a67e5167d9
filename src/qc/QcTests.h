#pragma once
#include <QtGlobal>
#include <array>
#include <optional>
#include <span>

namespace kvr::qc {

// One byte per value per test, as data centres take them.
enum Flag : quint8 { Pass = 1, NotEvaluated = 2, Suspect = 3, Fail = 4, Missing = 9 };

// The tests in the order they are stored, counted and exported; the aggregate after them.
enum class Test { GrossRange, Spike, RateOfChange, FlatLine };
constexpr int TestCount = 4;
constexpr std::array<Test, TestCount> allTests{Test::GrossRange, Test::Spike, Test::RateOfChange, Test::FlatLine};
// "gross range", "spike", "rate of change", "flat line".
const char* testName(Test test);

// An unset limit is not applied. A test whose limits are all unset is not run.
struct GrossRangeLimits {
    std::optional<double> failMin, failMax, suspectMin, suspectMax;
    bool set() const { return failMin || failMax || suspectMin || suspectMax; }
};
struct SpikeLimits {
    std::optional<double> suspect, fail;
    bool set() const { return suspect || fail; }
};
struct FlatLineLimits {
    std::optional<double> suspectSeconds, failSeconds;
    std::optional<double> tolerance;
    bool set() const { return tolerance && (suspectSeconds || failSeconds); }
};

// Every test reads values (NaN: missing) and writes one flag per value into out, which has
// values' size. A missing value is Missing in every test, also in a test that is not run; every
// other value of a test that is not run is NotEvaluated. Times are seconds and must not go
// backwards.

void grossRange(std::span<const double> values, const GrossRangeLimits& limits, std::span<quint8> out);

// The deviation of a value from the mean of its two neighbours; the first and last value and a
// value next to a missing one have no such mean and are NotEvaluated.
void spike(std::span<const double> values, const SpikeLimits& limits, std::span<quint8> out);

// The change from the previous value that is not missing, per second; Suspect above the
// threshold. The first value passes. Two values at one time that differ change infinitely fast.
void rateOfChange(std::span<const double> values, std::span<const double> times, std::optional<double> threshold,
                  std::span<quint8> out);

// For each window length S: the values from t(i) - S to t(i) that are not missing, at least
// two, lie within the tolerance (max - min) while some sample lies at or before t(i) - S ->
// Suspect for the suspect window, Fail for the fail window (Fail wins). Linear in the rows.
void flatLine(std::span<const double> values, std::span<const double> times, const FlatLineLimits& limits,
              std::span<quint8> out);

// Missing when the value is missing, else the worst of Fail and Suspect any test gave, else Pass
// when any test passed, else NotEvaluated.
void aggregate(std::span<const double> values, std::span<const std::span<const quint8>> tests, std::span<quint8> out);

}  // namespace kvr::qc
