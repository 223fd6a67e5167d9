# Reads an exported NetCDF file with the netCDF4 package and prints it as JSON: global
# attributes, dimensions, and per variable its attributes, dimensions, chunk sizes and values
# (NaN as null). Under "xarray" the same file as xarray decodes it (CF conventions applied):
# each data variable's coordinates and values, and the times as whole milliseconds since 1970.
import json
import math
import sys

import netCDF4
import numpy
import xarray


def plain(v):
    if hasattr(v, "tolist"):
        v = v.tolist()
    if isinstance(v, float) and math.isnan(v):
        return None
    if isinstance(v, list):
        return [plain(x) for x in v]
    if isinstance(v, bytes):
        return v.decode()
    return v


def milliseconds(times):
    # Decoded times are nanoseconds; a double of seconds since 1970 lands within a few hundred
    # nanoseconds of the millisecond it holds.
    ns = times.astype("datetime64[ns]").astype(numpy.int64)
    return ((ns + 500000) // 1000000).tolist()


with netCDF4.Dataset(sys.argv[1]) as d:
    d.set_auto_mask(False)
    out = {"data_model": d.data_model, "globals": {k: plain(d.getncattr(k)) for k in d.ncattrs()},
           "dimensions": {k: len(v) for k, v in d.dimensions.items()}, "variables": {}}
    for name, v in d.variables.items():
        values = v[:]
        if v.dtype.kind == "S":
            values = netCDF4.chartostring(values).tolist()
        out["variables"][name] = {
            "attributes": {k: plain(v.getncattr(k)) for k in v.ncattrs()},
            "dimensions": list(v.dimensions),
            "dtype": str(v.dtype),
            "chunking": v.chunking(),
            "values": plain(values),
        }

with xarray.open_dataset(sys.argv[1]) as x:
    variables = {}
    for name, v in x.data_vars.items():
        if "instrument_caption" not in v.attrs:
            continue
        variables[name] = {"coordinates": sorted(v.coords), "dimensions": list(v.dims), "values": plain(v.values)}
    out["xarray"] = {"time_ms": milliseconds(x["time"].values), "variables": variables}

print(json.dumps(out))
