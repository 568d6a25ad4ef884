#include "src/elements/tle_corrections.hpp"

#include <string>
#include <utility>

#include "saal/Sgp4Prop.h"
#include "src/elements/angle_wrap.hpp"
#include "src/bodies/satellite.hpp"
#include "src/elements/equinoctial_elements.hpp"
#include "src/elements/keplerian_conversions.hpp"
#include "src/elements/saal_keplerian_array.hpp"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {
namespace {

constexpr std::size_t kMeanElementsSlot = 15;

// An SGP4 registration that lives for one call. The destructor removes it quietly on the way out of
// an abort; remove() is the normal exit, where a refused removal must be heard.
class TemporarySgp4Registration {
 public:
  // Registers the key, or leaves nothing registered when libsaal refuses (a key it already
  // propagates, among others): registered() says which.
  explicit TemporarySgp4Registration(int64_t key) {
    if (Sgp4InitSat(key) == 0) key_ = key;
  }
  TemporarySgp4Registration(const TemporarySgp4Registration&) = delete;
  TemporarySgp4Registration& operator=(const TemporarySgp4Registration&) = delete;
  ~TemporarySgp4Registration() {
    if (key_ != 0) (void)Sgp4RemoveSat(key_);
  }

  bool registered() const { return key_ != 0; }

  void remove() {
    if (Sgp4RemoveSat(std::exchange(key_, 0)) != 0) vb::abort(saal_last_error_text());
  }

 private:
  int64_t key_ = 0;
};

// One read of the mean elements; false (libsaal's text left pending) when libsaal refused.
bool read_mean_equinoctial(KeplerianType type, int64_t key, double ds50_utc, MeanEquinoctial& out) {
  out = {};
  if (type == KeplerianType::MeanBrouwerXP) {
    MeanEquinoctial osculating{};
    return XpGetNativeElts(key, ds50_utc, out.data(), osculating.data()) == 0;
  }
  std::array<double, 64> table{};
  if (Sgp4PropAll(key, 1, ds50_utc, table.data()) != 0) return false;
  const EquinoctialElements e = keplerian_to_equinoctial(from_saal_keplerian_slots(table.data() + kMeanElementsSlot));
  out = {e.a_f, e.a_g, e.chi, e.psi, e.mean_longitude, e.mean_motion};
  return true;
}

KeplerianElements keplerian_from_mean_equinoctial(const MeanEquinoctial& e) {
  return equinoctial_to_keplerian(EquinoctialElements{e[0], e[1], e[2], e[3], e[4], e[5]});
}

// A new registered set with the given one's identity, epoch and element-set type.
vb::Result<TLE> tle_with_elements(const TLE& tle, const KeplerianElements& elements,
                                  const ForceProperties& force_properties) {
  const KeplerianState state{elements, tle.keplerian_state.epoch, tle.keplerian_state.keplerian_type,
                             ReferenceFrame::TEME};
  return tle_new(tle.id, tle.norad_id, tle.name, tle.classification, tle.designator, state, force_properties);
}

// A column's perturbed set; libsaal refusing it is an internal abort.
TLE perturbed_set(const TLE& tle, const PerturbedColumn& column) {
  auto perturbed = tle_with_elements(tle, column.elements, column.force_properties);
  if (!perturbed.ok()) vb::abort(perturbed.error().message);
  return std::move(perturbed).value();
}

// The forward differences of one column; the perturbed values must cover the nominal ones.
void fill_difference_column(PartialsMatrix& partials, Eigen::Index column, const std::vector<double>& y,
                            const std::vector<double>& values, double step, const std::vector<bool>& wrapped_rows) {
  vb::expect(values.size() >= y.size(), "a perturbed prediction has fewer values than the nominal one");
  for (std::size_t k = 0; k < y.size(); ++k) {
    double difference = values[k] - y[k];
    if (k < wrapped_rows.size() && wrapped_rows[k]) difference = wrapped_degrees(difference);
    partials(static_cast<Eigen::Index>(k), column) = difference / step;
  }
}

}  // namespace

vb::Result<MeanEquinoctial> tle_mean_equinoctial(KeplerianType type, int64_t key, double ds50_utc) {
  MeanEquinoctial elements{};
  if (read_mean_equinoctial(type, key, ds50_utc, elements)) return elements;
  // Sets not yet registered with SGP4 are registered for the one read and removed again. A set that
  // is registered already failed for its own reason (its orbit cannot be propagated at that
  // instant): that text is the answer, and registering again would only be refused.
  const std::string first_failure = saal_last_error_text();
  TemporarySgp4Registration registration(key);
  if (!registration.registered()) {
    (void)saal_last_error_text();
    return vb::runtime_error(first_failure);
  }
  if (!read_mean_equinoctial(type, key, ds50_utc, elements)) {
    const std::string text = saal_last_error_text();
    registration.remove();
    return vb::runtime_error(text);
  }
  registration.remove();
  return elements;
}

