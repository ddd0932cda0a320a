"""Checks OpenDocument parts against the element and attribute tables that python3-odf carries
(made from the OpenDocument schema): every attribute in the document's namespaces must be one the
element has, required attributes must be there, and elements must stand where the schema lets
them. No schema file ships in Debian; this catches what a reader would silently ignore, such as a
style without a name."""
import xml.etree.ElementTree as ET

from odf import grammar


def _split(name):
    namespace, local = name[1:].split("}")
    return namespace, local


def problems(part_name, data):
    found = set()

    def walk(element, parent):
        if not element.tag.startswith("{"):
            return
        key = _split(element.tag)
        allowed = grammar.allowed_attributes.get(key)
        if allowed is not None:
            present = set()
            for attribute in element.attrib:
                if not attribute.startswith("{"):
                    continue
                a = _split(attribute)
                present.add(a)
                if a not in allowed:
                    found.add("%s: %s has no attribute %s" % (part_name, key[1], a[1]))
            for required in grammar.required_attributes.get(key, ()):
                if required not in present:
                    found.add("%s: %s lacks %s" % (part_name, key[1], required[1]))
        if parent is not None:
            children = grammar.allowed_children.get(parent)
            if children is not None and key not in children:
                found.add("%s: %s inside %s" % (part_name, key[1], parent[1]))
        for child in element:
            walk(child, key)

    walk(ET.fromstring(data), None)
    return sorted(found)
