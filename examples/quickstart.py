"""Quickstart: read public element sets, propagate each satellite over a day with SGP4, report
where each one is at a few epochs (TEME state and geodetic position), follow one satellite
relative to another, look at three of them from a ground site, read the same file as a TLE catalog
into a constellation and screen it (close approaches among its members over a day, and the members
inside a sensor's field of view at the site), and fit an orbit to observations made from that site."""
import math
from pathlib import Path

from vorantis._vorantis import astro_func_interface as afi
from vorantis._vorantis.bodies import Constellation, Observatory, Satellite, Sensor
from vorantis._vorantis.catalogs import TLECatalog
from vorantis._vorantis.elements import (TLE, CartesianState, CartesianVector, HorizonState, KeplerianElements,
                                         KeplerianState, TopocentricElements)
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame
from vorantis._vorantis.estimation import BatchLeastSquares, Observation
from vorantis._vorantis.time import Epoch, TimeSpan

TLE_FILE = Path(__file__).resolve().parent / "data" / "sample_tles.txt"
MIN_ELEVATION = 10.0  # degrees
MIN_PASS = TimeSpan.from_minutes(2)


def read_three_line_sets(path):
    lines = [line.rstrip() for line in path.read_text().splitlines() if line.strip()]
    return [TLE.from_lines(lines[i], lines[i + 1], lines[i + 2]) for i in range(0, len(lines) - 2, 3)]


def sample_satellites():
    """The sample satellites by name, and the latest of their epochs, from which all are propagated."""
    satellites = {tle.name: Satellite.from_tle(tle) for tle in read_three_line_sets(TLE_FILE)}
    start = max((s.keplerian_state.epoch for s in satellites.values()), key=lambda e: e.days_since_1950)
    return satellites, start


def ground_site():
    site = Observatory(40.43, -4.25, 0.83)
    site.name = "Robledo"
    return site


def look_angles(site, sat, first, last, step=TimeSpan.from_seconds(10)):
    """The satellite's HorizonStates seen from the site from `first` to `last` (both included)."""
    count = max(1, round((last.days_since_1950 - first.days_since_1950) / step.in_days()))
    epochs = [first + TimeSpan.from_days((last.days_since_1950 - first.days_since_1950) * i / count)
              for i in range(count + 1)]
    return [HorizonState.from_teme_states(site.get_state_at_epoch(e), sat.get_state_at_epoch(e)) for e in epochs]


def passes_and_closest_approach():
    """Every sample satellite's passes over the site for a day (rise and set, duration, highest
    elevation), then the closest approach of two of them."""
    satellites, start = sample_satellites()
    site, end = ground_site(), start + TimeSpan.from_days(1)
    print(f"\nPasses over {site.name} above {MIN_ELEVATION:g} degrees lasting {MIN_PASS.in_minutes():g} minutes "
          f"or more, {start.to_iso()} to {end.to_iso()} (UTC):")
    for name, sat in satellites.items():
        report = sat.get_observatory_access_report([site], start, end, MIN_ELEVATION, MIN_PASS)
        if report is None:
            print(f"  {name}: SGP4 cannot propagate this set over the day")
            continue
        for access in report.accesses:
            rise, set_ = access.start, access.end
            highest = max(look_angles(site, sat, rise.epoch, set_.epoch), key=lambda look: look.elevation)
            minutes, seconds = divmod(round((set_.epoch.days_since_1950 - rise.epoch.days_since_1950) * 86400.0), 60)
            # A satellite already up at the start opens its access there, and one still up at the
            # end closes it there only when it never went down.
            note = " (up at the start)" if rise.epoch.days_since_1950 == start.days_since_1950 else ""
            print(f"  {name:<24} {rise.epoch.to_iso()} az {rise.azimuth:5.1f} -> {set_.epoch.to_iso()} "
                  f"az {set_.azimuth:5.1f}  {minutes:4d} min {seconds:02d} s  max el {highest.elevation:5.1f} "
                  f"at {highest.epoch.to_iso()[11:19]}{note}")
        if not report.accesses:
            print(f"  {name:<24} no pass")

    approach = satellites["SENTINEL-2A"].get_close_approach(satellites["IRIDIUM 106"], start, end, 50.0)
    print("\nClosest approach of SENTINEL-2A and IRIDIUM 106 in the day: ", end="")
    if approach is None:
        print("none within 50 km")
    else:
        print(f"{approach.distance:.3f} km at {approach.epoch.to_iso()} UTC")


