// The chains that every chain operation is tried on, with what the search and the splice must
// give on each; shared by the search/splice tests and the bounds tests.
#pragma once

#include "chains/FakeChainBuilder.h"

namespace Tavix::Testing {

struct ChainCase {
  const char* chain;        // the chain, in FakeChainBuilder's letters; 'K' is the kind looked for
  int found;                // the level the search returns; kNoLevel when it gives null
  const char* findCalls;    // GetDecoratedTransformator calls per level while searching
  int removeResult;         // the level the removal returns; kNoLevel for null
  const char* afterRemove;  // the chain read from the removal's result
  int splicedParent;        // the only level whose SetDecoratedTransformator the removal calls
  const char* removeCalls;  // GetDecoratedTransformator calls per level while removing
};

inline constexpr ChainCase kChainCases[] = {
    // No level of the kind: the search asks every decorator once and gives null; the removal
    // returns the argument unchanged. Levels of the other kind are passed over like plain
    // decorators, and a null argument is an empty chain.
    {"0", kNoLevel, "", kNoLevel, "0", kNoLevel, ""},
    {"T", kNoLevel, "-", 0, "T", kNoLevel, "-"},
    {"DOT", kNoLevel, "11-", 0, "DOT", kNoLevel, "11-"},
    {"DD0", kNoLevel, "11", 0, "DD0", kNoLevel, "11"},
    // The kind outermost: it is the result of the search without being asked for what it wraps;
    // the removal returns what it wraps and changes nothing, even when that is null.
    {"KT", 0, "0-", 1, "T", kNoLevel, "1-"},
    {"K0", 0, "0", kNoLevel, "0", kNoLevel, "1"},
    // The kind under one decorator: the search returns the inner level, not the decorator; the
    // removal makes the decorator wrap what the removed level wrapped, also when that is null.
    {"DKT", 1, "10-", 0, "DT", 0, "11-"},
    {"DK0", 1, "10", 0, "D0", 0, "11"},
    // Two of the kind: only the outer one is found or removed, and the walk stops at it.
    {"KDKT", 0, "000-", 1, "DKT", kNoLevel, "100-"},
    {"DKDKT", 1, "1000-", 0, "DDKT", 0, "1100-"},
    // Both kinds: for HPC this is the HPC transformator under an index-bounds checker; removing one
    // kind leaves the other in place, whichever is outside.
    {"OKT", 1, "10-", 0, "OT", 0, "11-"},
    {"KOT", 0, "00-", 1, "OT", kNoLevel, "10-"},
    {"DKOT", 1, "100-", 0, "DOT", 0, "110-"},
};

}  // namespace Tavix::Testing
