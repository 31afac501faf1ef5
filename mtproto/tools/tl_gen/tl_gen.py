#!/usr/bin/env python3
"""Generates the C++ TL schema code of the mtproto library.

Reads the pinned layer schema (`api-schema.json`) and the MTProto service schema
(`mtp-schema.json`) of @mtcute/tl and writes into the build tree:
  mtproto/tl/types.h                 every abstract type
  mtproto/tl/{api,mt}/<Type>.h       the constructors of one type
  mtproto/tl/{api,mt}/functions/<method>.h   one method
  mtproto/tl/api.h                   all of the above
  mtproto/tl/api_<k>.cpp             encoders, decoders and type dispatchers, split for
                                     parallel builds
  mtproto/tl/api_index.cpp           constructor names and the any-object decoders

The object model is described at the top of mtproto/tl/object.h. Standard library only.
"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from tl_schema import GenError, Schema, entry_fields, result_spec  # noqa: E402


def struct_declaration(schema, entry):
    fields = entry_fields(schema, entry)
    base = "Function" if entry.is_method else schema.type_qualified(entry.namespace, entry.type)
    lines = [f"// {entry.schema_name}#{entry.id:08x}",
             f"struct {entry.name} final : {base} {{",
             f"  static constexpr std::uint32_t kId = 0x{entry.id:08x};"]
    if entry.is_method:
        spec = result_spec(schema, entry)
        if spec:
            lines.append(f"  using Result = {spec[0]};")
    # The destructor is defined with the encoder, so no other file instantiates the member
    # destructors; that keeps including this header cheap. It comes before the fields: a field
    # may bear the struct's own name (`updates.updates`), and after it Clang reads the name in
    # `~updates()` as the field's.
    lines.append(f"  ~{entry.name}() override;")
    for f in fields:
        if not f.is_flags_word:
            lines.append(f.declaration())
    lines.append("  std::uint32_t tl_id() const override { return kId; }")
    lines.append("  void tl_write_bare(Writer& tl_w) const override;")
    lines.append("  void tl_read_fields(Reader& tl_r);")
    if entry.is_method and result_spec(schema, entry):
        lines.append("  static Result tl_read_result(Reader& tl_r);")
    lines.append("};")
    return "\n".join(lines)


def flag_bit(bit):
    return f"(1u << {bit})"


def write_body(schema, entry):
    fields = entry_fields(schema, entry)
    users = {}  # (word, bit) -> fields
    for f in fields:
        if f.predicate:
            users.setdefault(f.predicate, []).append(f)
    body = []
    for f in fields:
        if f.is_flags_word:
            parts = []
            for (word, bit), group in sorted(users.items(), key=lambda item: item[0][1]):
                if word != f.name:
                    continue
                present = " || ".join(g.presence() for g in group)
                parts.append(f"  if ({present}) tl_{word} |= {flag_bit(bit)};")
            if parts:
                body.append(f"  std::uint32_t tl_{f.name} = 0;")
                body += parts
                body.append(f"  tl_w.write_u32(tl_{f.name});")
            else:
                body.append("  tl_w.write_u32(0);")
        elif f.is_true:
            continue
        elif f.predicate:
            word, bit = f.predicate
            shared = len(users[f.predicate]) > 1
            if f.boxed_pointer:
                test = f"tl_{word} & {flag_bit(bit)}" if shared else f"{f.name} != nullptr"
                body.append(f"  if ({test}) {f.write_value(f.name)}")
            elif shared:
                # A sibling set the bit: an absent value is written as its zero value.
                body.append(f"  if (tl_{word} & {flag_bit(bit)}) "
                            f"{f.write_value(f'{f.name}.value_or({f.value_type}{{}})')}")
            else:
                body.append(f"  if ({f.name}) {f.write_value('*' + f.name)}")
        else:
            body.append(f"  {f.write_value(f.name)}")
    param = "Writer& tl_w" if body else "Writer&"
    # Qualified from the namespace: Clang reads `updates::~updates` as naming the field.
    return (f"tl::{entry.qualified}::~{entry.name}() = default;\n"
            f"void {entry.qualified}::tl_write_bare({param}) const {{\n" +
            "".join(line + "\n" for line in body) + "}\n")


def read_body(schema, entry):
    fields = entry_fields(schema, entry)
    used_words = {f.predicate[0] for f in fields if f.predicate}
    body = []
    for f in fields:
        if f.is_flags_word:
            if f.name in used_words:
                body.append(f"  const std::uint32_t tl_{f.name} = tl_r.read_u32();")
            else:
                body.append("  tl_r.read_u32();")
        elif f.is_true:
            word, bit = f.predicate
            body.append(f"  {f.name} = (tl_{word} & {flag_bit(bit)}) != 0;")
        elif f.predicate:
            word, bit = f.predicate
            body.append(f"  if (tl_{word} & {flag_bit(bit)}) {f.name} = {f.read_value('tl_r')};")
        else:
            body.append(f"  {f.name} = {f.read_value('tl_r')};")
    param = "Reader& tl_r" if body else "Reader&"
    text = (f"void {entry.qualified}::tl_read_fields({param}) {{\n" +
            "".join(line + "\n" for line in body) + "}\n")
    if entry.is_method:
        spec = result_spec(schema, entry)
        if spec:
            text += (f"{entry.qualified}::Result {entry.qualified}::tl_read_result("
                     f"Reader& tl_r) {{\n  return {spec[1]};\n}}\n")
    return text


def type_dispatcher(schema, namespace, type_name, constructors):
    q = schema.type_qualified(namespace, type_name)
    lines = [f"Ptr<{q}> {q}::tl_read(Reader& tl_r) {{",
             "  const Reader::Boxed tl_boxed(tl_r);"]
    if constructors:
        lines.append("  switch (tl_boxed.id()) {")
        for c in constructors:
            lines.append(f"    case {c.qualified}::kId:")
            lines.append(f"      return read_constructor<{c.qualified}>(tl_r);")
        lines.append("  }")
    lines.append(f'  tl_r.fail_unknown(tl_boxed.id(), "{type_name}");')
    lines.append("}")
    return "\n".join(lines) + "\n"


GENERATED = "// Generated by mtproto/tools/tl_gen from the @mtcute/tl schema. Do not edit."


def namespace_dir(namespace):
    return "mt" if namespace else "api"


def type_header(namespace, type_name):
    return f"mtproto/tl/{namespace_dir(namespace)}/{type_name.replace('.', '_')}.h"


def method_header(entry):
    return f"mtproto/tl/{namespace_dir(entry.namespace)}/functions/{entry.name}.h"


def open_namespace(namespace):
    return "namespace mtproto::tl" + (f"::{namespace}" if namespace else "") + " {"


def close_namespace(namespace):
    return "}  // namespace mtproto::tl" + (f"::{namespace}" if namespace else "")


class Unit:
    """One header with its code: an abstract type with its constructors, or one method."""

    def __init__(self, schema, namespace, entries, header, type_name=None):
        self.schema = schema
        self.namespace = namespace
        self.entries = entries
        self.header = header
        self.type_name = type_name

    def includes(self):
        paths = set()
        for entry in self.entries:
            for arg in entry.args:
                if arg.get("typeModifiers", {}).get("isBareType"):
                    target = self.schema.by_schema_name[(entry.namespace, arg["type"])]
                    paths.add(type_header(target.namespace, target.type))
            if entry.is_method and (entry.namespace, entry.type) in self.schema.types:
                # The answer's constructors come with the method.
                paths.add(type_header(entry.namespace, entry.type))
        paths.discard(self.header)
        return sorted(paths)

    def header_text(self):
        out = [GENERATED, "#pragma once", "", "#include <cstdint>", "#include <optional>",
               "#include <string>", "#include <vector>", "", '#include "mtproto/bytes.h"',
               '#include "mtproto/tl/types.h"']
        out += [f'#include "{path}"' for path in self.includes()]
        out += ["", open_namespace(self.namespace), ""]
        out += [struct_declaration(self.schema, e) + "\n" for e in self.entries]
        out.append(close_namespace(self.namespace))
        return "\n".join(out) + "\n"

    def source_text(self):
        parts = [write_body(self.schema, e) + read_body(self.schema, e) for e in self.entries]
        if self.type_name is not None:
            parts.append(type_dispatcher(self.schema, self.namespace, self.type_name,
                                         self.entries))
        return "\n".join(parts)


def make_units(schema):
    units = []
    for (namespace, type_name), constructors in schema.types.items():
        units.append(Unit(schema, namespace, constructors, type_header(namespace, type_name),
                          type_name))
    for entry in schema.entries:
        if entry.is_method:
            units.append(Unit(schema, entry.namespace, [entry], method_header(entry)))
    # Headers must stay distinct on case-insensitive file systems too.
    seen = {}
    for unit in units:
        key = unit.header.lower()
        if key in seen:
            raise GenError(f"{unit.header} and {seen[key]} differ only in case")
        seen[key] = unit.header
    return units


def emit_types_header(schema):
    out = [GENERATED, "#pragma once", "",
           "// Every abstract type of the schema. The constructors of type `T` are declared in",
           "// mtproto/tl/api/T.h (mtproto/tl/mt/T.h for MTProto service types), each method in",
           "// mtproto/tl/api/functions/<method>.h; mtproto/tl/api.h includes them all.", "",
           "#include <cstdint>", "", '#include "mtproto/tl/object.h"', "",
           "namespace mtproto::tl {", "",
           "// The layer of the schema the code was generated from.",
           f"inline constexpr std::int32_t kLayer = {schema.layer};", ""]
    for ns in ("", "mt"):
        if ns:
            out.append(f"namespace {ns} {{")
        for (tns, type_name) in schema.types:
            if tns == ns:
                name = type_name.replace(".", "_")
                out.append(f"struct {name} : Object {{\n"
                           f"  static Ptr<{name}> tl_read(Reader& tl_r);\n}};")
        if ns:
            out.append(f"}}  // namespace {ns}")
        out.append("")
    out.append("}  // namespace mtproto::tl")
    return "\n".join(out) + "\n"


def emit_umbrella(units):
    out = [GENERATED, "#pragma once", "",
           "// The whole schema. Slow to compile: include the headers of the types you use.", ""]
    out += [f'#include "{unit.header}"' for unit in units]
    return "\n".join(out) + "\n"


SOURCE_PROLOGUE = GENERATED + """
#include "mtproto/tl/items.h"
#include "mtproto/tl/reader.h"
#include "mtproto/tl/types.h"
#include "mtproto/tl/writer.h"
"""


def function_part_reader(k, units):
    lines = [f"Ptr<Function> read_function_part_{k}(std::uint32_t tl_cid, Reader& tl_r) {{",
             "  switch (tl_cid) {"]
    for unit in units:
        for e in unit.entries:
            if e.is_method:
                lines.append(f"    case {e.qualified}::kId:")
                lines.append(f"      return read_constructor<{e.qualified}>(tl_r);")
    lines += ["  }", "  return nullptr;", "}"]
    if len(lines) == 5:
        lines = [lines[0], "  static_cast<void>(tl_cid);", "  static_cast<void>(tl_r);",
                 "  return nullptr;", "}"]
    return "\n".join(lines) + "\n"


def emit_sources(units, chunks):
    # Consecutive runs of about equal text length, so the files take about equal time.
    texts = [unit.source_text() for unit in units]
    total = sum(len(text) for text in texts)
    groups = [[] for _ in range(chunks)]
    done = 0
    for unit, text in zip(units, texts):
        groups[min(chunks - 1, done * chunks // total)].append((unit, text))
        done += len(text)
    sources = []
    for k, group in enumerate(groups):
        out = [SOURCE_PROLOGUE.rstrip("\n")]
        out += [f'#include "{unit.header}"' for unit, _ in group]
        out += ["", "namespace mtproto::tl {", ""]
        out += [text for _, text in group]
        out.append(function_part_reader(k, [unit for unit, _ in group]))
        out.append("}  // namespace mtproto::tl")
        sources.append("\n".join(out) + "\n")
    return sources


def emit_index(schema, chunks):
    lines = [SOURCE_PROLOGUE.rstrip("\n"), "", "namespace mtproto::tl {", ""]
    for k in range(chunks):
        lines.append(f"Ptr<Function> read_function_part_{k}(std::uint32_t tl_cid, Reader& tl_r);")
    lines += ["", "const char* constructor_name(std::uint32_t id) {", "  switch (id) {"]
    for e in schema.entries:
        lines.append(f'    case 0x{e.id:08x}: return "{e.schema_name}";')
    lines += ["  }", "  return nullptr;", "}", "",
              "Ptr<Object> read_object(Reader& tl_r) {",
              "  switch (tl_r.peek_u32()) {",
              "    case kGzipPackedId: {",
              "      Reader::Boxed tl_boxed(tl_r);",
              "      tl_boxed.unread_id();",
              "      return read_object(tl_r);",
              "    }"]
    for (ns, type_name), constructors in schema.types.items():
        if not constructors:
            continue
        for c in constructors:
            lines.append(f"    case 0x{c.id:08x}:")
        lines.append(f"      return {schema.type_qualified(ns, type_name)}::tl_read(tl_r);")
    lines += ["  }", "  return read_function(tl_r);", "}", "",
              "Ptr<Function> read_function(Reader& tl_r) {",
              "  const Reader::Boxed tl_boxed(tl_r);"]
    for k in range(chunks):
        lines.append(f"  if (auto f = read_function_part_{k}(tl_boxed.id(), tl_r)) return f;")
    lines += ['  tl_r.fail_unknown(tl_boxed.id(), "Function");', "}", "",
              "}  // namespace mtproto::tl"]
    return "\n".join(lines) + "\n"


def generate(schema, chunks):
    """Every output file: relative path -> text."""
    units = make_units(schema)
    files = {"mtproto/tl/types.h": emit_types_header(schema),
             "mtproto/tl/api.h": emit_umbrella(units),
             "mtproto/tl/api_index.cpp": emit_index(schema, chunks)}
    for unit in units:
        files[unit.header] = unit.header_text()
    for k, text in enumerate(emit_sources(units, chunks)):
        files[f"mtproto/tl/api_{k}.cpp"] = text
    return files


def write_file(path, text):
    # Unchanged files keep their time stamps, so a schema change rebuilds only what it touches.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as target:
        target.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--api", required=True, help="api-schema.json")
    parser.add_argument("--mtp", required=True, help="mtp-schema.json")
    parser.add_argument("--out", help="the generated include root")
    parser.add_argument("--chunks", type=int, default=12, help="number of api_<k>.cpp files")
    parser.add_argument("--list", action="store_true", help="print the output paths and stop")
    options = parser.parse_args()
    with open(options.api, encoding="utf-8") as f:
        api = json.load(f)
    with open(options.mtp, encoding="utf-8") as f:
        mtp = json.load(f)
    try:
        files = generate(Schema(api, mtp), options.chunks)
    except GenError as error:
        print(f"tl_gen: {error}", file=sys.stderr)
        return 1
    if options.list:
        print(";".join(sorted(files)))
        return 0
    if not options.out:
        parser.error("--out is required")
    for path, text in files.items():
        write_file(os.path.join(options.out, path), text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
