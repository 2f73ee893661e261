/*
 * Builds small ClipGroup values with a local helper and checks the properties a navigator row
 * needs: the row identity, whether a group can be dissolved, the dissolved-angle flag and the take
 * label fallback.
 */
#include "model/ClipGroup.h"

#include <gtest/gtest.h>

namespace {

ClipGroup group(const QString& id, int clipCount, std::optional<QString> angle = std::nullopt)
{
    ClipGroup g;
    g.id = id;
    g.displayName = id + " (shown)";
    g.angleClipName = std::move(angle);
    for (int i = 0; i < clipCount; ++i) {
        SyncClipData clip;
        clip.groupLabel = "12-3";
        g.clips.append({i, clip});
    }
    return g;
}

}

TEST(ClipGroupTest, NavigatorRowProperties)
{
    const ClipGroup take = group("12-3", 3);
    const ClipGroup angle = group("12-3", 1, QString("12-3 Cam B"));
    const ClipGroup single = group("12-4", 1);
    const ClipGroup empty = group("12-5", 0);

    EXPECT_EQ(take.rowID(), "12-3");
    // An angle group's row ID joins the id and the angle clip name with the 0x1F character, so it
    // cannot collide with the plain take that has the same id.
    EXPECT_EQ(angle.rowID(), QString("12-3") + QChar(0x1F) + "12-3 Cam B");
    EXPECT_NE(take.rowID(), angle.rowID());

    EXPECT_TRUE(take.canDissolve());
    EXPECT_FALSE(single.canDissolve());
    EXPECT_FALSE(angle.canDissolve());
    EXPECT_TRUE(angle.isDissolvedAngle());
    EXPECT_FALSE(take.isDissolvedAngle());

    EXPECT_EQ(take.takeLabel(), "12-3");
    // With no clips the label falls back to the display name, which the helper builds as the id
    // plus " (shown)".
    EXPECT_EQ(empty.takeLabel(), "12-5 (shown)");
}
