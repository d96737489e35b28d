// Cutting several lists of items into the pieces of a fixed number of jobs: the lists are laid
// end to end and each job takes up to its capacity, so a list may be split between consecutive
// jobs. Each piece names its list, its range in that list and its job. One thread builds the
// pieces before the jobs are scheduled; the jobs only read them.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

struct JobPiece
{
    int32_t begin; // first item in the owning list
    int32_t count;
    int32_t owner; // index of the owning list
    int32_t job;

    bool operator==(const JobPiece&) const = default;
};

struct JobPieceSplitter
{
    explicit JobPieceSplitter(int32_t itemsPerJob, MemLabelIdentifier label = kMemTempJobAlloc) : pieces(label), capacityPerJob(itemsPerJob) {}

    int32_t currentJob = 0;
    int32_t currentJobFill = 0; // items the current job holds
    dynamic_array<JobPiece> pieces;
    int32_t capacityPerJob;

    // The jobs the pieces so far need.
    int32_t GetJobCount() const { return currentJobFill > 0 ? currentJob + 1 : currentJob; }
};

// Appends the pieces of one list of itemCount items owned by list `owner`; answers the index
// of its first piece, and in pieceCount how many it got (0 for an empty list). A capacity
// below 1 is taken as 1.
int32_t SplitIntoJobPieces(JobPieceSplitter& splitter, int32_t itemCount, int32_t owner, int32_t& pieceCount);
