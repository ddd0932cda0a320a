"""Reads an FP3 prepared-report file the way the engine does: signature, version, length, CRC,
then the zlib-compressed XML of the pages (docs/FP3.md)."""
import struct
import xml.etree.ElementTree as ET
import zlib

SIGNATURE = b"RSFP3\r\n\x1a"


def load_fp3(data):
    """The root element of the prepared report; raises ValueError for anything the engine would refuse."""
    if data[:8] != SIGNATURE:
        raise ValueError("not an FP3 file")
    version, _flags, length, crc = struct.unpack("<IIQI", data[8:28])
    if version != 1:
        raise ValueError("FP3 version %d" % version)
    content = zlib.decompress(data[28:])
    if len(content) != length or zlib.crc32(content) != crc:
        raise ValueError("damaged FP3 content")
    return ET.fromstring(content)


def page_texts(root):
    """Every evaluated text of the prepared pages, in order."""
    return [e.get("Text") for e in root.iter() if e.get("Text") is not None]
