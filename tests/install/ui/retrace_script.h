// Input that arrives while the program waits for a retrace. The menu runner
// and the message panels flush the keyboard before they wait, so keys queued
// beforehand would be thrown away; a step here runs on the program's own
// thread, inside a retrace wait, once its guard holds.
//
//   RetraceScript script;
//   script.Then([] { return true; }, [] { platform::console::push_keys("\r"); });
//   RunMenu(&main_menu);
//   EXPECT_TRUE(script.Finished());
#pragma once

#include "platform/registration.h"

#include <functional>
#include <vector>

class RetraceScript {
  public:
    using Guard = std::function<bool()>;
    using Action = std::function<void()>;

    RetraceScript();
    RetraceScript(const RetraceScript&) = delete;
    RetraceScript& operator=(const RetraceScript&) = delete;

    // Adds a step: `action` runs at the first retrace at which `guard` holds
    // and every earlier step has run. One step runs per wake-up.
    RetraceScript& Then(Guard guard, Action action);
    // A step without a guard.
    RetraceScript& Then(Action action);

    bool Finished() const { return next_ == steps_.size(); }
    size_t StepsRun() const { return next_; }

  private:
    struct Step {
        Guard guard;
        Action action;
    };
    void Wake();

    std::vector<Step> steps_;
    size_t next_ = 0;
    platform::Registration listener_; // last: it ends before the steps go
};
