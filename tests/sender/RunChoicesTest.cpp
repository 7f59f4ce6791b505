/*
 * Lays one run's choices over stored settings with appliedTo, edits the result as the window
 * would, and checks what storedForm hands back for saving.
 */
#include "sender/shell/RunChoices.h"

#include <gtest/gtest.h>

using namespace orva::sender;

// A run's own choices stay out of the store; what the user changes in the window since is kept.
TEST(RunChoices, StoreKeepsItsValuesForChoicesOfTheRunOnly)
{
    SenderSettings stored;
    stored.target = targetFromString(QStringLiteral("display:1"));
    stored.name = QStringLiteral("Hall");
    stored.fps = 30;
    RunChoices choices;
    choices.target = targetFromString(QStringLiteral("window:Slides"));
    choices.name = QStringLiteral("Run only");
    choices.fps = 60;

    SenderSettings running = choices.appliedTo(stored);
    EXPECT_EQ(targetToString(running.target), QStringLiteral("window:Slides"));
    EXPECT_EQ(running.fps, 60);
    running.name = QStringLiteral("Typed in the window");
    running.audio = true;

    // The name was a choice of the run too, but it was edited since, so the typed text is kept.
    // fps is still the run's 60, so the stored 30 comes back.
    const SenderSettings kept = choices.storedForm(running, stored);
    EXPECT_EQ(targetToString(kept.target), QStringLiteral("display:1"));
    EXPECT_EQ(kept.fps, 30);
    EXPECT_EQ(kept.name, QStringLiteral("Typed in the window"));
    EXPECT_TRUE(kept.audio);
}
