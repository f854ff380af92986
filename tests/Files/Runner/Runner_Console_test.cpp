#include <gtest/gtest.h>

#include <string>

#include "Runner/Runner_Console.h"

TEST(TErrStreamConsole, CollectsFormattedTextAndGrowsPastItsFirstBlock) {
    TErrStreamConsole c;
    EXPECT_EQ(c.Capacity(), 102400u);
    c.Output("%s=%d\n", "a", 1);
    EXPECT_STREQ(c.Text(), "a=1\n");
    std::string line(10000, 'x');
    for (int i = 0; i < 11; ++i) c.Output("%s", line.c_str());
    EXPECT_EQ(std::string(c.Text()).size(), 4u + 110000u);
    // Growth: new length + old capacity + 1024 once the text would reach the capacity.
    EXPECT_EQ(c.Capacity(), 10000u + 102400u + 1024u);
}
