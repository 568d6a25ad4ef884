#include "src/bodies/close_approach_candidates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "src/foundation/cancellation.hpp"
#include "src/foundation/thread_pool.hpp"
#include "src/ephemeris/close_approach_grid.hpp"
#include "src/propagation/inertial_propagator_states.hpp"
#include "src/time/time_span_units.hpp"

// Why no pair that can come within the threshold is left out.
//
// Each member is placed by SGP4 at the instants of its speed class, s_0 = start, s_m = start + m h,
// ..., the last one at the end, so every instant t lies within w = h / 2 (and a little) of one of
// them. Over |t - s| <= W a member's SGP4 path stays within
//     sigma(W) = 1/2 A W^2 + dv W + 1/2 + 2 e
// of the straight line r + v (t - s) from its state at s, where A bounds its acceleration, dv how far
// SGP4's velocity may differ from the rate of its positions and e its measured interpolation error
// (the 1/2 km and 2 e the slack of reading interpolated ephemerides, which keeps the test
// conservative for any source the search may read). Two members a and b can therefore only meet a
// distance d near u's instant t (within u's window w) if the straight line between u's state at t
// and b's line drawn from its own nearest instant s comes within
//     reach = d + sigma_u(w) + sigma_b(|t - s| + w)
// somewhere in the window: that is the sieve's test (sieve_may_come_within), for members of one
// class at one instant (s = t) as for members of different classes.
//
// A class's members are filed at each of its instants in cells of size d + 2 S + 2 V w, where V is
// the class's speed bound and S its slack bound: neither depends on any member's states (only at an
// instant where a member outruns its class's bound, by what its sampled speeds missed, do that
// instant's cells widen to it). Two members of the class the sieve could keep are then no further
// apart than one cell, so neighbouring cells hold them. A member of a faster class looks, at each of
// its own instants, into the cells of each slower class at that class's nearest instant, as far as
// the sieve's reach and both speeds can carry the pair; it pays for that itself. A member that fits
// no class (its slack over its window is beyond the class's bound, or it is too far out for the
// cells) is an outlier: over each of its own steps its radii are bounded by the two-body apsides of
// its states at the step's ends (its velocities give its orbit's size and shape even where they are
// no guide to its motion along it), and it is kept with every member whose radii there come within
// the threshold of those, so a set run away to millions of km is set aside on that bound alone.
// Where a member's radii over a ten-minute step of the scan (from its samples, the two-body arc and
// the perturbation bound) come within the threshold of no other member's, it is not placed around
// that step at all: no pair of it can come near there. Each kept pair records the scan samples
// around the window of the instant it was kept at, and only those runs are searched.
namespace vorantis {
namespace {

// How far, in km, a member moves between its instants (unless the threshold is larger): cells stay
// a few hundred km wide, where a catalog of 20,000 low orbits has a handful of neighbours per member,
// while SGP4 is asked for few enough states.
constexpr double kTravelPerGridStep = 150.0;
constexpr double kShortestGridStep = 1.0;   // seconds
constexpr double kLongestGridStep = 600.0;  // seconds: the scan's own step
// Speed classes: class c holds members up to kClassSpeed 2^(c/2) km/s, sampled speeds taken a few
// percent high for what the samples miss. Low orbits (up to 7.96 km/s sampled) share class 0.
constexpr double kClassSpeed = 8.2;
constexpr double kSampledSpeedMargin = 1.03;
// A class's slack bound, as a part of the travel; a member with more is an outlier.
constexpr double kSlackShareOfTravel = 0.05;
// A member further out than this (km) is an outlier: well inside the cells' reach, and beyond any
// orbit that stays bound to the Earth.
constexpr double kFarthestFiled = 1e7;
// An outlier's radii over a step are taken 2% beyond its two-body apsides (ten times what SGP4's
// short-period terms move the radius in low orbit), and kApsisMarginKm km more.
constexpr double kApsisMargin = 0.98;
constexpr double kApsisMarginKm = 1.0;
constexpr double kGravity = 398600.8;  // km^3/s^2, SGP4's WGS-72
// States held at once: a window of instants for every member (48 bytes each).
constexpr std::size_t kStatesPerWindow = std::size_t{1} << 19;
// Instants per libsaal call at least (a deep-space set walks its resonance from epoch once per
// call), and the pieces a member's instants in one window are cut into at most.
constexpr std::size_t kInstantsPerCall = 8192;
constexpr std::size_t kCallsPerWindow = 16;
// Members per libsaal call: cut by index, never by the pool, so the states do not depend on it.
constexpr std::size_t kMembersPerCall = 32;
// Tasks run between two merges of what they kept, and the tasks a class's instants in one window
// of samples are cut into: few enough merges, and pairs held at once of at most 16 tasks.
constexpr std::size_t kTasksPerMerge = 16;
constexpr std::size_t kTasksPerClass = 64;
// Pairs a task keeps before joining them with what it kept before, and pairs of several tasks
// merged at once.
constexpr std::size_t kKeptBeforeJoin = 4096;
constexpr std::size_t kKeptPerMerge = std::size_t{1} << 18;
// A class of this many members or fewer pairs them all without a grid.
constexpr std::size_t kGridlessMembers = 16;
// Slack on the windows for the rounding of day counts (relative, and seconds).
constexpr double kWindowSlack = 1e-9;
constexpr double kWindowSlackSeconds = 1e-3;

// A pair kept at one instant, with the run of scan samples around that instant's window.
struct Kept {
  uint32_t primary, secondary, first, last;
  auto operator<=>(const Kept&) const = default;
};

Kept kept_pair(std::size_t a, std::size_t b, const SampleRun& run) {
  return Kept{static_cast<uint32_t>(std::min(a, b)), static_cast<uint32_t>(std::max(a, b)),
              static_cast<uint32_t>(run.first), static_cast<uint32_t>(run.last)};
}

double with_slack(double km) { return km * (1.0 + kWindowSlack) + 1e-6; }
double window_of(double step_seconds) { return 0.5 * step_seconds * (1.0 + kWindowSlack) + kWindowSlackSeconds; }

// The instants of one class over one window of samples: start + m h, the last one the end itself.
struct GridTimes {
  double start = 0.0;
  double end = 0.0;
  double step = 0.0;  // days
  std::size_t last = 0;
  double time(std::size_t m) const { return m >= last ? end : start + static_cast<double>(m) * step; }
  std::size_t count() const { return last + 1; }
  // The instant nearest t (the earlier of two as near).
  std::size_t nearest(double t) const {
    const double k = std::round((t - start) / step);
    std::size_t m = k <= 0.0 ? 0 : std::min(last, static_cast<std::size_t>(k));
    while (m > 0 && std::abs(time(m - 1) - t) <= std::abs(time(m) - t)) --m;
    while (m < last && std::abs(time(m + 1) - t) < std::abs(time(m) - t)) ++m;
    return m;
  }
};

GridTimes grid_times(double start, double end, double step_days) {
  GridTimes grid{start, end, step_days, 0};
  if (end > start) grid.last = static_cast<std::size_t>(std::ceil((end - start) / step_days));
  // Rounding may leave the last regular instant at the end already.
  while (grid.last > 1 && !(grid.start + static_cast<double>(grid.last - 1) * step_days < grid.end)) --grid.last;
  return grid;
}

// A speed class: its step, window and speed bound, and the members it files.
struct SpeedClass {
  double step = 0.0;    // seconds
  double window = 0.0;  // seconds
  double speed = 0.0;   // km/s
  double slack = 0.0;   // km, the bound on its members' sigma(window)
  std::vector<uint32_t> members;  // ascending
  std::vector<double> slacks;     // each member's sieve_slack over the class's window
};

// Where the classes of one screening start and end, for a travel per step.
struct ClassRange {
  int slowest = 0;
  int fastest = 0;
};

double class_speed(int c) { return kClassSpeed * std::exp2(0.5 * c); }

ClassRange class_range(double travel) {
  // The slowest class steps no longer than the scan, the fastest no shorter than a second.
  return ClassRange{static_cast<int>(std::ceil(2.0 * std::log2(travel / kLongestGridStep / kClassSpeed))),
                    static_cast<int>(std::floor(2.0 * std::log2(travel / kShortestGridStep / kClassSpeed)))};
}

// The class of a member with the given sampled speed; above the range's top, the top.
int class_of(double fastest, const ClassRange& range) {
  const double wanted = 2.0 * std::log2(fastest * kSampledSpeedMargin / kClassSpeed);
  if (!(wanted > range.slowest)) return range.slowest;  // NaN and 0 included
  if (!(wanted <= range.fastest)) return range.fastest;
  return std::max(range.slowest, static_cast<int>(std::ceil(wanted)));
}

// The scan samples first..last that enclose [lo, hi] (day counts), within the block.
SampleRun run_around(const CloseApproachScan& scan, const SampleRun& block, double lo, double hi) {
  const auto index_near = [&](double t) {
    const double k = std::floor((t - scan.start) / kCloseApproachStep);
    return k <= static_cast<double>(block.first)
               ? block.first
               : std::min(block.last, static_cast<std::size_t>(k));
  };
  std::size_t first = index_near(lo);
  while (first > block.first && scan.time(first) > lo) --first;
  while (first < block.last && scan.time(first + 1) <= lo) ++first;
  std::size_t last = std::max(first, index_near(hi));
  while (last < block.last && scan.time(last) < hi) ++last;
  while (last > first && scan.time(last - 1) >= hi) --last;
  return SampleRun{first, last};
}

// Sorts the kept runs from `from` on, merges them with the sorted ones before, and joins those of
// one pair that touch (they share a sample, and every sample is searched once) or overlap. A pair
// that stays near for a long time, such as two members of a formation, keeps one run rather than
// one per instant.
void merge_runs(std::vector<Kept>& kept, std::size_t from) {
  const auto middle = kept.begin() + static_cast<std::ptrdiff_t>(from);
  std::sort(middle, kept.end());
  std::inplace_merge(kept.begin(), middle, kept.end());
  auto out = kept.begin();
  for (auto k = kept.begin(); k != kept.end(); ++k) {
    if (out != kept.begin()) {
      Kept& last = *(out - 1);
      if (last.primary == k->primary && last.secondary == k->secondary && k->first <= last.last) {
        last.last = std::max(last.last, k->last);
        continue;
      }
    }
    *out++ = *k;
  }
  kept.erase(out, kept.end());
}

std::vector<CandidatePair> candidate_pairs(const std::vector<Kept>& kept) {
  std::vector<CandidatePair> pairs;
  for (const Kept& k : kept) {
    if (pairs.empty() || pairs.back().primary != k.primary || pairs.back().secondary != k.secondary)
      pairs.push_back(CandidatePair{k.primary, k.secondary, {}});
    pairs.back().runs.push_back(SampleRun{k.first, k.last});
  }
  return pairs;
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

bool finite_point(const EphemerisPoint& p) {
  return std::isfinite(p.position[0]) && std::isfinite(p.position[1]) && std::isfinite(p.position[2]) &&
         std::isfinite(p.velocity[0]) && std::isfinite(p.velocity[1]) && std::isfinite(p.velocity[2]);
}

// The radii a member can reach over a window of samples (km).
struct RadiusRange {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  void add(double lo, double hi) {
    lowest = std::min(lowest, lo);
    highest = std::max(highest, hi);
  }
  bool near(const RadiusRange& other, double d) const {
    return !(lowest - d > other.highest || other.lowest - d > highest);
  }
};

// An outlier's step range is NaN where a state is missing.
bool known(const RadiusRange& range) { return range.lowest == range.lowest; }

// The perigee and apogee radii of the two-body orbit through a state; 0 to infinity when it is not an
// ellipse, NaN without a state.
RadiusRange two_body_apsides(const EphemerisPoint& state) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (!finite_point(state)) return RadiusRange{nan, nan};
  const auto& r = state.position;
  const auto& v = state.velocity;
  const double radius = vector_length(r), v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  const double inverse_a = 2.0 / radius - v2 / kGravity;
  std::array<double, 3> e;
  for (int k = 0; k < 3; ++k) e[k] = ((v2 - kGravity / radius) * r[k] - rv * v[k]) / kGravity;
  const double eccentricity = vector_length(e);
  if (!(inverse_a > 0.0) || !(eccentricity < 1.0) || !std::isfinite(inverse_a))
    return RadiusRange{0.0, std::numeric_limits<double>::infinity()};
  return RadiusRange{(1.0 - eccentricity) / inverse_a, (1.0 + eccentricity) / inverse_a};
}

// The radii over a step from the apsides at its two ends: their extremes, widened by how far they
// moved over the step and by the margins.
RadiusRange widened(const RadiusRange& a, const RadiusRange& b) {
  if (!known(a) || !known(b)) return RadiusRange{a.lowest + b.lowest, a.lowest + b.lowest};
  const double lowest = std::min(a.lowest, b.lowest) - std::abs(a.lowest - b.lowest);
  const double top = std::max(a.highest, b.highest);
  const double highest = std::isfinite(top) ? top + std::abs(a.highest - b.highest)
                                            : std::numeric_limits<double>::infinity();
  return RadiusRange{std::max(0.0, lowest * kApsisMargin - kApsisMarginKm),
                     highest / kApsisMargin + kApsisMarginKm};
}

const EphemerisPoint kNowhere{{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}, {0.0, 0.0, 0.0}};

// The screening of one block of the scan.
class Screening {
 public:
  Screening(std::span<const ScreenedMember> members, const CloseApproachScan& scan, SampleRun block, double threshold)
      : members_(members), scan_(scan), block_(block), threshold_(threshold),
        travel_(std::max(kTravelPerGridStep, threshold)) {}

