"""Calls methods of the main classes with hostile arguments (NaN, infinities, huge and tiny numbers,
odd texts, every frame and element-set type), seeded. Run as a script: a crash ends the process."""
import math, random, sys, inspect
import vorantis._vorantis as v
from vorantis._vorantis.elements import TLE, CartesianVector, CartesianState, KeplerianElements, KeplerianState
from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.time import Epoch, TimeSpan, TimeComponents
from vorantis._vorantis.enums import TimeSystem, ReferenceFrame, KeplerianType
from vorantis._vorantis.propagation import ForceProperties
from vorantis._vorantis.catalogs import TLECatalog
rng = random.Random(int(sys.argv[1]))
rounds = int(sys.argv[2])
L1='1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998'
L2='2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487'
nums = [0, 1, -1, 2**31, 0.5, math.nan, math.inf, -math.inf, 1e300, -1e300, 5e-324, 25868.3, 7000.0, 0.999, 1.5, -7000.0, 360.0, 1e-320]
def rnum(): return rng.choice(nums)
def ep(): return Epoch.from_days_since_1950(rnum(), rng.choice([TimeSystem.UTC, TimeSystem.TAI, TimeSystem.UT1, TimeSystem.TT]))
def vec(): return CartesianVector(rnum(), rnum(), rnum())
def frame(): return rng.choice([ReferenceFrame.TEME, ReferenceFrame.EFG, ReferenceFrame.ECR, ReferenceFrame.J2000])
def ktype(): return rng.choice([KeplerianType.MeanKozaiGP, KeplerianType.MeanBrouwerGP, KeplerianType.MeanBrouwerXP, KeplerianType.Osculating])
def kel(): return KeplerianElements(*[rnum() for _ in range(6)])
def kst(): return KeplerianState(ep(), kel(), frame(), ktype())
def cst(): return CartesianState(ep(), vec(), vec(), frame())
def sat():
    s = Satellite.from_tle(TLE.from_lines(L1, L2)) if rng.random() < 0.5 else Satellite()
    if rng.random() < 0.3:
        try: s.keplerian_state = kst()
        except BaseException: pass
    if rng.random() < 0.3:
        try: s.force_properties = ForceProperties(*[rnum() for _ in range(7)])
        except BaseException: pass
    return s
def catalog():
    c = TLECatalog()
    if rng.random() < 0.5: c.add(TLE.from_lines(L1, L2))
    return c
makers = [rnum, ep, vec, frame, ktype, kel, kst, cst, sat, catalog, lambda: TLE.from_lines(L1, L2), lambda: TimeSpan.from_days(rnum()),
          lambda: TimeComponents(rng.choice([0, 2024, -5, 2**31-1]), rng.randint(-20, 20), rng.randint(-40, 40), 1, 1, rnum()),
          lambda: [rnum(), rnum(), rnum()], lambda: rng.choice(["", "2024-01-01T00:00:00", "2024/001 0000 00.000", "x" * 700, "2024-13-45T99:99:99"])]
objects = [vec, ep, kel, kst, cst, sat, lambda: TLE.from_lines(L1, L2), lambda: TimeSpan.from_days(rnum()), catalog]
calls = 0
# Sites and what they see.
from vorantis._vorantis.bodies import Observatory, Sensor
from vorantis._vorantis.elements import HorizonElements, HorizonState, TopocentricElements
def site():
    try: o = Observatory(rnum(), rnum(), rnum())
    except ValueError: o = Observatory(rng.uniform(-90, 90), rng.uniform(-180, 180), rng.choice([0.0, -0.4, 3.0]))
    if rng.random() < 0.5:
        try: o.add_sensor(Sensor(rnum()))
        except BaseException: pass
    return o
site_makers = [site, lambda: TopocentricElements(rnum(), rnum()), lambda: HorizonState(ep(), HorizonElements(rnum(), rnum()))]
makers += site_makers
objects += site_makers
# Observations and the estimator.
from vorantis._vorantis.estimation import BatchLeastSquares, Observation
def observation():
    seen = TopocentricElements(rnum(), rnum())
    if rng.random() < 0.5: seen.range = rnum()
    sensor = Sensor(rng.choice([0.01, 1.0, 1e-300, 1e300]))
    if rng.random() < 0.5: sensor.range_noise = rng.choice([0.05, 1e-300, 1e300])
    return Observation(sensor, ep(), seen, vec())
