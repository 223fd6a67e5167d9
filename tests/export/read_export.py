# Reads an exported NetCDF file with the netCDF4 package and prints it as JSON: global
# attributes, dimensions, and per variable its attributes, dimensions, chunk sizes and values
# (NaN as null).
import json
import math
import sys

import netCDF4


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
    print(json.dumps(out))
