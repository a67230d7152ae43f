// What libplist may be asked to build from one property list. Its readers
// are checked against these before they run, as they cannot be stopped
// once they do: the binary reader recurses per level of nesting and builds
// a shared object again for every reference to it, and the tree it hands
// back (or drops, when the list turns out bad) is freed recursively.
#pragma once

#include <cstdint>

namespace nsplist {

// Arrays and dictionaries inside one another, the outermost counted.
const uint64_t cMaxNesting = 512;

// Objects the reader makes, a shared one once for every reference to it,
// keys too. A real information file holds some hundreds; a list of more
// than this takes libplist long enough to hold up the pane, however it is
// written.
const uint64_t cMaxObjects = uint64_t(1) << 16;

// Bytes of texts and data the binary reader copies, counted as stored,
// again for every reference; four times what an information file may hold.
const uint64_t cMaxTextBytes = uint64_t(1) << 24;

// The XML reader looks each key up among those before it in its dictionary
// by a hash that chosen keys share; this bounds the pairs of keys within
// one dictionary, summed over all: one dictionary of 4096 keys, and small
// ones beside it.
const uint64_t cMaxKeyPairs = uint64_t(1) << 23;

} // namespace nsplist