def estimator():
    try: return BatchLeastSquares([observation() for _ in range(rng.randint(0, 8))], sat())
    except BaseException: return BatchLeastSquares([], Satellite.from_tle(TLE.from_lines(L1, L2)))
estimation_makers = [observation, estimator, lambda: [observation() for _ in range(rng.randint(0, 4))]]
makers += estimation_makers
objects += estimation_makers[:2]
# Constellations and what a site sees of them.
from vorantis._vorantis.bodies import Constellation
def constellation():
    c = Constellation()
    for key in rng.sample(["a", "b", ""], rng.randint(0, 2)):
        c.add(key, sat())
    return c
constellation_makers = [constellation, frame]
makers += constellation_makers
objects += [constellation]
# Ephemerides, site lists, covariances and element sets that libsaal reads but cannot propagate
# or print.
from vorantis._vorantis.elements import Ephemeris
from vorantis._vorantis.enums import CovarianceType
def good_state(): return CartesianState(Epoch.from_days_since_1950(25880.2, TimeSystem.UTC), CartesianVector(7000.0, 10.0, 0.0), CartesianVector(0.0, 7.5, 1.0), ReferenceFrame.TEME)
def ephemeris():
    try: e = Ephemeris(rng.choice(["e", ""]), rng.choice([None, 0, -1, 2**31 - 1]), rng.choice([cst, good_state])())
    except BaseException: e = Ephemeris("e", None, good_state())
    for _ in range(rng.randint(0, 3)):
        try: e.add_state(rng.choice([cst, good_state])())
        except BaseException: pass
    return e
def sampled_ephemeris():
    s = Satellite.from_tle(TLE.from_lines(L1, L2))
    return s.get_ephemeris(Epoch.from_days_since_1950(25880.2, TimeSystem.UTC), Epoch.from_days_since_1950(25880.2 + rng.choice([0.0, 0.1, 1.0]), TimeSystem.UTC), TimeSpan.from_minutes(rng.choice([1.0, 10.0])))
def site_list(): return [site() for _ in range(rng.randint(0, 3))]
def checked(line): return line[:68] + str(sum(int(c) if c.isdigit() else c == "-" for c in line[:68]) % 10)
def text_lines():
    cut = rng.randrange(0, 70)
    odd = [checked(L1[:62] + "6" + L1[63:]), L1[:cut], L2[:cut], checked(L1[:18] + "99365.99999999" + L1[32:]), ""]
    return rng.choice(odd + [L1, L2])
def covariance():
    return COVARIANCE
def odd_tle():
    for _ in range(5):
        try: return TLE.from_lines(text_lines(), text_lines())
        except BaseException: pass
    return TLE.from_lines(L1, L2)
def far_satellite():
    s = Satellite.from_tle(TLE.from_lines(L1, L2))
    try: s.keplerian_state = KeplerianState(Epoch.from_days_since_1950(rng.choice([54789.5, 2000.5, 25880.2]), TimeSystem.UTC), KeplerianElements(rng.choice([6000.0, 6400.0, 7000.0, 42164.0]), rng.choice([0.0, 0.001, 0.7]), 51.6, 10.0, 20.0, 30.0), ReferenceFrame.TEME, rng.choice([KeplerianType.MeanKozaiGP, KeplerianType.MeanBrouwerGP, KeplerianType.MeanBrouwerXP]))
    except BaseException: pass
    return s
def far_tle():
    try: return far_satellite().to_tle()
    except BaseException: return TLE.from_lines(L1, L2)
def far_estimator():
    try: return BatchLeastSquares([observation() for _ in range(rng.randint(0, 3))], far_satellite())
    except BaseException: return BatchLeastSquares([], far_satellite())
def make_covariance():
    from vorantis._vorantis.elements import TopocentricElements as T
    s = Satellite.from_tle(TLE.from_lines(L1, L2))
    o = Observatory(28.5, -80.6, 0.0)
    sensor = Sensor(0.01); sensor.range_noise = 0.05
    start = s.keplerian_state.epoch
    obs = []
    for minute in range(0, 20, 2):
        epoch = start + TimeSpan.from_minutes(minute)
        obs.append(Observation(sensor, epoch, o.get_topocentric_to_satellite(epoch, s, ReferenceFrame.TEME), o.get_state_at_epoch(epoch).position))
    b = BatchLeastSquares(obs, s)
    b.solve()
    return b.covariance
