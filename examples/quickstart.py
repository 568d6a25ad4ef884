"""Quickstart: read public element sets, propagate each satellite over a day with SGP4, report
where each one is at a few epochs (TEME state and geodetic position), follow one satellite
relative to another, look at three of them from a ground site, and fit an orbit to observations
made from that site."""
from pathlib import Path

from vorantis._vorantis import astro_func_interface as afi
from vorantis._vorantis.bodies import Observatory, Satellite, Sensor
from vorantis._vorantis.elements import (TLE, CartesianState, CartesianVector, HorizonState, KeplerianElements,
                                         KeplerianState)
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame
from vorantis._vorantis.estimation import BatchLeastSquares, Observation
from vorantis._vorantis.time import Epoch, TimeSpan

TLE_FILE = Path(__file__).resolve().parent / "data" / "sample_tles.txt"


def read_three_line_sets(path):
    lines = [line.rstrip() for line in path.read_text().splitlines() if line.strip()]
    return [TLE.from_lines(lines[i], lines[i + 1], lines[i + 2]) for i in range(0, len(lines) - 2, 3)]


def main():
    tles = read_three_line_sets(TLE_FILE)
    satellites = {tle.name: Satellite.from_tle(tle) for tle in tles}
    start = max((s.keplerian_state.epoch for s in satellites.values()), key=lambda e: e.days_since_1950)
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

    site = Observatory(40.43, -4.25, 0.83)
    site.name = "Robledo"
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


if __name__ == "__main__":
    main()