  std::vector<CandidatePair> run() {
    sort_members();
    for (std::size_t first = block_.first; first < block_.last;) {
      const std::size_t last = std::min(block_.last, first + samples_per_window());
      screen_window(SampleRun{first, last});
      first = last;
    }
    if (block_.first == block_.last) screen_window(block_);
    std::vector<std::pair<uint32_t, SampleRun>> everywhere;
    for (uint32_t u : unbounded_) everywhere.emplace_back(u, block_);
    pair_with_everyone(everywhere);
    return candidate_pairs(kept_);
  }

 private:
  // Where a member is placed: its class (or its outlier slot) and its place there.
  struct Placement {
    bool placed = false;  // false for a track the sieve cannot bound
    bool outlier = false;
    uint32_t group = 0;  // the class's index, or the outlier's
    uint32_t local = 0;  // within the class
  };
  struct Outlier {
    uint32_t member = 0;
    double step = 0.0, window = 0.0;  // seconds
  };
  // One window's instants and states.
  struct ClassStates {
    GridTimes times;
    std::vector<EphemerisPoint> states;  // instant-major
  };

  void sort_members() {
    const ClassRange range = class_range(travel_);
    const int count = range.fastest - range.slowest + 1;
    classes_.assign(static_cast<std::size_t>(count), SpeedClass{});
    for (int c = 0; c < count; ++c) {
      SpeedClass& sc = classes_[static_cast<std::size_t>(c)];
      sc.speed = class_speed(range.slowest + c);
      sc.step = std::clamp(travel_ / sc.speed, kShortestGridStep, kLongestGridStep);
      sc.window = window_of(sc.step);
      sc.slack = kSlackShareOfTravel * travel_;
    }
    placement_.assign(members_.size(), Placement{});
    for (std::size_t i = 0; i < members_.size(); ++i) {
      const SieveTrack& track = members_[i].track;
      if (!sieve_bounded(track)) {
        unbounded_.push_back(static_cast<uint32_t>(i));
        continue;
      }
      const int c = class_of(track.fastest, range) - range.slowest;
      SpeedClass& sc = classes_[static_cast<std::size_t>(c)];
      const bool fits = track.fastest * kSampledSpeedMargin <= sc.speed &&
                        sieve_slack(track, sc.window) <= sc.slack && track.farthest <= kFarthestFiled;
      if (fits) {
        placement_[i] = Placement{true, false, static_cast<uint32_t>(c), static_cast<uint32_t>(sc.members.size())};
        sc.members.push_back(static_cast<uint32_t>(i));
        sc.slacks.push_back(sieve_slack(track, sc.window));
      } else {
        placement_[i] = Placement{true, true, static_cast<uint32_t>(outliers_.size()), 0};
        outliers_.push_back(Outlier{static_cast<uint32_t>(i), sc.step, sc.window});
      }
    }
    widest_window_ = 0.0;
    for (const SpeedClass& sc : classes_)
      if (!sc.members.empty()) widest_window_ = std::max(widest_window_, sc.window);
    for (const Outlier& o : outliers_) widest_window_ = std::max(widest_window_, o.window);
  }

