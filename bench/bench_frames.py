"""Cost of one TEME -> EFG conversion of a CartesianState from Python (call, conversion, new state
object), against skyfield's TEME_to_ITRF (the same rotation: Greenwich angle, polar motion) called
once per state from Python, in interleaved rounds."""
import statistics
import time


def run():
    import numpy as np
    from skyfield.sgp4lib import TEME_to_ITRF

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
    jd = days + 2433281.5
    # Per second, as skyfield's function takes the velocity.
    peer_inputs = [(float(j), p, v * 86400.0) for j, p, v in zip(jd, positions, velocities)]

    def ours():
        for state in states:
            state.to_frame(efg)

    def peer():
        for j, p, v in peer_inputs:
            TEME_to_ITRF(j, p, v)

    def loop():
        for _ in states:
            pass

    def per_state(fn):
        start = time.perf_counter()
        fn()
        return (time.perf_counter() - start) / count

    ours_t, peer_t = [], []
    for _ in range(5):
        overhead = per_state(loop)
        ours_t.append(per_state(ours) - overhead)
        peer_t.append(per_state(peer) - overhead)
    ratios = [a / b for a, b in zip(ours_t, peer_t)]
    return [{"name": "TEME -> EFG per state vs skyfield TEME_to_ITRF", "ours": f"{statistics.median(ours_t) * 1e6:.2f} us",
             "peer": f"{statistics.median(peer_t) * 1e6:.2f} us", "ratio": statistics.median(ratios), "aim": "<= 1.0",
             "sizes": f"{count} states per round, one thread; spread {min(ratios):.2f}-{max(ratios):.2f} over 5 rounds"}]
