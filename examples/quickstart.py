"""Quickstart: read public element sets, propagate each satellite over a day with SGP4, report
where each one is at a few epochs (TEME state and geodetic position), follow one satellite
relative to another, look at three of them from a ground site, then read the same file as a TLE
catalog into a constellation and screen it: close approaches among its members over a day, and the
members inside a sensor's field of view at the site."""
import math
from pathlib import Path

from vorantis._vorantis import astro_func_interface as afi
from vorantis._vorantis.bodies import Constellation, Observatory, Satellite
from vorantis._vorantis.catalogs import TLECatalog
from vorantis._vorantis.elements import TLE, HorizonState, TopocentricElements
from vorantis._vorantis.enums import ReferenceFrame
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

    screen_constellation(site, start)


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