  // Scan steps per window, so that the states of every member at its instants fit kStatesPerWindow.
  std::size_t samples_per_window() const {
    double per_sample = 0.0;
    for (const SpeedClass& sc : classes_)
      per_sample += static_cast<double>(sc.members.size()) * (kLongestGridStep / sc.step + 1.0);
    for (const Outlier& o : outliers_) per_sample += kLongestGridStep / o.step + 1.0;
    const double samples = std::floor(static_cast<double>(kStatesPerWindow) / std::max(1.0, per_sample));
    return static_cast<std::size_t>(std::max(1.0, samples));
  }

  // Members first..first + size of a group at those instants of the window where one of them is
  // active, into the group's states (instant-major over all n of its members); the others stay
  // kNowhere. Where SGP4 gives no finite state, (member, instant) goes to `failed`.
  void place(std::span<const uint32_t> group, std::span<const InertialPropagator* const> propagators,
             std::size_t first, std::size_t size, SampleRun instants_of_call, ClassStates& out,
             std::vector<std::pair<uint32_t, uint32_t>>& failed) const {
    const std::size_t n = propagators.size();
    std::vector<double> times;
    std::vector<uint32_t> instants;
    for (std::size_t m = instants_of_call.first; m < instants_of_call.last; ++m) {
      const double t = out.times.time(m);
      const std::size_t step = step_of(t);
      bool wanted = false;
      for (std::size_t k = first; !wanted && k < first + size; ++k) wanted = active(group[k], step);
      if (!wanted) continue;
      times.push_back(t);
      instants.push_back(static_cast<uint32_t>(m));
    }
    if (times.empty()) return;
    const std::vector<std::optional<CartesianState>> found =
        inertial_propagators_states_at(propagators.subspan(first, size), times);
    for (std::size_t k = 0; k < size; ++k)
      for (std::size_t q = 0; q < times.size(); ++q) {
        const std::optional<CartesianState>& state = found[k * times.size() + q];
        const EphemerisPoint point = state ? EphemerisPoint{as_array(state->position), as_array(state->velocity)} : kNowhere;
        if (finite_point(point)) out.states[instants[q] * n + first + k] = point;
        else failed.emplace_back(group[k], instants[q]);
      }
  }

