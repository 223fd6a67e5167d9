# Reads an ERDDAP datasets.xml fragment with Python's own XML parser and prints it as JSON: the
# dataset element's attributes, its settings, its global attributes and per data variable its
# names, data type and attributes.
import json
import sys
import xml.etree.ElementTree as ET


def attributes(element):
    block = element.find("addAttributes")
    if block is None:
        return {}
    return {a.get("name"): {"type": a.get("type"), "value": a.text or ""} for a in block.findall("att")}


root = ET.parse(sys.argv[1]).getroot()
out = {
    "tag": root.tag,
    "attributes": dict(root.attrib),
    "settings": {child.tag: child.text for child in root if child.tag not in ("addAttributes", "dataVariable")},
    "globals": attributes(root),
    "variables": [
        {
            "sourceName": v.findtext("sourceName"),
            "destinationName": v.findtext("destinationName"),
            "dataType": v.findtext("dataType"),
            "attributes": attributes(v),
        }
        for v in root.findall("dataVariable")
    ],
}
print(json.dumps(out))
