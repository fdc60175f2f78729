#pragma once
// What the machine lends this process.

namespace vornel {

// The number of processors this process may run on (its affinity).
int UsableProcessors();

// Threads a drawing run on `processors` starts to read and project the
// outline records ahead of the caller: one once there are three, beside
// the caller and a drawing thread (further drawing threads take what is
// left), else none.
int OutlineProjectors(int processors);

}  // namespace vornel
