#include "src/propagation/inertial_propagator.hpp"

#include <array>
#include <source_location>
#include <string>
#include <utility>

#include "saal/Sgp4Prop.h"
#include "src/elements/saal_keplerian_array.hpp"
#include "src/elements/tle_lines.hpp"
#include "src/propagation/sgp4_calls.hpp"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {
namespace {

// Where SGP4's full output holds its mean elements, in libsaal's Keplerian order.
constexpr std::size_t kMeanElementsSlot = 15;

// After a refused SGP4 call: the set's key goes back first, then the call ends with libsaal's text
// (read before the removal could replace it), reported at the caller's line.
[[noreturn]] void drop_and_abort(TLE& tle, std::source_location where = std::source_location::current()) {
  std::string text = saal_last_error_text();
  tle_drop(tle);
  vb::abort(text, where);
}

// SGP4 removal of a set, then its key handed back whatever the removal said.
void drop_registered(TLE& tle) {
  if (Sgp4RemoveSat(tle.key) != 0) drop_and_abort(tle);
  tle_drop(tle);
}

}  // namespace

InertialPropagator InertialPropagator::from_tle(TLE tle) {
  vb::Result<InertialPropagator> propagator = try_from_tle(std::move(tle));
  if (!propagator.ok()) vb::abort(propagator.error().message);
  return std::move(propagator).value();
}

vb::Result<InertialPropagator> InertialPropagator::try_from_tle(TLE tle) {
  if (Sgp4InitSat(tle.key) != 0) {
    std::string text = saal_last_error_text();
    tle_drop(tle);
    return vb::value_error(std::move(text));
  }
  InertialPropagator propagator;
  propagator.tle_ = std::move(tle);
  return propagator;
}

InertialPropagator::InertialPropagator(InertialPropagator&& other) noexcept : tle_(std::move(other.tle_)) {
  other.tle_.reset();
}

InertialPropagator& InertialPropagator::operator=(InertialPropagator&& other) noexcept {
  if (this != &other) {
    if (tle_) (void)Sgp4RemoveSat(tle_->key);
    tle_ = std::move(other.tle_);
    other.tle_.reset();
  }
  return *this;
}

InertialPropagator::~InertialPropagator() {
  // Quiet release for copies that never reached Python; the TLE's own destructor returns its key.
  if (tle_) (void)Sgp4RemoveSat(tle_->key);
}

InertialPropagator InertialPropagator::clone() const {
  if (!tle_) return InertialPropagator();
  return from_tle(tle_->clone());
}

void InertialPropagator::release() {
  if (!tle_) return;
  TLE tle = std::move(*tle_);
  tle_.reset();
  drop_registered(tle);
}

std::optional<CartesianState> InertialPropagator::state_at(const Epoch& epoch) const {
  if (!tle_) vb::abort(kOsculatingNotImplemented);
  const vb::Result<double> utc = epoch_utc_days(epoch);
  if (!utc.ok()) return std::nullopt;
  std::array<double, 3> position{}, velocity{};
  if (Sgp4PropDs50UtcPosVel(tle_->key, utc.value(), position.data(), velocity.data()) != 0) {
    (void)saal_last_error_text();
    return std::nullopt;
  }
  return CartesianState{as_vector(position), as_vector(velocity), epoch, ReferenceFrame::TEME};
}

KeplerianState mean_state_from_sgp4_output(const double* out, const Epoch& epoch, KeplerianType type) {
  return KeplerianState{from_saal_keplerian_slots(out + kMeanElementsSlot), epoch, type, ReferenceFrame::TEME};
}

std::optional<KeplerianState> InertialPropagator::keplerian_state_at(const Epoch& epoch) const {
  if (!tle_) vb::abort(kOsculatingNotImplemented);
  const vb::Result<double> utc = epoch_utc_days(epoch);
  if (!utc.ok()) return std::nullopt;
  auto out = sgp4_prop_all(tle_->key, utc.value());
  if (!out.ok()) return std::nullopt;
  return mean_state_from_sgp4_output(out.value().data(), epoch, tle_->keplerian_state.keplerian_type);
}

vb::Result<void> InertialPropagator::reepoch(const Epoch& epoch) {
  if (!tle_) return vb::value_error(kOsculatingNotImplemented);
  vb::Result<double> utc = epoch_utc_days(epoch);
  if (!utc.ok()) return std::move(utc).error();
  auto lines = sgp4_reepoch_tle(tle_->key, utc.value());
  if (!lines.ok()) return std::move(lines).error();
  auto parsed = tle_parse_lines(lines.value().first, lines.value().second);
  if (!parsed.ok()) return std::move(parsed).error();
  InertialPropagator replacement = from_tle(std::move(parsed).value());
  // The new set goes in before the old one is removed: a refused removal aborts, and the
  // propagator must then still hold a registered set rather than none.
  TLE old = std::move(*tle_);
  tle_ = std::move(replacement.tle_);
  replacement.tle_.reset();
  drop_registered(old);
  return {};
}

vb::Result<InertialPropagator> InertialPropagator::propagate_to_tle(const Epoch& epoch) const {
  if (!tle_) return vb::value_error(kOsculatingNotImplemented);
  vb::Result<double> utc = epoch_utc_days(epoch);
  if (!utc.ok()) return std::move(utc).error();
  auto out = sgp4_prop_all(tle_->key, utc.value());
  if (!out.ok()) return std::move(out).error();
  // A set's epoch is a UTC day count: the new set is labelled with the instant's UTC count, which
  // is what its lines and libsaal will read.
  const Epoch set_epoch{utc.value(), TimeSystem::UTC};
  KeplerianState state =
      mean_state_from_sgp4_output(out.value().data(), set_epoch, tle_->keplerian_state.keplerian_type);
  auto tle = tle_new(tle_->id, tle_->norad_id, tle_->name, tle_->classification, tle_->designator, state,
                     tle_->force_properties);
  if (!tle.ok()) return std::move(tle).error();
  return from_tle(std::move(tle).value());
}

}  // namespace vorantis
