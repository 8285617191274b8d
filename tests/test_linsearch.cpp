// The line search of the batch annealer, run by the test driver: its one
// console record, the weights and cost it returns, and how long it runs.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

using testsupport::run_program;

struct LineCase {
  const char* name;
  std::string answers;  // after the driver's mode line
  std::string out;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Linsearch : public ::testing::TestWithParam<LineCase> {};

TEST_P(Linsearch, RecordWeightsAndCost) {
  const LineCase& c = GetParam();
  testsupport::TempDir dir;
  const auto r = run_program("optdriver", dir.path(), c.answers);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Linsearch,
    ::testing::Values(
        // From zero weights the first evaluation improves and records 0.1 in
        // weight 1; a cost of at most 5.0 ends the search after that cycle.
        LineCase{"cost_four_stops_after_first_cycle", "linconst\n4.0\n0 0 0 0 0 0\n",
                 "  0.100000001  0.  0.  0.  0.  0.  4.\n"
                 " weights:   0.100000001  0.  0.  0.  0.  0. cost:   4.\n"
                 " evaluations:  3\n"},
        // A cost of 5.0 exactly also ends it.
        LineCase{"cost_five_stops_after_first_cycle", "linconst\n5\n0 0 0 0 0 0\n",
                 "  0.100000001  0.  0.  0.  0.  0.  5.\n"
                 " weights:   0.100000001  0.  0.  0.  0.  0. cost:   5.\n"
                 " evaluations:  3\n"},
        // Equal costs reverse: two evaluations per later cycle; the first
        // mean test, after cycle 9, is against 10.0.
        LineCase{"first_mean_test_ends", "linconst\n20\n0 0 0 0 0 0\n",
                 "  0.100000001  0.  0.  0.  0.  0.  20.\n"
                 " weights:   0.100000001  0.  0.  0.  0.  0. cost:   20.\n"
                 " evaluations:  19\n"},
        // Slot 10 enters the mean as 0: nine slots of 10.5 over ten is 9.45,
        // below 10.0, so a second test (9.45 again) is needed to end it.
        LineCase{"mean_over_ten_slots", "linconst\n10.5\n0 0 0 0 0 0\n",
                 "  0.100000001  0.  0.  0.  0.  0.  10.5\n"
                 " weights:   0.100000001  0.  0.  0.  0.  0. cost:   10.5\n"
                 " evaluations:  37\n"},
        // Nothing below 100000.0: the very first evaluation reverses, and the
        // weights handed in come back (and are what the record shows).
        LineCase{"no_improvement_returns_the_weights_handed_in", "linconst\n200000\n1 2 3 4 5 6\n",
                 "  1.  2.  3.  4.  5.  6.  100000.\n"
                 " weights:   1.  2.  3.  4.  5.  6. cost:   100000.\n"
                 " evaluations:  18\n"},
        // From a non-zero start the improvement still records the weights
        // after the step.
        LineCase{"start_weights_handed_in", "linconst\n4.0\n1 2 3 4 5 6\n",
                 "  1.10000002  2.  3.  4.  5.  6.  4.\n"
                 " weights:   1.10000002  2.  3.  4.  5.  6. cost:   4.\n"
                 " evaluations:  3\n"},
        // base + |w1 - 0.25| + 2|w2 + 0.45| + 0.5|w3 - 0.3| + |w4| + 3|w5 - 0.12|
        // + |w6 + 0.33| from zeros, computed once by an independent
        // single-precision implementation (records included).
        LineCase{"vee_base_four", "linvee\n4.0\n",
                 "  0.300000012 -0.5  0.  0.  0.  0.  4.99000025\n"
                 " weights:   0.300000012 -0.5  0.  0.  0.  0. cost:   4.99000025\n"},
        LineCase{"vee_base_six_and_a_half", "linvee\n6.5\n",
                 "  0.300000012 -0.400000006  0.  0.  0.100000001 -0.400000006  6.89000034\n"
                 " weights:   0.300000012 -0.400000006  0.  0.  0.100000001 -0.400000006 cost: \n"
                 "  6.89000034\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