  // Every placed member at its own instants over the window.
  void place_all() {
    struct Call {
      std::size_t group, first, size;  // group: a class, or classes_.size() + an outlier
      SampleRun instants;              // first..last - 1
    };
    // A few members over a long window are cut in time too, so that every core gets a share.
    const auto cut = [&](std::size_t group, std::size_t first, std::size_t size, std::size_t count,
                         std::vector<Call>& calls) {
      const std::size_t per_call = std::max(kInstantsPerCall, (count + kCallsPerWindow - 1) / kCallsPerWindow);
      for (std::size_t m = 0; m < count; m += per_call)
        calls.push_back(Call{group, first, size, SampleRun{m, std::min(count, m + per_call)}});
    };
    std::vector<Call> calls;
    std::vector<std::vector<const InertialPropagator*>> propagators(classes_.size() + outliers_.size());
    std::vector<std::vector<uint32_t>> outlier_groups(outliers_.size());
    for (std::size_t c = 0; c < classes_.size(); ++c) {
      const std::vector<uint32_t>& members = classes_[c].members;
      class_states_[c].states.assign(members.size() * class_states_[c].times.count(), kNowhere);
      for (uint32_t i : members) propagators[c].push_back(members_[i].propagator);
      for (std::size_t first = 0; first < members.size(); first += kMembersPerCall)
        cut(c, first, std::min(kMembersPerCall, members.size() - first), class_states_[c].times.count(), calls);
    }
    for (std::size_t o = 0; o < outliers_.size(); ++o) {
      outlier_states_[o].states.assign(outlier_states_[o].times.count(), kNowhere);
      propagators[classes_.size() + o].push_back(members_[outliers_[o].member].propagator);
      outlier_groups[o].push_back(outliers_[o].member);
      cut(classes_.size() + o, 0, 1, outlier_states_[o].times.count(), calls);
    }
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> failed(calls.size());
    vb::pool::parallel_for(calls.size(), [&](std::size_t k) {
      vb::cancellation::stop_point();
      const Call& call = calls[k];
      const bool of_class = call.group < classes_.size();
      ClassStates& out = of_class ? class_states_[call.group] : outlier_states_[call.group - classes_.size()];
      const std::vector<uint32_t>& group = of_class ? classes_[call.group].members : outlier_groups[call.group - classes_.size()];
      place(group, propagators[call.group], call.first, call.size, call.instants, out, failed[k]);
    });
    unplaced_.clear();
    for (const auto& f : failed) unplaced_.insert(unplaced_.end(), f.begin(), f.end());
  }

