"""Cost of one TEME -> EFG conversion of a CartesianState from Python (call, conversion, new state
object), against astropy's TEME -> ITRS per state in the same run (given the whole array at once, its
fastest use)."""
import warnings

from timing import best_per_call, format_time


def run():
    import numpy as np
    from astropy import units as u
    from astropy.coordinates import ITRS, TEME, CartesianDifferential, CartesianRepresentation
    from astropy.time import Time
    from astropy.utils import iers

    from vorantis._vorantis.elements import CartesianState, CartesianVector
    from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
    from vorantis._vorantis.time import Epoch

    count = 10_000
    rng = np.random.default_rng(7)
    days = 27033.5 + rng.uniform(0.0, 30.0, count)
    positions = rng.normal(0.0, 5000.0, (count, 3))
    velocities = rng.normal(0.0, 5.0, (count, 3))
    states = [CartesianState(Epoch.from_days_since_1950(float(d), TimeSystem.UTC), CartesianVector(*p),
                             CartesianVector(*v), ReferenceFrame.TEME)
              for d, p, v in zip(days, positions, velocities)]
    efg = ReferenceFrame.EFG

    def ours(n):
        for state in states[:n]:
            state.to_frame(efg)

    def loop(n):
        for state in states[:n]:
            pass

    a = best_per_call(ours, count) - best_per_call(loop, count)

    with warnings.catch_warnings(), iers.conf.set_temp("auto_download", False):
        warnings.simplefilter("ignore")
        times = Time(2433281.5, days, format="jd", scale="utc")
        teme = TEME(CartesianRepresentation(positions.T * u.km,
                                            differentials=CartesianDifferential(velocities.T * u.km / u.s)),
                    obstime=times)
        itrs = ITRS(obstime=times)

        def peer(n):
            for _ in range(n):
                teme.transform_to(itrs)

        b = best_per_call(peer, 1, repeats=5) / count

    return [{"name": "TEME -> EFG per state vs astropy TEME -> ITRS", "ours": format_time(a), "peer": format_time(b),
             "ratio": a / b, "aim": "<= 2 us", "sizes": f"{count} states, one thread; astropy given all at once"}]
