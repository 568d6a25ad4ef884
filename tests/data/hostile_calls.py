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
    o = Observatory(rnum(), rnum(), rnum())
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

for _ in range(rounds):
    obj = rng.choice(objects)()
    names = [n for n in dir(obj) if not n.startswith("_")]
    name = rng.choice(names)
    try:
        attr = getattr(obj, name)
    except BaseException:
        continue
    if not callable(attr):
        continue
    sig = getattr(attr, "__text_signature__", None) or "()"
    arity = 0 if sig in ("($self)", "()") else sig.count(",") + (0 if "$self" in sig else 1)
    args = [rng.choice(makers)() for _ in range(arity)]
    try:
        attr(*args)
        calls += 1
    except BaseException:
        pass
print("calls that succeeded:", calls)
