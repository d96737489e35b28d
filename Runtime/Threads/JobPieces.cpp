/*
 * Cuts one list per call and keeps the last job's fill in the splitter, so the next list continues
 * in that job.
 */
#include "Runtime/Threads/JobPieces.h"

#include <algorithm>

int32_t SplitIntoJobPieces(JobPieceSplitter& splitter, int32_t itemCount, int32_t owner, int32_t& pieceCount)
{
    const int32_t first = static_cast<int32_t>(splitter.pieces.size());
    pieceCount = 0;
    const int32_t capacity = std::max(splitter.capacityPerJob, 1);
    int32_t begin = 0;
    while (begin < itemCount)
    {
        // A full job is left only when another item needs room, so count below is at least 1.
        if (splitter.currentJobFill >= capacity)
        {
            ++splitter.currentJob;
            splitter.currentJobFill = 0;
        }
        const int32_t count = std::min(itemCount - begin, capacity - splitter.currentJobFill);
        splitter.pieces.push_back(JobPiece{ begin, count, owner, splitter.currentJob });
        splitter.currentJobFill += count;
        begin += count;
        ++pieceCount;
    }
    return first;
}
