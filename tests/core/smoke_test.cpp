/*
 * Checks that four-character bounded text cuts longer input when assigned.
 */
#include <gtest/gtest.h>

#include "analysis/MP3Tools.h"

TEST(BoundedText, CutsOnAssignment) {
    MP3Tools::TBoundedText<4> year;
    year = std::string("19995");
    EXPECT_EQ(std::string(year), "1999");
}
