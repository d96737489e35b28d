/*
 * Runs a table of list sizes through a fresh splitter per case and compares the pieces, each
 * list's first index and piece count, and the number of jobs.
 */
#include "Runtime/Threads/JobPieces.h"

#include <gtest/gtest.h>

#include <vector>

// Lists laid end to end fill each job to its capacity, splitting a list across jobs where the
// capacity runs out, and an empty list adds nothing.
TEST(JobPieces, ListsFillTheJobsInTurn)
{
    struct Case
    {
        const char* name;
        int32_t capacity;
        std::vector<int32_t> lists;
        std::vector<JobPiece> pieces;
        std::vector<std::pair<int32_t, int32_t>> firstAndCount; // per list
        int32_t jobs;
    };
    // Pieces read begin, count, owner, job. With capacity 3 and lists of 2 and 7, job 0 takes 2
    // items and then 1 of the second list, and jobs 1 and 2 take 3 each, from items 1 and 4.
    const Case cases[] = {
        { "one list within a job", 10, { 7 }, { { 0, 7, 0, 0 } }, { { 0, 1 } }, 1 },
        { "a list exactly filling a job", 4, { 4, 1 }, { { 0, 4, 0, 0 }, { 0, 1, 1, 1 } }, { { 0, 1 }, { 1, 1 } }, 2 },
        { "a list split across three jobs", 3, { 2, 7 }, { { 0, 2, 0, 0 }, { 0, 1, 1, 0 }, { 1, 3, 1, 1 }, { 4, 3, 1, 2 } }, { { 0, 1 }, { 1, 3 } }, 3 },
        { "empty lists between", 5, { 0, 5, 0 }, { { 0, 5, 1, 0 } }, { { 0, 0 }, { 0, 1 }, { 1, 0 } }, 1 },
        { "capacity 0 taken as 1", 0, { 2 }, { { 0, 1, 0, 0 }, { 1, 1, 0, 1 } }, { { 0, 2 } }, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JobPieceSplitter splitter(c.capacity, kMemTempAlloc);
        std::vector<std::pair<int32_t, int32_t>> firstAndCount;
        for (size_t list = 0; list < c.lists.size(); ++list)
        {
            // Starts at -1 so that an empty list passes only if the call itself writes 0.
            int32_t count = -1;
            const int32_t first = SplitIntoJobPieces(splitter, c.lists[list], static_cast<int32_t>(list), count);
            firstAndCount.emplace_back(first, count);
        }
        EXPECT_EQ(c.pieces, std::vector<JobPiece>(splitter.pieces.begin(), splitter.pieces.end()));
        EXPECT_EQ(c.firstAndCount, firstAndCount);
        // An exactly full last job still counts once: its index moves on only with the next item.
        EXPECT_EQ(c.jobs, splitter.GetJobCount());
    }
}
