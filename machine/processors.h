#pragma once
// What the machine lends this process.

namespace vornel {

// The number of processors this process may run on (its affinity).
int UsableProcessors();

// How a drawing run shares out its processors. The caller traces and
// queues the picture's lines; a drawing thread rasterises them once there
// is a second processor; a third lets a thread of its own project the
// outline records ahead of the caller. Threads that draw in bands of rows
// would take what is left after these.
struct RunThreads {
  int drawing = 0;         // drawing threads besides the caller
  bool projector = false;  // outline records projected ahead of the caller
};
RunThreads PlanRunThreads(int processors);

}  // namespace vornel