  // The step of the scan that holds t, within the window.
  std::size_t step_of(double t) const {
    const double k = std::floor((t - scan_.start) / kCloseApproachStep);
    const std::size_t last_step = window_.last > window_.first ? window_.last - 1 : window_.first;
    return k <= static_cast<double>(window_.first) ? window_.first : std::min(last_step, static_cast<std::size_t>(k));
  }

  // Whether the member is looked at around the step: its radii come within the threshold of another
  // member's over it or a step beside it (an instant's window reaches at most half a step into the next).
  bool active(uint32_t member, std::size_t step) const {
    if (active_.empty()) return true;
    const std::size_t steps = active_steps_;
    const std::size_t k = step - window_.first;
    const char* row = active_.data() + static_cast<std::size_t>(member) * steps;
    return row[k] || (k > 0 && row[k - 1]) || (k + 1 < steps && row[k + 1]);
  }

  // For every step of the window, which placed members' radii come within the threshold of another's.
  void mark_active() {
    active_.clear();
    bool known = false;
    for (std::size_t i = 0; i < members_.size() && !known; ++i) known = placement_[i].placed && members_[i].stepwise;
    if (!known) return;
    active_steps_ = std::max<std::size_t>(1, window_.last - window_.first);
    active_.assign(members_.size() * active_steps_, 0);
    vb::pool::parallel_for(active_steps_, [&](std::size_t k) {
      const std::size_t step = window_.first + k - block_.first;
      std::vector<std::pair<RadiusBounds, uint32_t>> radii;
      for (std::size_t i = 0; i < members_.size(); ++i) {
        if (!placement_[i].placed) continue;
        const std::span<const RadiusBounds> own = members_[i].step_radii;
        if (!members_[i].stepwise) radii.emplace_back(RadiusBounds{}, static_cast<uint32_t>(i));
        else if (step < own.size()) radii.emplace_back(own[step], static_cast<uint32_t>(i));
      }
      // Sorted by the lowest radius, a member's range meets another's if it meets the highest of those
      // before it or the lowest of those after it. A NaN bound sorts first and meets everything.
      const auto low = [](const RadiusBounds& b) { return b.lowest == b.lowest ? b.lowest : -1.0; };
      std::sort(radii.begin(), radii.end(), [&](const auto& a, const auto& b) {
        return std::pair(low(a.first), a.second) < std::pair(low(b.first), b.second);
      });
      double highest_before = -std::numeric_limits<double>::infinity();
      for (std::size_t q = 0; q < radii.size(); ++q) {
        const RadiusBounds& b = radii[q].first;
        const double hi = b.highest == b.highest ? b.highest : std::numeric_limits<double>::infinity();
        const bool before = !(low(b) - threshold_ > highest_before);
        const bool after = q + 1 < radii.size() && !(low(radii[q + 1].first) - threshold_ > hi);
        if (before || after) active_[radii[q].second * active_steps_ + k] = 1;
        highest_before = std::max(highest_before, hi);
      }
    });
  }

  void screen_window(SampleRun window) {
    const double t0 = scan_.time(window.first), t1 = scan_.time(window.last);
    class_states_.assign(classes_.size(), ClassStates{});
    for (std::size_t c = 0; c < classes_.size(); ++c)
      class_states_[c].times = grid_times(t0, t1, classes_[c].step * kDaysPerSecond);
    outlier_states_.assign(outliers_.size(), ClassStates{});
    for (std::size_t o = 0; o < outliers_.size(); ++o)
      outlier_states_[o].times = grid_times(t0, t1, outliers_[o].step * kDaysPerSecond);
    window_ = window;
    mark_active();
    place_all();
    outlier_steps();
    radius_ranges();
    pair_where_unplaced();

    // Runs of a class's instants, then one task per outlier.
    struct Task {
      uint32_t group, first, last;  // a class and its instants first..last - 1, or an outlier
    };
    std::vector<Task> tasks;
    for (std::size_t c = 0; c < classes_.size(); ++c) {
      if (classes_[c].members.empty()) continue;
      const std::size_t count = class_states_[c].times.count();
      const std::size_t per_task = (count + kTasksPerClass - 1) / kTasksPerClass;
      for (std::size_t m = 0; m < count; m += per_task)
        tasks.push_back(Task{static_cast<uint32_t>(c), static_cast<uint32_t>(m),
                             static_cast<uint32_t>(std::min(count, m + per_task))});
    }
    const auto outlier_task = static_cast<uint32_t>(classes_.size());
    for (std::size_t o = 0; o < outliers_.size(); ++o) tasks.push_back(Task{outlier_task, static_cast<uint32_t>(o), 0});
    std::vector<std::vector<Kept>> found(std::min(kTasksPerMerge, tasks.size()));
    for (std::size_t first = 0; first < tasks.size(); first += kTasksPerMerge) {
      const std::size_t size = std::min(kTasksPerMerge, tasks.size() - first);
      vb::pool::parallel_for(size, [&](std::size_t k) {
        std::vector<Kept>& out = found[k];
        out.clear();
        const Task& task = tasks[first + k];
        if (task.group == outlier_task) {
          vb::cancellation::stop_point();
          sieve_outlier(task.first, out);
          merge_runs(out, 0);
          return;
        }
        // What the task keeps stays joined as it goes, so it holds about one run per pair.
        std::size_t joined = 0;
        for (uint32_t m = task.first; m < task.last; ++m) {
          vb::cancellation::stop_point();
          sieve_class_instant(task.group, m, out);
          if (out.size() - joined > kKeptBeforeJoin) {
            merge_runs(out, joined);
            joined = out.size();
          }
        }
        merge_runs(out, joined);
      });
      // The tasks' pairs, each task's already joined, in one merge; where they are many (a threshold
      // that keeps most pairs), one task's at a time, so the merge holds little beside them.
      std::size_t total = 0;
      for (std::size_t k = 0; k < size; ++k) total += found[k].size();
      const std::size_t per_merge = total <= kKeptPerMerge ? size : 1;
      for (std::size_t k = 0; k < size; k += per_merge) {
        const std::size_t before = kept_.size();
        for (std::size_t q = k; q < std::min(size, k + per_merge); ++q) {
          kept_.insert(kept_.end(), found[q].begin(), found[q].end());
          if (found[q].capacity() > kKeptBeforeJoin * 4) found[q] = {};
        }
        merge_runs(kept_, before);
      }
    }
  }

