#pragma once
// What the machine lends this process.
#include <functional>
#include <thread>

namespace vornel {

// The number of processors this process may run on (its affinity).
int UsableProcessors();

// Threads a drawing run on `processors` starts to read and project the
// outline records ahead of the caller: one once there are three, beside
// the caller and a drawing thread (further drawing threads take what is
// left), else none.
int OutlineProjectors(int processors);

// Runs `body` on a thread of its own. Some schedulers (the build machine's
// virtual one among them) queue a new thread on its creator's processor,
// where it waits until the creator sleeps while another processor idles:
// the thread starts on another of the processors the process may use,
// then runs wherever the system puts it. Throws std::system_error when no
// thread is to be had.
std::thread StartThread(std::function<void()> body);

}  // namespace vornel
