"""Pictures of one pass: the ISS's ground track around its highest pass over the quickstart's site
that day, with the ground the site sees it from, and the site's sky plot of that pass (azimuth
round the circle, elevation inwards). Drawn with matplotlib into docs/ground_track.png and
docs/sky_plot.png."""
import math
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from quickstart import MIN_ELEVATION, MIN_PASS, TLE_FILE, ground_site, look_angles, read_three_line_sets  # noqa: E402
from vorantis._vorantis.bodies import Earth, Satellite  # noqa: E402
from vorantis._vorantis.time import TimeSpan  # noqa: E402

OUT = Path(__file__).resolve().parent.parent / "docs"


def highest_pass(sat, site, start, end):
    report = sat.get_observatory_access_report([site], start, end, MIN_ELEVATION, MIN_PASS)
    tracks = [look_angles(site, sat, a.start.epoch, a.end.epoch) for a in report.accesses]
    return max(tracks, key=lambda track: max(look.elevation for look in track))


def visibility_circle(site, altitude_km):
    """Sub-satellite points from which a satellite at the altitude stands at MIN_ELEVATION over the
    site (a spherical Earth is close enough for a picture)."""
    radius = Earth.get_equatorial_radius()
    el = math.radians(MIN_ELEVATION)
    reach = math.acos(radius / (radius + altitude_km) * math.cos(el)) - el
    lat0, lon0 = math.radians(site.latitude), math.radians(site.longitude)
    points = []
    for k in range(361):
        bearing = math.radians(k)
        lat = math.asin(math.sin(lat0) * math.cos(reach) + math.cos(lat0) * math.sin(reach) * math.cos(bearing))
        lon = lon0 + math.atan2(math.sin(bearing) * math.sin(reach) * math.cos(lat0),
                                math.cos(reach) - math.sin(lat0) * math.sin(lat))
        points.append((math.degrees(lat), (math.degrees(lon) + 180.0) % 360.0 - 180.0))
    return points


def split_at_antimeridian(longitudes, latitudes):
    """Runs of the track that do not wrap round from +180 to -180, so no line crosses the map."""
    runs, lon_run, lat_run = [], [], []
    for lon, lat in zip(longitudes, latitudes):
        if lon_run and abs(lon - lon_run[-1]) > 180.0:
            runs.append((lon_run, lat_run))
            lon_run, lat_run = [], []
        lon_run.append(lon)
        lat_run.append(lat)
    runs.append((lon_run, lat_run))
    return runs


def draw_ground_track(sat, site, track, path):
    rise, set_ = track[0].epoch, track[-1].epoch
    data = sat.get_plot_data(rise - TimeSpan.from_minutes(50), set_ + TimeSpan.from_minutes(50),
                             TimeSpan.from_seconds(30))
    during = sat.get_plot_data(rise, set_, TimeSpan.from_seconds(10))
    fig, ax = plt.subplots(figsize=(8, 4.4), dpi=80)
    for lons, lats in split_at_antimeridian(data.longitudes, data.latitudes):
        ax.plot(lons, lats, color="tab:blue", linewidth=1.2)
    ax.plot(during.longitudes, during.latitudes, color="tab:red", linewidth=3, label="pass above 10 degrees")
    circle = visibility_circle(site, sum(during.altitudes) / len(during.altitudes))
    for lons, lats in split_at_antimeridian([p[1] for p in circle], [p[0] for p in circle]):
        ax.plot(lons, lats, color="tab:green", linestyle="--", linewidth=1)
    ax.plot([site.longitude], [site.latitude], marker="^", color="black", markersize=8, linestyle="none",
            label=site.name)
    ax.annotate(f"{data.epochs[0][11:16]} UTC", (data.longitudes[0], data.latitudes[0]), fontsize=8)
    ax.set(xlim=(-180, 180), ylim=(-90, 90), xlabel="longitude (degrees)", ylabel="latitude (degrees)",
           title=f"{sat.name}: ground track {data.epochs[0][:16]} to {data.epochs[-1][11:16]} UTC")
    ax.set_xticks(range(-180, 181, 60))
    ax.set_yticks(range(-90, 91, 30))
    ax.grid(True, linewidth=0.4)
    ax.legend(loc="lower left", fontsize=8)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def draw_sky_plot(sat, site, track, path):
    fig = plt.figure(figsize=(5, 5.4), dpi=80)
    ax = fig.add_subplot(projection="polar")
    ax.set_theta_zero_location("N")
    ax.set_theta_direction(-1)  # azimuth runs clockwise, north through east
    ax.set_rlim(0, 90)
    ax.set_rticks([0, 30, 60, 80])
    ax.set_yticklabels(["90", "60", "30", "10"])
    azimuths = [math.radians(look.azimuth) for look in track]
    distances = [90.0 - look.elevation for look in track]
    ax.plot([math.radians(a) for a in range(361)], [90.0 - MIN_ELEVATION] * 361, color="tab:green",
            linestyle="--", linewidth=1)
    ax.plot(azimuths, distances, color="tab:red", linewidth=2)
    top = max(track, key=lambda look: look.elevation)
    for look, label in ((track[0], "rise"), (top, f"max {top.elevation:.1f}"), (track[-1], "set")):
        ax.plot([math.radians(look.azimuth)], [90.0 - look.elevation], marker="o", color="black")
        ax.annotate(f"{label} {look.epoch.to_iso()[11:19]}", (math.radians(look.azimuth), 90.0 - look.elevation),
                    fontsize=8, xytext=(5, 5), textcoords="offset points")
    ax.set_title(f"{sat.name} over {site.name}, {track[0].epoch.to_iso()[:10]}\n(elevation in degrees)", fontsize=10)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def main():
    tle = next(t for t in read_three_line_sets(TLE_FILE) if t.name == "ISS (ZARYA)")
    sat = Satellite.from_tle(tle)
    sat.name = tle.name
    site = ground_site()
    start = sat.keplerian_state.epoch
    track = highest_pass(sat, site, start, start + TimeSpan.from_days(1))
    OUT.mkdir(exist_ok=True)
    draw_ground_track(sat, site, track, OUT / "ground_track.png")
    draw_sky_plot(sat, site, track, OUT / "sky_plot.png")
    print(f"Wrote {OUT / 'ground_track.png'} and {OUT / 'sky_plot.png'}")


if __name__ == "__main__":
    main()
