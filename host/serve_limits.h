// What velmhost serve's nodes need of the process's descriptors. Each call
// holds about five (the caller's connection, the door's line and its
// standard error, the character's and the node's locks), a door being
// started a few more for a moment; the login's files and the log need
// some besides. The usual soft limit of 1,024 holds about 160 nodes.
#pragma once

#include <string>

namespace host {

constexpr long DESCRIPTORS_PER_NODE = 6;
constexpr long DESCRIPTORS_SPARE = 64;

// The descriptors `nodes` need.
long descriptors_for(int nodes);
// The nodes a soft limit holds: at most `nodes`, at least 1.
int nodes_within(long soft_limit, int nodes);
// Raises the soft limit toward what `nodes` need, as far as the hard limit
// lets it, and takes `nodes` down to what the limit then holds. What was
// done, for the log; empty when the limit held them already.
std::string fit_descriptors(int& nodes);

}  // namespace host
