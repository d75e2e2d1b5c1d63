#pragma once
// FIFOs with no writer, where an ordinary open for reading waits for ever.
#include <functional>
#include <string>

namespace kvrtest {

// Makes a FIFO at the path; false when it cannot be made.
bool MakeFifo(const std::string& path);

// Runs `call` on a thread of its own and tells whether it returned within a few
// seconds. A call still waiting on the FIFO at `fifoPath` is then freed by opening
// the FIFO's other end, so that a test fails instead of hanging.
bool ReturnsWithoutWaiting(const std::string& fifoPath, const std::function<void()>& call);

}  // namespace kvrtest