  const EphemerisPoint& state_of(uint32_t member, std::size_t m) const {
    const Placement& p = placement_[member];
    if (p.outlier) return outlier_states_[p.group].states[m];
    return class_states_[p.group].states[m * classes_[p.group].members.size() + p.local];
  }
  const GridTimes& times_of(uint32_t member) const {
    const Placement& p = placement_[member];
    return p.outlier ? outlier_states_[p.group].times : class_states_[p.group].times;
  }
  double window_of_member(uint32_t member) const {
    const Placement& p = placement_[member];
    return p.outlier ? outliers_[p.group].window : classes_[p.group].window;
  }

  // An outlier's SGP4 velocities may be no guide to its motion along its orbit (a set whose decay
  // term has run its orbit away turns through it far faster than its velocity says), but the
  // orbit's size and shape they give hold: SGP4 moves a set along an ellipse whose elements change
  // smoothly with time. Over each of its steps an outlier's radius is bounded by the two-body
  // apsides of its states at the step's two ends, widened by their change over the step and by a
  // margin for SGP4's short-period terms.
  void outlier_steps() {
    steps_.assign(outliers_.size(), {});
    std::vector<std::vector<char>> failed(outliers_.size());
    for (std::size_t o = 0; o < outliers_.size(); ++o) failed[o].assign(outlier_states_[o].times.count(), 0);
    for (const auto& [member, m] : unplaced_)
      if (placement_[member].outlier) failed[placement_[member].group][m] = 1;
    vb::pool::parallel_for(outliers_.size(), [&](std::size_t o) {
      const ClassStates& own = outlier_states_[o];
      const std::size_t count = own.times.count();
      std::vector<RadiusRange>& out = steps_[o];
      // An end not placed for want of company makes the step one with no radii at all: the
      // outlier is near no one there.
      std::vector<RadiusRange> apsides(count);
      for (std::size_t m = 0; m < count; ++m)
        apsides[m] = failed[o][m] || finite_point(own.states[m]) ? two_body_apsides(own.states[m]) : RadiusRange{};
      if (count == 1) {
        out.push_back(apsides[0].lowest > apsides[0].highest ? RadiusRange{} : widened(apsides[0], apsides[0]));
        return;
      }
      for (std::size_t m = 0; m + 1 < count; ++m) {
        const bool alone = apsides[m].lowest > apsides[m].highest || apsides[m + 1].lowest > apsides[m + 1].highest;
        out.push_back(alone && known(apsides[m]) && known(apsides[m + 1]) ? RadiusRange{}
                                                                          : widened(apsides[m], apsides[m + 1]));
      }
    });
  }

  // Each placed member's radii over the window, and each class's.
  // Only outliers and members of different classes are compared by their radii.
  void radius_ranges() {
    std::size_t filled = 0;
    for (const SpeedClass& sc : classes_) filled += sc.members.empty() ? 0 : 1;
    if (outliers_.empty() && filled < 2) return;
    ranges_.assign(members_.size(), RadiusRange{});
    for (std::size_t o = 0; o < outliers_.size(); ++o)
      for (const RadiusRange& step : steps_[o])
        if (known(step)) ranges_[outliers_[o].member].add(step.lowest, step.highest);
    // A class's states lie instant by instant: each worker takes a run of members through all instants.
    constexpr std::size_t kRun = 64;
    for (std::size_t c = 0; c < classes_.size(); ++c) {
      const SpeedClass& sc = classes_[c];
      const ClassStates& cs = class_states_[c];
      const std::size_t n = sc.members.size();
      vb::pool::parallel_for((n + kRun - 1) / kRun, [&](std::size_t run) {
        const std::size_t first = run * kRun, last = std::min(n, first + kRun);
        for (std::size_t m = 0; m < cs.times.count(); ++m)
          for (std::size_t k = first; k < last; ++k) {
            const EphemerisPoint& p = cs.states[m * n + k];
            if (!finite_point(p)) continue;
            const uint32_t member = sc.members[k];
            const double r = vector_length(p.position);
            const double reach = vector_length(p.velocity) * sc.window + sieve_slack(members_[member].track, sc.window);
            ranges_[member].add(r - reach, r + reach);
          }
      });
    }
    class_ranges_.assign(classes_.size(), RadiusRange{});
    for (std::size_t c = 0; c < classes_.size(); ++c)
      for (uint32_t i : classes_[c].members) class_ranges_[c].add(ranges_[i].lowest, ranges_[i].highest);
  }

