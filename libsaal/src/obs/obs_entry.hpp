// The observation store: one entry per loaded card, never changed after it is added.
#pragma once

#include "common/key_store.hpp"
#include "obs/b3_observation.hpp"

namespace saal::obs {

using ObsStore = KeyStore<const B3Observation, StoreId::Obs>;

}  // namespace saal::obs
