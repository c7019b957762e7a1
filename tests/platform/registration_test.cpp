/*
 * Checks that a Registration runs its end action exactly once, whether through reset, destruction,
 * a move-assignment over it, or a move into a handle that goes away. Also checks that it converts
 * to true only while it holds a registration.
 */
#include "platform/registration.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using platform::Registration;

namespace {

// Each row acts on two handles, each holding a registration that counts how
// often it was ended: after the act, and again once both handles are gone.
TEST(Registration, EndsItsOwnRegistrationExactlyOnce) {
    struct Case {
        const char* what;
        std::function<void(Registration& a, Registration& b)> act;
        std::array<int, 2> ended_after_act;
    };
    // In "a moved into b", b's own registration ends at the assignment, giving {0, 1}, and a's
    // ends only when b goes. A second reset of a ends nothing more.
    const Case cases[] = {
        {"nothing done", [](Registration&, Registration&) {}, {0, 0}},
        {"a reset twice",
         [](Registration& a, Registration&) {
             a.reset();
             a.reset();
         },
         {1, 0}},
        {"a moved into b", [](Registration& a, Registration& b) { b = std::move(a); }, {0, 1}},
        {"a moved into a new handle that goes",
         [](Registration& a, Registration&) { const Registration taken(std::move(a)); },
         {1, 0}},
        {"a given an empty handle",
         [](Registration& a, Registration&) { a = Registration(); },
         {1, 0}},
    };
    for (const Case& c : cases) {
        std::array<int, 2> ended{};
        {
            Registration a([&ended] { ++ended[0]; });
            Registration b([&ended] { ++ended[1]; });
            c.act(a, b);
            EXPECT_EQ(ended, c.ended_after_act) << c.what;
        }
        // Whatever the act, leaving the scope brings each count to exactly 1.
        EXPECT_EQ(ended, (std::array<int, 2>{1, 1})) << c.what << ", once both are gone";
    }
}

TEST(Registration, TellsWhetherItHoldsOne) {
    Registration held([] {});
    EXPECT_TRUE(held);
    Registration taken = std::move(held);
    EXPECT_FALSE(held); // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_TRUE(taken);
    taken.reset();
    EXPECT_FALSE(taken);
    EXPECT_FALSE(Registration());
}

} // namespace