  // A member SGP4 cannot place at one of its instants is searched with every other member over the
  // samples around that instant, as far as any other member's window reaches past its own.
  void pair_where_unplaced() {
    std::vector<std::pair<uint32_t, SampleRun>> unplaced;
    for (const auto& [member, m] : unplaced_) {
      if (placement_[member].outlier) continue;  // its steps tell
      const double reach = (window_of_member(member) + widest_window_) * kDaysPerSecond;
      const double t = times_of(member).time(m);
      unplaced.emplace_back(member, run_around(scan_, window_, t - reach, t + reach));
    }
    for (std::size_t o = 0; o < outliers_.size(); ++o) {
      const GridTimes& times = outlier_states_[o].times;
      const double reach = (outliers_[o].window + widest_window_) * kDaysPerSecond;
      for (std::size_t m = 0; m < steps_[o].size(); ++m)
        if (!known(steps_[o][m])) {
          const SampleRun run = run_around(scan_, window_, times.time(m) - reach, times.time(m + 1) + reach);
          unplaced.emplace_back(outliers_[o].member, run);
        }
    }
    // One run per member where its windows overlap.
    std::sort(unplaced.begin(), unplaced.end(), [](const auto& a, const auto& b) {
      return std::pair(a.first, a.second.first) < std::pair(b.first, b.second.first);
    });
    std::vector<std::pair<uint32_t, SampleRun>> joined;
    for (const auto& [member, run] : unplaced) {
      if (!joined.empty() && joined.back().first == member && joined.back().second.last >= run.first)
        joined.back().second.last = std::max(joined.back().second.last, run.last);
      else
        joined.emplace_back(member, run);
    }
    pair_with_everyone(joined);
  }

  void pair_with_everyone(const std::vector<std::pair<uint32_t, SampleRun>>& loose) {
    if (loose.empty()) return;
    const std::size_t before = kept_.size();
    for (const auto& [u, run] : loose)
      for (std::size_t j = 0; j < members_.size(); ++j)
        if (j != u) kept_.push_back(kept_pair(u, j, run));
    merge_runs(kept_, before);
  }

  // Whether b, drawn from its state at s (day count) along its straight line, may come within the
  // threshold of a's state at t over a's window w; if so, the pair is kept with the samples around it.
  void sieve_pair(uint32_t a, const EphemerisPoint& at_a, double t, double w, uint32_t b, const EphemerisPoint& at_b,
                  double s, std::vector<Kept>& out) const {
    const double lead = (t - s) * kSecondsPerDay;
    EphemerisPoint drawn = at_b;
    for (int k = 0; k < 3; ++k) drawn.position[k] += at_b.velocity[k] * lead;
    const double reach =
        threshold_ + sieve_slack(members_[a].track, w) + sieve_slack(members_[b].track, std::abs(lead) + w);
    if (!sieve_may_come_within(drawn, at_a, w, reach)) return;
    const double half = w * kDaysPerSecond;
    out.push_back(kept_pair(a, b, run_around(scan_, window_, t - half, t + half)));
  }

  // The members of class c at its instant m: pairs among them, then every member of a faster class
  // at each of its instants whose nearest instant of class c is m, against them.
  void sieve_class_instant(std::size_t c, std::size_t m, std::vector<Kept>& out) const {
    thread_local ProximityGrid cells;
    thread_local std::vector<std::pair<uint32_t, uint32_t>> near;
    const SpeedClass& sc = classes_[c];
    const ClassStates& cs = class_states_[c];
    const std::size_t n = sc.members.size();
    const std::span<const EphemerisPoint> at(cs.states.data() + m * n, n);
    // A member that outruns the class's bound at this instant widens this instant's cells to it.
    double speed = sc.speed;
    for (const EphemerisPoint& point : at) speed = std::max(speed, vector_length(point.velocity));  // NaN passed over
    const bool gridless = n <= kGridlessMembers;
    near.clear();
    if (gridless) {
      for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j)
          if (finite_point(at[i]) && finite_point(at[j])) near.emplace_back(i, j);
    } else {
      cells.build(at, with_slack(threshold_ + 2.0 * sc.slack + 2.0 * speed * sc.window));
      cells.near_pairs(near);
    }
    const double t = cs.times.time(m);
    // Members of one class at one instant: the same window, and each member's slack over it.
    const double half = sc.window * kDaysPerSecond;
    const SampleRun run = run_around(scan_, window_, t - half, t + half);
    for (const auto& [i, j] : near) {
      const double reach = threshold_ + sc.slacks[i] + sc.slacks[j];
      if (sieve_may_come_within(at[j], at[i], sc.window, reach)) out.push_back(kept_pair(sc.members[i], sc.members[j], run));
    }

