/*
 * Checks that PopupRoster lets at most eight popups be open at once and gives each a number that
 * does not come back after its release. The tests fill a fresh roster until Admit returns nothing,
 * then release numbers and admit again.
 */
#include "launcher/PopupRoster.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace {

// Returns the numbers in the order they were given. It ends only when Admit refuses, so a roster
// without a limit would keep it looping forever.
std::vector<unsigned> AdmitAll(PopupRoster& roster) {
    std::vector<unsigned> numbers;
    while (const std::optional<unsigned> number = roster.Admit()) numbers.push_back(*number);
    return numbers;
}

TEST(PopupRoster, AdmitsEightAndRefusesTheNinth) {
    PopupRoster roster;
    const std::vector<unsigned> open = AdmitAll(roster);
    ASSERT_EQ(open.size(), 8u);
    EXPECT_EQ(roster.OpenCount(), 8u);
    EXPECT_EQ(std::set<unsigned>(open.begin(), open.end()).size(), 8u) << "each popup its own number";
    for (unsigned number : open) EXPECT_TRUE(roster.IsOpen(number));
    EXPECT_EQ(roster.Admit(), std::nullopt) << "the ninth";
    EXPECT_EQ(roster.OpenCount(), 8u);
}

TEST(PopupRoster, AClosedPopupMakesRoomForOneMoreWithANewNumber) {
    PopupRoster roster;
    const std::vector<unsigned> open = AdmitAll(roster);
    roster.Release(open[3]);
    EXPECT_FALSE(roster.IsOpen(open[3]));
    EXPECT_EQ(roster.OpenCount(), 7u);

    const std::optional<unsigned> next = roster.Admit();
    ASSERT_TRUE(next.has_value());
    for (unsigned number : open) EXPECT_NE(*next, number) << "a number is never given out twice";
    EXPECT_EQ(roster.Admit(), std::nullopt);
}

TEST(PopupRoster, ReleasingWhatIsNotOpenChangesNothing) {
    PopupRoster roster;
    const std::optional<unsigned> first = roster.Admit();
    ASSERT_TRUE(first.has_value());
    roster.Release(*first + 100);
    roster.Release(*first);
    // The second release of the same number must not free a second place, or the roster would
    // later admit more than eight.
    roster.Release(*first);
    EXPECT_EQ(roster.OpenCount(), 0u);
    EXPECT_EQ(AdmitAll(roster).size(), 8u);
}

}  // namespace