def main():
    satellites, start = sample_satellites()
    epochs = [start + TimeSpan.from_hours(h) for h in (0, 12, 24)]
    print(f"{len(satellites)} satellites from {TLE_FILE.name}, propagated from {start.to_iso()} over 24 h\n")

    for name, sat in satellites.items():
        print(f"{name} (NORAD {sat.norad_id}): perigee radius {sat.periapsis:.1f} km, "
              f"apogee radius {sat.apoapsis:.1f} km")
        for epoch in epochs:
            state = sat.get_state_at_epoch(epoch)
            if state is None:
                print(f"  {epoch.to_iso()}  SGP4 cannot propagate this set to this epoch")
                continue
            p, v = state.position, state.velocity
            lat, lon, alt = afi.time_teme_to_lla(epoch.days_since_1950, [p.x, p.y, p.z])
            print(f"  {epoch.to_iso()}  TEME r = ({p.x:10.3f}, {p.y:10.3f}, {p.z:10.3f}) km"
                  f"  |v| = {v.magnitude:6.3f} km/s  lat {lat:7.3f}  lon {lon:8.3f}  alt {alt:9.3f} km")
        print()

    origin, follower = satellites["AQUA"], satellites["TERRA"]
    print("TERRA seen from AQUA, on AQUA's radial, in-track and cross-track axes (km):")
    for epoch in epochs:
        rel = follower.get_relative_state_at_epoch(origin, epoch)
        r = rel.position
        print(f"  {epoch.to_iso()}  ({r.x:10.3f}, {r.y:10.3f}, {r.z:10.3f})  separation {r.magnitude:9.3f} km")

    site = ground_site()
    print(f"\nSeen from {site.name} (lat {site.latitude}, lon {site.longitude}, alt {site.altitude} km):")
    look_epochs = [start + TimeSpan.from_hours(h) for h in (0, 2, 4, 6)]
    for name in ("ISS (ZARYA)", "NOAA 19", "METEOSAT-8 (MSG-1)"):
        sat = satellites[name]
        print(f"  {name}")
        for epoch in look_epochs:
            look = HorizonState.from_teme_states(site.get_state_at_epoch(epoch), sat.get_state_at_epoch(epoch))
            sky = site.get_topocentric_to_satellite(epoch, sat, ReferenceFrame.J2000)
            where = "above the horizon" if look.elevation > 0.0 else "below the horizon"
            print(f"    {epoch.to_iso()}  az {look.azimuth:7.3f}  el {look.elevation:7.3f}  "
                  f"range {look.range:9.3f} km  RA/Dec J2000 {sky.right_ascension:7.3f} {sky.declination:7.3f}"
                  f"  {where}")

    screen_constellation(site, start)
    fit_from_site(satellites["NOAA 19"], site, start)


def fit_from_site(truth, site, start):
    """Simulates a day of range-and-angles observations of `truth` from the site, starts a batch
    least-squares fit from a state a kilometre off, and reports how close the estimate comes."""
    sensor = Sensor(0.005)  # degrees
    sensor.range_noise = 0.02  # km
    observations = []
    for minute in range(24 * 60):
        epoch = start + TimeSpan.from_minutes(minute)
        look = HorizonState.from_teme_states(site.get_state_at_epoch(epoch), truth.get_state_at_epoch(epoch))
        if look.elevation > 10.0:
            seen = site.get_topocentric_to_satellite(epoch, truth, ReferenceFrame.TEME)
            observations.append(Observation(sensor, epoch, seen, site.get_state_at_epoch(epoch).position))

    state = truth.get_state_at_epoch(start)
    p, v = state.position, state.velocity
    up = 1.0 / p.magnitude  # one kilometre outwards
    moved = CartesianState(start, CartesianVector(p.x * (1 + up), p.y * (1 + up), p.z * (1 + up)), v,
                           ReferenceFrame.TEME).to_keplerian()
    a_priori = Satellite()
    a_priori.name = "NOAA 19 a-priori"
    a_priori.force_properties = truth.force_properties
    mean = KeplerianElements(moved.semi_major_axis, moved.eccentricity, moved.inclination, moved.raan,
                             moved.argument_of_perigee, moved.mean_anomaly).to_mean()
    a_priori.keplerian_state = KeplerianState(start, mean, ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)

    fit = BatchLeastSquares(observations, a_priori)
    fit.solve()
    estimate = fit.current_estimate
    print(f"\nOrbit fit of NOAA 19 from {len(observations)} observations seen from {site.name} over 24 h:")
    print(f"  {fit.iteration_count} iterations, converged: {fit.converged}, weighted RMS {fit.weighted_rms:.6f}")
    for hours in (0, 12, 24):
        epoch = start + TimeSpan.from_hours(hours)
        off = estimate.get_state_at_epoch(epoch).position.distance(truth.get_state_at_epoch(epoch).position)
        before = a_priori.get_state_at_epoch(epoch).position.distance(truth.get_state_at_epoch(epoch).position)
        print(f"  {epoch.to_iso()}  estimate {off * 1000:8.3f} m from the truth (a-priori {before:7.3f} km)")


def screen_constellation(site, start):
    catalog = TLECatalog.from_tle_file(str(TLE_FILE))
    constellation = Constellation.from_tle_catalog(catalog)
    names = {key: constellation[key].name for key in constellation.keys()}
    end, threshold = start + TimeSpan.from_days(1), 100.0
    report = constellation.get_ca_report_vs_many(start, end, threshold)
    print(f"\nClose approaches under {threshold:g} km among the {constellation.count} members of the "
          f"catalog, {start.to_iso()} to {end.to_iso()}:")
    if not report.close_approaches:
        print("  none")
    for approach in sorted(report.close_approaches, key=lambda a: a.distance):
        print(f"  {names[approach.primary_id]} and {names[approach.secondary_id]}: {approach.distance:8.3f} km"
              f" at {approach.epoch.to_iso()}")

    # A sensor pointed along the site's geocentric radius (near enough its zenith), 60-degree half angle.
    up = site.get_state_at_epoch(start).position
    zenith = TopocentricElements(math.degrees(math.atan2(up.y, up.x)), math.degrees(math.asin(up.z / up.magnitude)))
    half_angle = 60.0
    fov = site.get_field_of_view_report(start, zenith, half_angle, constellation, ReferenceFrame.J2000)
    print(f"\nIn a {half_angle:g}-degree field of view around the zenith of {site.name} at {start.to_iso()} "
          f"({len(fov.candidates)} of {constellation.count}):")
    for candidate in sorted(fov.candidates, key=lambda c: names[c.satellite_id]):
        d = candidate.direction
        print(f"  {names[candidate.satellite_id]:<28} RA/Dec J2000 {d.right_ascension:8.3f} {d.declination:8.3f}"
              f"  range {d.range:10.3f} km")


if __name__ == "__main__":
    main()
    passes_and_closest_approach()
