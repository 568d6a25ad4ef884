// Slots of libsaal's Keplerian element array: (a, e, i, M, node, perigee), km and degrees. Every
// conversion that reads or writes the array names its slots from here.
#pragma once

namespace saal::astro {

enum KepSlot { kA = 0, kE = 1, kI = 2, kM = 3, kNode = 4, kPerigee = 5 };

}  // namespace saal::astro
