"""The schema model of the TL generator: entries, abstract types and fields resolved to C++.

Reads the decoded @mtcute/tl schema files; tl_gen.py writes the code from this model.
"""

# Generated code lives in namespace mtproto::tl and names everything relative to it: API
# types bare (`Peer`), MTProto service types under `mt::` (`mt::Pong`).
TL_NAMES = {"Object", "Function", "Ptr", "Int128", "Int256", "Reader", "Writer", "Bytes",
            "ByteView", "item", "read_constructor", "read_object", "read_function",
            "constructor_name", "as", "serialize", "decode", "decode_result", "kLayer", "mt"}

# mtp-schema.json marks its requests as classes; these are the MTProto functions.
MTP_FUNCTIONS = {
    "req_pq_multi", "req_DH_params", "set_client_DH_params", "rpc_drop_answer",
    "get_future_salts", "ping", "ping_delay_disconnect", "destroy_session",
    "destroy_auth_key", "http_wait",
}

CXX_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq final override errno assert
""".split())

RESERVED_MEMBERS = {"kId", "Result", "tl_id", "tl_write", "tl_write_bare", "tl_read",
                    "tl_read_fields", "tl_read_result"}

# name: (C++ type, read call, write call, smallest encoding in bytes)
PRIMITIVES = {
    "int": ("std::int32_t", "read_i32", "write_i32", 4),
    "long": ("std::int64_t", "read_i64", "write_i64", 8),
    "int53": ("std::int64_t", "read_i64", "write_i64", 8),
    "double": ("double", "read_double", "write_double", 8),
    "string": ("std::string", "read_string", "write_string", 4),
    "bytes": ("Bytes", "read_bytes", "write_bytes", 4),
    "int128": ("Int128", "read_int128", "write_int128", 16),
    "int256": ("Int256", "read_int256", "write_int256", 32),
    "Bool": ("bool", "read_bool", "write_bool", 4),
}
DEFAULTS = {"std::int32_t": " = 0", "std::int64_t": " = 0", "double": " = 0", "bool": " = false",
            "Int128": "{}", "Int256": "{}"}


class GenError(Exception):
    pass


class Entry:
    """One constructor or method."""

    def __init__(self, raw, namespace):
        self.schema_name = raw["name"]
        self.namespace = namespace  # "" for the API layer, "mt" for MTProto service types
        name = raw["name"]
        if namespace == "mt":
            name = name[len("mt_"):]
            self.is_method = name in MTP_FUNCTIONS
        else:
            self.is_method = raw["kind"] == "method"
        self.name = name.replace(".", "_")
        self.type = raw["type"]
        self.id = raw["id"]
        self.args = raw.get("arguments", [])
        self.result_modifiers = raw.get("typeModifiers", {})

    @property
    def qualified(self):
        return qualify(self.namespace, self.name)


def qualify(namespace, name):
    if name in TL_NAMES:
        raise GenError(f"schema name {name} clashes with a runtime name")
    return f"{namespace}::{name}" if namespace else name


def field_name(name):
    if name in RESERVED_MEMBERS:
        raise GenError(f"field name {name} clashes with a generated member")
    return name + "_" if name in CXX_KEYWORDS else name


class Schema:
    def __init__(self, api, mtp):
        self.layer = api["l"]
        # The `mtcute.` entries are that library's own placeholders, not part of Telegram's layer.
        self.entries = [Entry(raw, "") for raw in api["e"]
                        if not raw["name"].startswith("mtcute.")]
        self.entries += [Entry(raw, "mt") for raw in mtp]
        ids = {}
        for entry in self.entries:
            if entry.id in ids:
                raise GenError(f"{entry.schema_name} and {ids[entry.id]} share an ID")
            ids[entry.id] = entry.schema_name
        # Abstract types: (namespace, schema type name) -> constructors.
        self.types = {}
        for entry in self.entries:
            if not entry.is_method:
                self.types.setdefault((entry.namespace, entry.type), []).append(entry)
        self.by_schema_name = {(e.namespace, e.schema_name): e for e in self.entries}
        for entry in self.entries:
            if entry.is_method and entry.type not in PRIMITIVES and entry.type != "X":
                self.types.setdefault((entry.namespace, entry.type), [])
            for arg in entry.args:
                self.check_type(entry, arg["type"])
        # Generated members name other types unqualified, so a field must not share a type's
        # name, and no schema name may hide a runtime name.
        type_names = {name.replace(".", "_") for _, name in self.types}
        for (namespace, type_name) in self.types:
            self.type_qualified(namespace, type_name)
        for entry in self.entries:
            qualify(entry.namespace, entry.name)
            for arg in entry.args:
                if arg["name"] in type_names:
                    raise GenError(f"{entry.schema_name}.{arg['name']} shares a type's name")

    def check_type(self, entry, type_name):
        if type_name in PRIMITIVES or type_name in ("#", "true", "!X"):
            return
        if (entry.namespace, type_name) in self.types:
            return
        if (entry.namespace, type_name) in self.by_schema_name:
            return
        raise GenError(f"{entry.schema_name}: unknown type {type_name}")

    def type_qualified(self, namespace, type_name):
        return qualify(namespace, type_name.replace(".", "_"))


class Field:
    """One argument of an entry, resolved to its C++ form."""

    def __init__(self, schema, entry, arg):
        self.name = field_name(arg["name"])
        self.label = f"{entry.schema_name}.{arg['name']}"
        modifiers = arg.get("typeModifiers", {})
        self.is_flags_word = arg["type"] == "#"
        self.predicate = None
        if "predicate" in modifiers:
            word, bit = modifiers["predicate"].split(".")
            self.predicate = (field_name(word), int(bit))
        self.is_true = arg["type"] == "true"
        self.is_vector = bool(modifiers.get("isVector") or modifiers.get("isBareVector"))
        self.bare_vector = bool(modifiers.get("isBareVector"))
        self.element = element(schema, entry, arg["type"], modifiers.get("isBareType", False))
        if self.is_vector:
            self.value_type = f"std::vector<{self.element.cxx}>"
        else:
            self.value_type = self.element.cxx
        self.boxed_pointer = self.element.boxed and not self.is_vector
        if self.is_true:
            self.cxx = "bool"
        elif self.predicate and not self.boxed_pointer:
            self.cxx = f"std::optional<{self.value_type}>"
        else:
            self.cxx = self.value_type

    def declaration(self):
        default = ""
        if self.is_true:
            default = " = false"
        elif not self.predicate and not self.is_vector:
            default = DEFAULTS.get(self.cxx, "")
        return f"  {self.cxx} {self.name}{default};"

    def presence(self):
        if self.is_true:
            return self.name
        if self.boxed_pointer:
            return f"{self.name} != nullptr"
        return f"{self.name}.has_value()"

    def read_value(self, reader):
        if self.is_vector:
            call = "read_bare_vector" if self.bare_vector else "read_vector"
            return (f"{reader}.{call}<{self.element.cxx}>({self.element.item_reader}, "
                    f"{self.element.min_size})")
        return self.element.read(reader)

    def write_value(self, value):
        if self.is_vector:
            call = "write_bare_vector" if self.bare_vector else "write_vector"
            return f"tl_w.{call}({value}, {self.element.item_writer});"
        return self.element.write(value, self.label)


class Element:
    def __init__(self, cxx, read, write, min_size, item_reader, item_writer, boxed=False):
        self.cxx = cxx
        self.read = read  # reader variable -> expression
        self.write = write  # (value, label) -> statement
        self.min_size = min_size
        self.item_reader = item_reader
        self.item_writer = item_writer
        self.boxed = boxed


def element(schema, entry, type_name, bare):
    if type_name in PRIMITIVES:
        cxx, read, write, size = PRIMITIVES[type_name]
        return Element(cxx, lambda r, read=read: f"{r}.{read}()",
                       lambda v, _l, write=write: f"tl_w.{write}({v});", size,
                       f"&item::{read}", f"&item::{write}")
    if type_name in ("true", "#"):
        return Element("bool", None, None, 0, None, None)
    if type_name == "!X":
        return Element("Ptr<Function>", lambda r: f"read_function({r})",
                       lambda v, l: f'tl_w.write_object({v}, "{l}");', 4,
                       "&read_function", "&item::write_object<Function>", boxed=True)
    if bare:
        target = schema.by_schema_name[(entry.namespace, type_name)]
        q = target.qualified
        size = max(1, sum(PRIMITIVES[a["type"]][3] for a in target.args))
        return Element(q, None, lambda v, _l: f"{v}.tl_write_bare(tl_w);", size,
                       f"&item::read_bare<{q}>", f"&item::write_bare<{q}>")
    q = schema.type_qualified(entry.namespace, type_name)
    return Element(f"Ptr<{q}>", lambda r: f"{q}::tl_read({r})",
                   lambda v, l: f'tl_w.write_object({v}, "{l}");', 4,
                   f"&{q}::tl_read", f"&item::write_object<{q}>", boxed=True)


def result_spec(schema, entry):
    """(C++ type, read statement body) of a method's answer, or None for generic methods."""
    if entry.type == "X":
        return None
    modifiers = entry.result_modifiers
    elem = element(schema, entry, entry.type, False)
    if modifiers.get("isVector"):
        cxx = f"std::vector<{elem.cxx}>"
        return cxx, f"tl_r.read_vector<{elem.cxx}>({elem.item_reader}, {elem.min_size})"
    if entry.type in PRIMITIVES and entry.type != "Bool":
        raise GenError(f"{entry.schema_name}: bare primitive result {entry.type}")
    return elem.cxx, elem.read("tl_r")


def entry_fields(schema, entry):
    fields = [Field(schema, entry, arg) for arg in entry.args]
    words = set()
    for f in fields:
        if f.is_flags_word:
            words.add(f.name)
        elif f.predicate and f.predicate[0] not in words:
            raise GenError(f"{f.label} comes before its flags word {f.predicate[0]}")
    return fields
