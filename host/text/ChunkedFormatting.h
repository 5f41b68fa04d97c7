// Formatting a long run of items on several threads, written out in their order.
//
//   FormatInChunks(points.size(), [&](std::size_t first, std::size_t last, BufferedOutput& piece) {
//     for (std::size_t i = first; i < last; ++i) PutRow(points[i], piece);
//   }, output);
#pragma once

#include <cstddef>
#include <functional>

#include "host/text/BufferedOutput.h"

namespace Tavix::Host {

/// Appends the text of items [first, last) to `piece`. It is called from several threads at
/// once, for disjoint ranges: it must only read what it shares.
using ChunkFormatter =
    std::function<void(std::size_t first, std::size_t last, BufferedOutput& piece)>;

/// How FormatInChunks divides its work.
struct ChunkPlan {
  std::size_t parallelFrom = 0;  // fewer items are formatted on the calling thread alone
  std::size_t chunkItems = 1;    // items per chunk
  unsigned threads = 1;          // formatting threads; below 2, everything runs in the caller
};

/// The plan of a report: from 16384 items on, chunks of 1024 on up to 8 threads (as many as the
/// machine runs at once). A chunk is 70 KB of table rows or 160 KB of JSON points and 80–160 µs
/// of work, against some µs of handing it over, and the 16 chunks in flight hold a few MB; 8
/// threads take a million rows to about a third of the time of one, and more gain little there.
ChunkPlan DefaultChunkPlan();

/// Appends the text of items [0, count) to `output`, in order, as `format` gives it. Without
/// parallel work (see ChunkPlan) that is one call on `output`. Otherwise the items are cut into
/// chunks, worker threads format each chunk into a piece of its own, and the calling thread
/// appends the pieces in order; workers stay at most two chunks per thread ahead of it, so the
/// pieces in memory are bounded whatever `count` is. The text is the same either way if
/// `format` of a range is the text of its items one after another. An exception of `format`
/// stops the workers and is rethrown here, after every thread has ended.
void FormatInChunks(std::size_t count, const ChunkFormatter& format, BufferedOutput& output,
                    const ChunkPlan& plan = DefaultChunkPlan());

}  // namespace Tavix::Host
