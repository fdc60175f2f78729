#pragma once
// What the machine lends this process.

namespace vornel {

// The number of processors this process may run on (its affinity).
int UsableProcessors();

}  // namespace vornel
