"""libsaal's SGP4 registration and batch propagation reached with ctypes, for the tests and the
benchmarks that drive the batch entry point directly (no Python class calls it yet)."""
import ctypes

import numpy as np


def loaded_libsaal():
    """The libsaal instance the extension uses, with the prototypes of the calls below."""
    import vorantis._vorantis  # noqa: F401  (loads libsaal)
    with open("/proc/self/maps") as maps:
        path = next(line.split()[-1] for line in maps if line.rstrip().endswith("/libsaal.so"))
    lib = ctypes.CDLL(path)
    lib.TleLinesToArray.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_double), ctypes.c_char_p]
    lib.TleAddSatFrArray.restype = ctypes.c_int64
    lib.TleAddSatFrArray.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.c_char_p]
    lib.Sgp4InitSat.argtypes = [ctypes.c_int64]
    lib.Sgp4RemoveSat.argtypes = [ctypes.c_int64]
    lib.TleRemoveSat.argtypes = [ctypes.c_int64]
    lib.Sgp4PropDs50UtcPosVelBatch.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32,
                                               ctypes.c_void_p, ctypes.c_void_p]
    return lib


class Registrations:
    """SGP4 registrations of line pairs; close() hands every key back."""

    def __init__(self, lib, pairs):
        self.lib = lib
        keys, epochs = [], []
        xa = (ctypes.c_double * 64)()
        xs = ctypes.create_string_buffer(513)
        try:
            for l1, l2 in pairs:
                assert lib.TleLinesToArray(l1.encode(), l2.encode(), xa, xs) == 0
                key = lib.TleAddSatFrArray(xa, xs.value)
                assert key > 0
                keys.append(key)
                assert lib.Sgp4InitSat(key) == 0
                epochs.append(xa[1])
        except AssertionError:
            self.keys = np.array(keys, dtype=np.int64)
            self.close()
            raise
        self.keys = np.array(keys, dtype=np.int64)
        self.epochs = np.array(epochs)

    def propagate(self, keys, ds50, out=None, errors=None):
        """States (keys x times x 6) and error codes (keys x times) at the UTC day counts."""
        if out is None:
            out = np.empty((len(keys), len(ds50), 6))
            errors = np.empty((len(keys), len(ds50)), dtype=np.int32)
        self.lib.Sgp4PropDs50UtcPosVelBatch(keys.ctypes.data, len(keys), ds50.ctypes.data, len(ds50),
                                            out.ctypes.data, errors.ctypes.data)
        return out, errors

    def close(self):
        for key in self.keys:
            self.lib.Sgp4RemoveSat(int(key))
            self.lib.TleRemoveSat(int(key))
        self.keys = self.keys[:0]