COVARIANCE = make_covariance()
def index(): return rng.choice([0, 5, 6, 7, 2**31, 2**64 - 1, -1])
def catalog_with_odd_sets():
    c = TLECatalog()
    for _ in range(rng.randint(0, 3)):
        try: c.add(odd_tle())
        except BaseException: pass
    return c
new_makers = [ephemeris, sampled_ephemeris, site_list, text_lines, covariance, odd_tle, far_satellite,
              far_estimator, index, catalog_with_odd_sets, lambda: rng.choice(list(CovarianceType.__members__.values()) if hasattr(CovarianceType, "__members__") else [0])]
makers += new_makers
objects += [ephemeris, sampled_ephemeris, covariance, odd_tle, far_tle, far_satellite, far_estimator,
            catalog_with_odd_sets, lambda: TLE, lambda: Satellite, lambda: Constellation, lambda: Observatory,
            lambda: Ephemeris, lambda: v.propagation.InertialPropagator]

# Arguments chosen by parameter name, so that calls get past argument conversion and reach the
# bodies; the rest stay random.
def near_epoch(): return Epoch.from_days_since_1950(25880.2 + rng.choice([0.0, 0.01, 0.5, 1.0, 30.0, -1.0]), rng.choice([TimeSystem.UTC, TimeSystem.TAI, TimeSystem.UT1, TimeSystem.TT]))
def span(): return TimeSpan.from_days(rng.choice([1 / 1440, 0.01, 0.3, 1.0, -1.0, 0.0, math.nan, 1e-13, 1e300]))
def any_epoch(): return rng.choice([ep, near_epoch, near_epoch])()
by_name = {
    "epoch": any_epoch, "start": any_epoch, "end": any_epoch, "start_epoch": any_epoch, "end_epoch": any_epoch,
    "step": span, "step_size": span, "min_duration": span, "min_el": rnum, "distance_threshold": rnum,
    "angular_threshold": rnum, "value": rnum, "i": index, "j": index, "frame": frame, "reference_frame": frame,
    "observatories": site_list, "other": lambda: rng.choice([ephemeris, sampled_ephemeris])(),
    "sensor": lambda: rng.choice([ephemeris, sampled_ephemeris])(), "state": lambda: rng.choice([cst, good_state])(),
    "sat": lambda: rng.choice([sat, far_satellite])(), "satellite": lambda: rng.choice([sat, far_satellite])(),
    "sats": constellation, "tle": lambda: rng.choice([odd_tle, far_tle])(), "catalog": catalog_with_odd_sets, "line_1": text_lines,
    "line_2": text_lines, "line_3": text_lines, "sensor_direction": lambda: TopocentricElements(rnum(), rnum()),
    "time_system": lambda: rng.choice([TimeSystem.UTC, TimeSystem.TAI, TimeSystem.UT1, TimeSystem.TT]),
    "latitude": rnum, "longitude": rnum, "altitude": rnum, "satellite_id": lambda: "x", "norad_id": lambda: None,
}
def argument(name):
    if name in by_name and rng.random() < 0.8: return by_name[name]()
    return rng.choice(makers)()

for _ in range(rounds):
    obj = rng.choice(objects)()
    names = [n for n in dir(obj) if not n.startswith("_")]
    name = rng.choice(names)
    try:
        attr = getattr(obj, name)
    except BaseException:
        continue
    if not callable(attr):
        if isinstance(obj, type):
            continue  # a class attribute set would change the class for every later round
        # Setters get hostile values too.
        try:
            setattr(obj, name, argument(name))
            calls += 1
        except BaseException:
            pass
        continue
    sig = getattr(attr, "__text_signature__", None) or "()"
    params = [p.split("=")[0].strip() for p in sig.strip("()").split(",") if p.strip() and p.strip() != "$self"]
    args = [argument(p) for p in params]
    try:
        attr(*args)
        calls += 1
    except BaseException:
        pass
print("calls that succeeded:", calls)
# Every key a call made must be back once its objects are gone.
import ctypes, gc
del obj, attr, args
gc.collect()
with open("/proc/self/maps") as maps:
    saal = ctypes.CDLL(next(line.split()[-1] for line in maps if line.rstrip().endswith("/libsaal.so")))
saal.DiagGetLiveKeyCount.restype = ctypes.c_int64
print("live keys:", [saal.DiagGetLiveKeyCount(store) for store in (1, 2, 3, 4)])