    for (std::size_t k = c + 1; k < classes_.size(); ++k) {
      const SpeedClass& fast = classes_[k];
      const ClassStates& fs = class_states_[k];
      if (fast.members.empty()) continue;
      // The instants of class k nearest to m lie within half a step of class c of it.
      const double ratio = sc.step / fast.step;
      const double centre = std::round((t - fs.times.start) / fs.times.step);
      const double lo = std::max(0.0, centre - std::ceil(0.5 * ratio) - 2.0);
      const double hi = std::min(static_cast<double>(fs.times.last), centre + std::ceil(0.5 * ratio) + 2.0);
      for (auto i = static_cast<std::size_t>(lo); static_cast<double>(i) <= hi; ++i) {
        const double ti = fs.times.time(i);
        if (cs.times.nearest(ti) != m) continue;
        const double lead = std::abs(ti - t) * kSecondsPerDay;
        const double stretch = (lead + fast.window) / sc.window;
        const double grow = std::max(1.0, stretch * stretch);
        for (std::size_t u = 0; u < fast.members.size(); ++u) {
          const EphemerisPoint& point = fs.states[i * fast.members.size() + u];
          if (!finite_point(point)) continue;
          const uint32_t member = fast.members[u];
          const double r = vector_length(point.position), v = vector_length(point.velocity);
          const double own = sieve_slack(members_[member].track, fast.window);
          const double ball = v * fast.window + own;
          RadiusRange mine;
          mine.add(r - ball, r + ball);
          if (!mine.near(class_ranges_[c], threshold_)) continue;
          const double radius =
              with_slack(threshold_ + own + sc.slack * grow + v * fast.window + speed * (fast.window + lead));
          const auto sieve = [&](uint32_t j) {
            sieve_pair(member, point, ti, fast.window, sc.members[j], at[j], t, out);
          };
          if (gridless) {
            for (uint32_t j = 0; j < n; ++j)
              if (finite_point(at[j])) sieve(j);
          } else {
            cells.for_each_near(point.position, radius, sieve);
          }
        }
      }
    }
  }

  // An outlier over each of its steps against every member whose radii come near its own: a
  // member of a class by the radii its line from its nearest instant reaches, another outlier by
  // its own steps.
  void sieve_outlier(std::size_t o, std::vector<Kept>& out) const {
    const uint32_t member = outliers_[o].member;
    const GridTimes& times = outlier_states_[o].times;
    std::vector<uint32_t> partners;
    for (std::size_t j = 0; j < members_.size(); ++j)
      if (j != member && placement_[j].placed && ranges_[member].near(ranges_[j], threshold_))
        partners.push_back(static_cast<uint32_t>(j));
    for (std::size_t m = 0; m < steps_[o].size(); ++m) {
      const RadiusRange& step = steps_[o][m];
      if (!known(step)) continue;  // searched with everyone there already
      const double lo = times.time(m), hi = times.time(std::min(m + 1, times.last));
      const double middle = 0.5 * (lo + hi), half = 0.5 * (hi - lo) * kSecondsPerDay;
      const SampleRun run = run_around(scan_, window_, lo, hi);
      for (uint32_t j : partners) {
        bool near = false;
        if (placement_[j].outlier) {
          const GridTimes& theirs = outlier_states_[placement_[j].group].times;
          const std::vector<RadiusRange>& their_steps = steps_[placement_[j].group];
          const std::size_t from = theirs.nearest(lo), to = std::min(their_steps.size() - 1, theirs.nearest(hi));
          for (std::size_t q = from > 0 ? from - 1 : 0; !near && q <= to; ++q)
            near = known(their_steps[q]) && step.near(their_steps[q], threshold_);
        } else {
          const GridTimes& theirs = times_of(j);
          const std::size_t s = theirs.nearest(middle);
          const EphemerisPoint& state = state_of(j, s);
          if (!finite_point(state)) continue;  // searched around that instant already
          const double lead = (middle - theirs.time(s)) * kSecondsPerDay;
          std::array<double, 3> drawn = state.position;
          for (int k = 0; k < 3; ++k) drawn[k] += state.velocity[k] * lead;
          const double r = vector_length(drawn);
          const double reach = with_slack(vector_length(state.velocity) * half +
                                          sieve_slack(members_[j].track, std::abs(lead) + half));
          RadiusRange theirs_now;
          theirs_now.add(r - reach, r + reach);
          near = step.near(theirs_now, threshold_);
        }
        if (near) out.push_back(kept_pair(member, j, run));
      }
    }
  }

  std::span<const ScreenedMember> members_;
  const CloseApproachScan& scan_;
  SampleRun block_;
  double threshold_;
  double travel_;
  std::vector<SpeedClass> classes_;
  std::vector<Outlier> outliers_;
  std::vector<Placement> placement_;
  std::vector<uint32_t> unbounded_;
  double widest_window_ = 0.0;
  // The window of samples being screened.
  SampleRun window_;
  std::vector<ClassStates> class_states_;
  std::vector<ClassStates> outlier_states_;
  std::vector<std::vector<RadiusRange>> steps_;  // each outlier's radii, one range per step
  std::vector<RadiusRange> ranges_;
  std::vector<char> active_;  // member-major, one flag per step of the window; empty: all active
  std::size_t active_steps_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> unplaced_;  // (member, instant) where SGP4 gave no state
  std::vector<RadiusRange> class_ranges_;
  std::vector<Kept> kept_;  // sorted and joined
};

}  // namespace

std::vector<CandidatePair> close_approach_candidates(std::span<const ScreenedMember> members,
                                                     const CloseApproachScan& scan, SampleRun block,
                                                     double threshold) {
  // No distance is below a threshold of 0 or less (nor below a NaN one): nothing can be reported.
  if (members.size() < 2 || !(threshold > 0.0)) return {};
  return Screening(members, scan, block, threshold).run();
}

}  // namespace vorantis