vb::Result<TLE> tle_apply_correction(const TLE& tle, std::span<const double> delta, bool solve_drag,
                                     bool solve_srp) {
  // Every solve-for entry must be there: a short vector would otherwise take the SRP correction
  // from past its end.
  if (delta.size() < static_cast<std::size_t>(solve_for_count(solve_drag, solve_srp))) {
    vb::abort(kMatrixIndexOutOfBounds);
  }
  vb::Result<MeanEquinoctial> mean = tle_mean_equinoctial(tle.keplerian_state.keplerian_type, tle.key,
                                                          tle.keplerian_state.epoch.days_since_1950);
  if (!mean.ok()) return std::move(mean).error();
  MeanEquinoctial e = mean.value();
  for (std::size_t k = 0; k < 6; ++k) e[k] += delta[k];
  ForceProperties force_properties = tle.force_properties;
  if (solve_drag) force_properties.drag_coefficient += delta[6];
  if (solve_srp) force_properties.srp_coefficient += delta[solve_drag ? 7 : 6];
  return tle_with_elements(tle, keplerian_from_mean_equinoctial(e), force_properties);
}

vb::Result<std::vector<PerturbedColumn>> tle_perturbed_columns(const TLE& tle, bool solve_drag, bool solve_srp) {
  vb::Result<MeanEquinoctial> mean = tle_mean_equinoctial(tle.keplerian_state.keplerian_type, tle.key,
                                                          tle.keplerian_state.epoch.days_since_1950);
  if (!mean.ok()) return std::move(mean).error();
  const MeanEquinoctial& e = mean.value();
  std::vector<PerturbedColumn> columns;
  columns.reserve(static_cast<std::size_t>(solve_for_count(solve_drag, solve_srp)));
  for (std::size_t i = 0; i < 6; ++i) {
    MeanEquinoctial shifted = e;
    shifted[i] += kElementSteps[i];
    columns.push_back({keplerian_from_mean_equinoctial(shifted), tle.force_properties, kElementSteps[i]});
  }
  // The force-model columns perturb the set's own elements, not ones re-derived from SGP4.
  if (solve_drag) {
    ForceProperties force_properties = tle.force_properties;
    force_properties.drag_coefficient += kDragCoefficientStep;
    columns.push_back({tle.keplerian_state.elements, force_properties, kDragCoefficientStep});
  }
  if (solve_srp) {
    ForceProperties force_properties = tle.force_properties;
    force_properties.srp_coefficient += kSrpCoefficientStep;
    columns.push_back({tle.keplerian_state.elements, force_properties, kSrpCoefficientStep});
  }
  return columns;
}

vb::Result<PartialsMatrix> tle_jacobian(const TLE& tle, const PredictionFunction& predict, bool solve_drag,
                                        bool solve_srp, const std::vector<bool>& wrapped_rows) {
  Satellite nominal_satellite = satellite_from_tle(tle.clone());
  auto nominal = predict(nominal_satellite);
  nominal_satellite.release();
  if (!nominal.ok()) return std::move(nominal).error();
  const std::vector<double>& y = nominal.value();
  PartialsMatrix partials = PartialsMatrix::Zero(static_cast<Eigen::Index>(y.size()), solve_for_count(solve_drag, solve_srp));
  vb::Result<std::vector<PerturbedColumn>> columns = tle_perturbed_columns(tle, solve_drag, solve_srp);
  if (!columns.ok()) return std::move(columns).error();
  for (std::size_t i = 0; i < columns.value().size(); ++i) {
    const PerturbedColumn& column = columns.value()[i];
    // Each perturbed satellite lives only for its own prediction.
    Satellite satellite = satellite_from_tle(perturbed_set(tle, column));
    auto values = predict(satellite);
    satellite.release();
    if (!values.ok()) return std::move(values).error();
    fill_difference_column(partials, static_cast<Eigen::Index>(i), y, values.value(), column.step, wrapped_rows);
  }
  return partials;
}

vb::Result<PartialsMatrix> tle_jacobian_of_sets(const TLE& tle, const std::vector<double>& nominal,
                                                const SetsPrediction& predict_sets, bool solve_drag, bool solve_srp,
                                                const std::vector<bool>& wrapped_rows) {
  vb::Result<std::vector<PerturbedColumn>> columns = tle_perturbed_columns(tle, solve_drag, solve_srp);
  if (!columns.ok()) return std::move(columns).error();
  std::vector<InertialPropagator> sets;
  sets.reserve(columns.value().size());
  for (const PerturbedColumn& column : columns.value()) sets.push_back(InertialPropagator::from_tle(perturbed_set(tle, column)));
  std::vector<const InertialPropagator*> handed;
  for (const InertialPropagator& set : sets) handed.push_back(&set);
  auto predicted = predict_sets(handed);
  for (InertialPropagator& set : sets) set.release();
  if (!predicted.ok()) return std::move(predicted).error();
  vb::expect(predicted.value().size() == columns.value().size(), "a prediction missing for a perturbed set");
  PartialsMatrix partials = PartialsMatrix::Zero(static_cast<Eigen::Index>(nominal.size()),
                                                 static_cast<Eigen::Index>(columns.value().size()));
  for (std::size_t i = 0; i < columns.value().size(); ++i) {
    fill_difference_column(partials, static_cast<Eigen::Index>(i), nominal, predicted.value()[i],
                           columns.value()[i].step, wrapped_rows);
  }
  return partials;
}

}  // namespace vorantis
