#include "dsp/FilterValue.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

struct PositionCase {
    int position;
    double lpf, hpf, bsf, bsfWidth;
    int moveAve;
};

// Every row of the lists plus the positions just outside them and the extremes.
const PositionCase kPositions[] = {
    {INT_MIN, 0, 0, 0, 2.0, 0}, {-1, 0, 0, 0, 2.0, 0},   {0, 0, 0, 0, 2.0, 0},    {1, 100, 12.5, 50, 6.0, 2},
    {2, 50, 7.5, 60, 10.0, 4},  {3, 40, 3.5, 0, 2.0, 6}, {4, 30, 1.5, 0, 2.0, 8}, {5, 13, 0.5, 0, 2.0, 10},
    {6, 8, 0.1, 0, 2.0, 0},     {7, 4, 0, 0, 2.0, 0},    {8, 0.5, 0, 0, 2.0, 0},  {9, 0, 0, 0, 2.0, 0},
    {INT_MAX, 0, 0, 0, 2.0, 0},
};

TEST(FilterValueTest, PositionsGiveTheTableValues)
{
    for (const PositionCase& c : kPositions) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(get_LPF_Value(c.position), c.lpf);
        EXPECT_EQ(get_HPF_Value(c.position), c.hpf);
        EXPECT_EQ(get_BSF_Value(c.position), c.bsf);
        EXPECT_EQ(get_BSFWidth_Value(c.position), c.bsfWidth);
        EXPECT_EQ(get_MoveAve_Value(c.position), c.moveAve);
    }
}

TEST(FilterValueTest, ChkFiltValue)
{
    struct Case {
        double lpf, hpf, rate;
        bool ok;
    };
    const Case cases[] = {
        {4, 7.5, 1000, false},  // high-pass above the low-pass
        {4, 4, 1000, true},     // equal edges are accepted
        {0, 12.5, 0, true},     // no low-pass: any rate of 0 or more
        {100, 0, 200, true},    // exactly half the rate passes here
        {100, 0, 199, false},  {0, 0, 1000, true}, {500.5, 0.5, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lpf << " " << c.hpf << " " << c.rate);
        EXPECT_EQ(chkFiltValue(c.lpf, c.hpf, c.rate), c.ok);
    }
}

}  // namespace
