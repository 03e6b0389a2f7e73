// serve's nodes and the descriptors they need.
#include "host/serve_limits.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ServeLimits, NodesFitTheDescriptorLimit) {
    EXPECT_EQ(255 * DESCRIPTORS_PER_NODE + DESCRIPTORS_SPARE, descriptors_for(255));
    const struct {
        long soft;
        int nodes, fit;
    } cases[] = {
        {1024, 255, 160},                   // the usual soft limit
        {descriptors_for(255), 255, 255},
        {descriptors_for(255) - 1, 255, 254},
        {1048576, 255, 255},
        {1024, 4, 4},
        {20, 255, 1},                       // never none
    };
    for (const auto& c : cases) EXPECT_EQ(c.fit, nodes_within(c.soft, c.nodes)) << c.soft;
}

}  // namespace
}  // namespace host
