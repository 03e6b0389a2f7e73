// Fitting serve's nodes to the descriptors it may have.
#include "host/serve_limits.h"

#include <algorithm>

#include "platform/linux_descriptors.h"

namespace host {

// With 6 descriptors per node and 64 spare, 255 nodes need 255 × 6 + 64 = 1,594.
long descriptors_for(int nodes) { return nodes * DESCRIPTORS_PER_NODE + DESCRIPTORS_SPARE; }

int nodes_within(long soft_limit, int nodes) {
    // The spare is taken off first, then whole nodes are counted. A soft limit of 400 gives (400 −
    // 64) / 6 = 56. Below 70 the fit is 0 or less, and the clamp lifts it to 1.
    const long fit = (soft_limit - DESCRIPTORS_SPARE) / DESCRIPTORS_PER_NODE;
    return static_cast<int>(std::clamp<long>(fit, 1, nodes));
}

std::string fit_descriptors(int& nodes) {
    const platform::DescriptorLimit before = platform::descriptor_limit();
    const long need = descriptors_for(nodes);
    if (before.soft >= need) return {};
    // The limit is read back after the attempt to raise it, and only its soft value decides
    // whether the nodes must be cut.
    const platform::DescriptorLimit now = platform::raise_descriptor_limit(need);
    const std::string limit = "the descriptor limit ";
    if (now.soft >= need)
        return limit + "raised from " + std::to_string(before.soft) + " to " +
               std::to_string(now.soft) + " for " + std::to_string(nodes) + " nodes";
    // The count asked for is kept for the message before `nodes`, the caller's own variable, is
    // cut to what the soft limit now holds.
    const int wanted = nodes;
    nodes = nodes_within(now.soft, nodes);
    return limit + std::to_string(now.soft) + " (the most allowed: " + std::to_string(now.hard) +
           ") holds " + std::to_string(nodes) + " of the " + std::to_string(wanted) +
           " nodes asked for: nodes 1 to " + std::to_string(nodes) + " only";
}

}  // namespace host
