/*
 * Checks the note about clips skipped for lacking an audio track: it is empty when there are no
 * names, worded singular or plural by count, and lists the names with commas, cut after five with
 * an ellipsis.
 */
#include "views/transcription/EventTranscribeSection.h"

#include <gtest/gtest.h>

TEST(EventTranscribeSectionTest, SilentClipNoteCountsAndListsAtMostFiveNames)
{
    EXPECT_EQ(EventTranscribeSection::silentClipNote({}), QString());
    EXPECT_EQ(EventTranscribeSection::silentClipNote({QStringLiteral("E-PLATE")}),
              QStringLiteral("1 clip has no audio track and was skipped — expected, there is nothing to transcribe and "
                             "no transcript was lost: E-PLATE."));
    // The name "B%1" must come out unchanged, so names are never treated as format arguments.
    EXPECT_EQ(EventTranscribeSection::silentClipNote({QStringLiteral("A"), QStringLiteral("B%1")}),
              QStringLiteral("2 clips have no audio track and were skipped — expected, there is nothing to transcribe "
                             "and no transcript was lost: A, B%1."));
    const QStringList six {"1", "2", "3", "4", "5", "6"};
    EXPECT_TRUE(EventTranscribeSection::silentClipNote(six).endsWith(QStringLiteral("lost: 1, 2, 3, 4, 5, ….")));
    EXPECT_TRUE(EventTranscribeSection::silentClipNote(six).startsWith(QStringLiteral("6 clips have")));
}
