"""What a 32-bit Windows executable is made of, in bytes of its file: headers, each section,
the resources inside the resource section by type, and whatever lies behind the last
section (our launcher's URL trailer)."""

import struct
from dataclasses import dataclass, field

RT_ICON = 3
RT_MENU = 4
RT_GROUP_ICON = 14
RT_MANIFEST = 24
RESOURCE_DIRECTORY_INDEX = 2
PE32_MAGIC = 0x10B


class NotPe32(Exception):
    pass


@dataclass
class Section:
    name: str
    virtual_address: int
    virtual_size: int
    raw_offset: int
    raw_size: int


@dataclass
class PeAnatomy:
    file_size: int
    headers: int  # everything before the first section's data
    sections: list = field(default_factory=list)
    resources: dict = field(default_factory=dict)  # type (number or name) -> bytes of its data
    trailer: int = 0  # bytes behind the end of the last section's data

    def section_size(self, name):
        return sum(section.raw_size for section in self.sections if section.name == name)

    def resource_size(self, *types):
        return sum(self.resources.get(kind, 0) for kind in types)


def _u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def _u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def _file_offset(sections, rva):
    for section in sections:
        if section.virtual_address <= rva < section.virtual_address + max(section.raw_size, section.virtual_size):
            return rva - section.virtual_address + section.raw_offset
    raise NotPe32(f"RVA {rva:#x} lies in no section")


def _resource_name(data, directory_start, name_field):
    if name_field & 0x80000000:
        at = directory_start + (name_field & 0x7FFFFFFF)
        length = _u16(data, at)
        return data[at + 2 : at + 2 + 2 * length].decode("utf-16-le")
    return name_field


def _resource_sizes(data, sections, directory_rva):
    """Bytes of resource data per type, from the three levels type / name / language."""
    start = _file_offset(sections, directory_rva)
    sizes = {}

    def entries(at):
        count = _u16(data, at + 12) + _u16(data, at + 14)
        for index in range(count):
            entry = at + 16 + 8 * index
            yield _u32(data, entry), _u32(data, entry + 4)

    def data_size(offset, depth):
        if not offset & 0x80000000:
            return _u32(data, start + offset + 4)  # a data entry: RVA, size, code page
        if depth > 3:
            raise NotPe32("the resource directory nests too deep")
        return sum(data_size(child, depth + 1) for _, child in entries(start + (offset & 0x7FFFFFFF)))

    for name_field, offset in entries(start):
        kind = _resource_name(data, start, name_field)
        sizes[kind] = sizes.get(kind, 0) + data_size(offset, 1)
    return sizes


def read_pe_anatomy(data):
    if data[:2] != b"MZ":
        raise NotPe32("no MZ signature")
    nt = _u32(data, 0x3C)
    if data[nt : nt + 4] != b"PE\0\0":
        raise NotPe32("no PE signature")
    section_count = _u16(data, nt + 6)
    optional_size = _u16(data, nt + 20)
    optional = nt + 24
    if _u16(data, optional) != PE32_MAGIC:
        raise NotPe32("not a 32-bit image")
    directory_count = _u32(data, optional + 92)
    table = optional + optional_size
    sections = []
    for index in range(section_count):
        at = table + 40 * index
        name = data[at : at + 8].rstrip(b"\0").decode("ascii", "replace")
        sections.append(Section(name, _u32(data, at + 12), _u32(data, at + 8), _u32(data, at + 20), _u32(data, at + 16)))
    with_data = [section for section in sections if section.raw_size]
    data_end = max((section.raw_offset + section.raw_size for section in with_data), default=len(data))
    anatomy = PeAnatomy(
        file_size=len(data),
        headers=min((section.raw_offset for section in with_data), default=len(data)),
        sections=sections,
        trailer=max(0, len(data) - data_end),
    )
    if directory_count > RESOURCE_DIRECTORY_INDEX:
        rva = _u32(data, optional + 96 + 8 * RESOURCE_DIRECTORY_INDEX)
        if rva:
            anatomy.resources = _resource_sizes(data, sections, rva)
    return anatomy
