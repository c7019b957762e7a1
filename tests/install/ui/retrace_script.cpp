/*
 * Queues guarded steps and runs them from the clock listener that the constructor registers. At
 * each wake-up, at most the next pending step runs, and only once its guard holds.
 */
#include "retrace_script.h"

#include "platform/clock.h"

RetraceScript::RetraceScript()
    : listener_(platform::clock::add_listener([this](uint64_t) { Wake(); })) {}

RetraceScript& RetraceScript::Then(Guard guard, Action action) {
    steps_.push_back({std::move(guard), std::move(action)});
    return *this;
}

RetraceScript& RetraceScript::Then(Action action) {
    return Then([] { return true; }, std::move(action));
}

void RetraceScript::Wake() {
    if (next_ < steps_.size() && steps_[next_].guard()) {
        Step& step = steps_[next_++];
        step.action();
    }
}
